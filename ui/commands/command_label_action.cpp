/*
 * Keeps every label made for one command showing its latest text. The constructor's handler stores
 * each update's text and pushes it to all created labels, and createWidget starts new labels from
 * that stored text.
 */
#include "ui/commands/command_label_action.h"

#include <QLabel>

#include "ui/commands/command_registry.h"

CommandLabelAction::CommandLabelAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent) {
    connect(&registry, &CommandRegistry::commandUpdated, this, [this, id](const CommandUpdate& u) {
        if (u.id != id || !u.text) return;
        m_text = *u.text;
        for (QWidget* w : createdWidgets()) static_cast<QLabel*>(w)->setText(m_text);
    });
}

QWidget* CommandLabelAction::createWidget(QWidget* parent) {
    auto* label = new QLabel(m_text, parent);
    label->setObjectName(QStringLiteral("commandLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}
