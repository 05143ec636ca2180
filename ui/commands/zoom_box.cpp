#include "ui/commands/zoom_box.h"

#include <QKeyEvent>

ZoomBox::ZoomBox(QWidget* parent) : QComboBox(parent) {
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_confirming) emit confirmed(currentText());
    });
}

void ZoomBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Enter may also make the box report an activation; the text is confirmed once.
    m_confirming = true;
    QComboBox::keyPressEvent(event);
    m_confirming = false;
    event->accept();
    emit confirmed(currentText());
}
