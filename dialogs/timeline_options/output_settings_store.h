#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "engine/model/output_settings.h"

// Where the timeline options dialog reads and writes the layout's output settings: the open
// layout, or a stand-in in tests.
class OutputSettingsStore {
public:
    virtual ~OutputSettingsStore() = default;
    virtual OutputSettings read() = 0;
    // Writes every setting, changed or not, and closes them into one undo step.
    virtual void write(const OutputSettings& settings) = 0;
    // Every offered output type with its label, in list order.
    virtual std::vector<std::pair<QString, int>> outputTypes() = 0;
    // The save dialog's filter of one type ("description|patterns|").
    virtual QString outputTypeFilter(int type) = 0;
};

OutputSettingsStore& LayoutOutputSettings();

// The playback loop choices, in list order.
enum LoopItem : int { LoopForeverItem = 0, LoopOnceItem = 1, LoopCountItem = 2 };

// Which controls the chosen format and boxes enable; loopItem a LoopItem.
struct OutputControls {
    bool codec = false;
    bool useFile = false;
    bool file = false;
    bool quality = false;
    bool endQuality = false;
    bool playback = false;  // frames per second and direction
    bool loop = false;
    bool loopCount = false;
    bool waitForLoad = false;
};
OutputControls EnabledOutputControls(int type, bool useFile, bool makeHtml, bool endQualityBox,
                                     int loopItem);

// A frames-per-second text with the language's decimal separator: 0 or less (no number
// included) becomes 15, above 99.99 becomes 99.99.
double NormalizeFrameRate(const QString& text, const QString& separator);
QString FormatFrameRate(double fps, const QString& separator);
