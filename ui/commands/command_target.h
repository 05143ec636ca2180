#pragma once

#include <QString>
#include <optional>

// What a command carries beyond its number: the position of a slider that moved, the colour
// picked from a colour popup (0x00RRGGBB, -1 automatic), the text confirmed in a box.
struct CommandArgs {
    int position = 0;
    int color = -1;
    QString text;
};

struct SliderState {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int tickFrequency = 0;
};

// The state one update pass gives a command. A target that handles the command fills what it
// knows; the rest keeps its default (enabled, not checked, the caption of the layout).
struct CommandUpdate {
    int id = 0;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<QString> text;  // caption, or the text of a box or label
    std::optional<QString> toolTip;
    std::optional<QString> description;  // status-bar text
    std::optional<int> color;            // colour controls: 0x00RRGGBB, -1 automatic, -2 mixed
    std::optional<SliderState> slider;
    // Popup buttons that show one of their items: the command whose icon the button shows.
    std::optional<int> shownCommand;
};

// A window in the command route: the active picture view, the timeline, the preview, the main
// frame, the application. Each answers true when the command is its own.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual bool onCommand(int id, const CommandArgs& args) = 0;
    virtual bool onUpdateCommand(CommandUpdate& update) = 0;
};
