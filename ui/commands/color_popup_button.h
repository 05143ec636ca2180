#pragma once

#include <QIcon>
#include <QObject>

#include "ui/commands/command_target.h"

class CommandRegistry;

// The item colour button: a colour popup that opens from the whole button (no split part); the
// button shows the common colour of the items as a swatch, the automatic picture for the
// automatic colour and the more-colours picture for mixed colours.
class ColorPopupButton : public QObject {
    Q_OBJECT

public:
    ColorPopupButton(CommandRegistry& registry, int id, QObject* parent);
    int shownColor() const { return m_color; }

private:
    void onUpdate(const CommandUpdate& update);
    CommandRegistry& m_registry;
    int m_id;
    QIcon m_base;
    int m_color = -3;  // none shown yet
};
