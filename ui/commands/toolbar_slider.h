#pragma once

#include <QWidgetAction>

class CommandRegistry;

// The slider control: every thumb movement by mouse or keyboard runs the command with the
// new position. In a bar docked horizontally it is `length` by 30 pixels, in a vertical bar 34
// by `length`; the length follows the bar's button style (400 icons only, 300 captions only,
// 200 both).
class ToolbarSlider : public QWidgetAction {
    Q_OBJECT

public:
    ToolbarSlider(CommandRegistry& registry, int id, QObject* parent);
    static QSize controlSize(Qt::Orientation orientation, Qt::ToolButtonStyle style);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    CommandRegistry& m_registry;
    int m_id;
};
