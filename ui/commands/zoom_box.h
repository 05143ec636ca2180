#pragma once

#include <QComboBox>

// An editable list whose text is confirmed by picking an entry or pressing Enter.
class ZoomBox : public QComboBox {
    Q_OBJECT

public:
    explicit ZoomBox(QWidget* parent = nullptr);

signals:
    void confirmed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_confirming = false;
};
