#pragma once

#include <QLineEdit>

class QToolButton;

// Scroll codes of the spin notification, as the up-down control gives them.
enum SpinCode : int { SpinLineUp = 0, SpinLineDown = 1 };

// An edit for whole numbers with an up-down control inside its right edge. The value is the
// up-down position (a signed 16-bit number within the range). Typing takes digits and '-' only
// and moves the position silently; the arrows and the Up and Down keys step it and announce the
// step through `spun`, which dialogs use to react at once. Enter commits the text as leaving the
// field does and never closes the dialog.
class SpinEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    void setRange(int lower, int upper, int maxChars);
    void setValue(int value);
    // The up-down position.
    int position() const { return m_position; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }

signals:
    // An arrow or the Up/Down key stepped the value; code is SpinLineUp or SpinLineDown.
    void spun(int code, int position);
    // Enter or leaving the field took the typed text as the value.
    void committed(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // What a derived edit changes: which characters it takes, how it reads and writes text.
    virtual bool acceptsCharacter(QChar c) const;
    virtual int positionFromText(const QString& text) const;
    virtual QString textFromPosition(int position) const;

    int clamp(long long value) const;
    void setPosition(int position) { m_position = clamp(position); }
    void step(int delta);

private:
    void commit();
    void placeButtons();

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};

// The same for numbers with two decimals: the position holds hundredths (1.5 is 150), the text
// shows "%.2f" with the language file's decimal separator (UNITS_DECSEP).
class DecimalSpinEdit : public SpinEdit {
    Q_OBJECT

public:
    explicit DecimalSpinEdit(QWidget* parent = nullptr);

    void setRange(double lower, double upper, int maxChars);
    void setValue(double value);
    double value() const { return position() / 100.0; }

protected:
    bool acceptsCharacter(QChar c) const override;
    int positionFromText(const QString& text) const override;
    QString textFromPosition(int position) const override;
};

// The decimal number at the start of a text (optional sign, digits, one decimal point); 0 when
// there is none.
double ReadDecimalPrefix(const QString& text);
