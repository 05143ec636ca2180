#pragma once

#include <QStringList>
#include <QWidgetAction>

#include "ui/commands/command_target.h"

class CommandRegistry;

// The zoom box of the picture commands: an editable list of zoom texts whose last entry is the
// fit-in-window text. Picking an entry or confirming typed text runs the command with the text;
// an update replaces the shown text unless the user is typing in the box.
class ZoomBoxAction : public QWidgetAction {
    Q_OBJECT

public:
    ZoomBoxAction(CommandRegistry& registry, int id, QObject* parent);
    void setItems(const QStringList& texts, int width96);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    void onUpdate(const CommandUpdate& update);
    CommandRegistry& m_registry;
    int m_id;
    QStringList m_items;
    int m_width96 = 80;
    QString m_text;
};
