#pragma once

#include <QLineEdit>

// An edit for times in the localised clock form ("1:15.25"). Typing takes digits, '-', the time
// separator and the decimal separator of the language file; leaving the field (or Enter, which
// never closes the dialog) rewrites the text in the one normalised form.
class TimeEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TimeEdit(QWidget* parent = nullptr);

    double seconds() const;
    void setSeconds(double seconds);

signals:
    // Enter or leaving the field rewrote the text; seconds is the time it reads.
    void committed(double seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void normalize();
};
