#pragma once

#include <QWidgetAction>

class CommandRegistry;

// The colour grid control of the item colour popup: picking a colour runs the command with it.
class ColorGridAction : public QWidgetAction {
    Q_OBJECT

public:
    ColorGridAction(CommandRegistry& registry, int id, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    CommandRegistry& m_registry;
    int m_id;
    int m_selected = -1;
};
