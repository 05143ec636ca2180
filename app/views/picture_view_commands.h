#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <vector>

#include "app/views/item_attributes.h"
#include "engine/editing/picture_ref.h"
#include "ui/commands/command_target.h"

class QMimeData;
class QWidget;

// What the picture window's commands need of the window and of the main frame around it.
class PictureViewHost {
public:
    virtual ~PictureViewHost() = default;
    virtual PictureRef pictureRef() const = 0;
    virtual int currentTool() const = 0;
    virtual void setCurrentTool(int tool) = 0;
    // Whether a mouse drag of the view is in progress.
    virtual bool dragging() const = 0;
    // Switches the main frame's drawing off while many items change; on again redraws it once.
    virtual void setFrameRedraw(bool on) = 0;
    virtual void zoomToWindow() = 0;
    // Fits the window of (morph, side) when one is open.
    virtual void fitPictureWindow(int morph, int side) = 0;
    virtual void browsePicture(int morph, int side) = 0;
    // Loads a picture file as the main frame does (a failure is shown there).
    virtual bool loadPictureFile(int morph, int side, const QByteArray& path) = 0;
    virtual QWidget* dialogParent() = 0;
};

// The edit, item attribute, morph and picture commands of one picture window, its context-menu
// choice and its file drops. The dots or lines a command acts on are worked out anew for every
// command and every update from the current tool and the engine's focus and selection, so this
// class keeps no state of its own.
class PictureViewCommands : public CommandTarget {
public:
    explicit PictureViewCommands(PictureViewHost& host) : m_host(host) {}

    AttributeTarget attributeTarget() const;
    // The focused item, or the selected items ascending; empty for no target.
    std::vector<int> targetItems(AttributeTarget target) const;

    // Colours packed 0x00BBGGRR, -1 automatic; getters give ItemMixed for differing items or no
    // target.
    void setItemColor(int color);
    int itemColor() const;
    void setItemOpacity(int opacity);
    int itemOpacity() const;
    void setItemStyle(int style);
    int itemStyle() const;
    void setItemSize(int size);
    int itemSize() const;

    bool onCommand(int id, const CommandArgs& args) override;
    bool onUpdateCommand(CommandUpdate& update) override;

    // The context menu for the current tool (0: none) and, for a request from the keyboard,
    // where it opens in content coordinates (add the picture origin).
    struct ContextMenu {
        int menu = 0;
        QPoint keyboardPoint;
    };
    ContextMenu chooseContextMenu() const;

    // File drops: the first local file of the data as the system names it, empty when there is
    // none.
    static QByteArray droppedFile(const QMimeData* data);
    bool canAcceptDrop(const QMimeData* data) const;
    // Loads a dropped file into the window's picture; false when refused or failed.
    bool dropFile(const QByteArray& path);

private:
    // Runs an attribute change over the target's items (frame drawing suspended for a
    // selection).
    template <typename Apply>
    void forEachItem(AttributeTarget target, Apply apply);
    int commonValue(int (*read)(int morph, int item, bool line, int* value)) const;
    // Pastes by the current tool; the engine's result.
    int paste();
    void selectNone(AttributeTarget target);
    void toggleShown(int id);
    void customizeDefaults(int id);
    void customizeSelected();
    void interpolate(AttributeTarget target);
    void clearPicture();
    void chooseMoreColors();
    bool updateItemCommand(CommandUpdate& update, AttributeTarget target);
    bool runItemCommand(int id, const CommandArgs& args, AttributeTarget target);

    PictureViewHost& m_host;
};
