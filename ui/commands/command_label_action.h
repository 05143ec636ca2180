#pragma once

#include <QWidgetAction>

class CommandRegistry;

// A text label in a command bar; its text comes from the update passes.
class CommandLabelAction : public QWidgetAction {
    Q_OBJECT

public:
    CommandLabelAction(CommandRegistry& registry, int id, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString m_text;
};
