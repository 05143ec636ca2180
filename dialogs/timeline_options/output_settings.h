#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

// The layout's output settings as the timeline options dialog edits them.
struct OutputSettings {
    int width = 320;
    int height = 240;
    int type = 0;
    std::string codec;
    std::string file;
    bool makeHtml = false;
    bool openAfterRender = false;
    bool morphAlpha = false;
    int alphaThreshold = 128;
    int quality = 75;
    int endQuality = 0;
    int renderSpeed = 1;
    float frameRate = 15.0f;
    int direction = 0;
    int loopCount = 0;
    bool waitForLoad = false;
};

// Where the dialog reads and writes them: the open layout, or a stand-in in tests.
class OutputSettingsStore {
public:
    virtual ~OutputSettingsStore() = default;
    virtual OutputSettings Read() = 0;
    // Writes every setting, changed or not, and closes them into one undo step.
    virtual void Write(const OutputSettings& settings) = 0;
    // Every offered output type with its label, in list order.
    virtual std::vector<std::pair<QString, int>> OutputTypes() = 0;
    // The save dialog's filter of one type ("description|patterns|").
    virtual QString OutputTypeFilter(int type) = 0;
};

OutputSettingsStore& LayoutOutputSettings();

// Which controls the chosen format and boxes enable. loopItem: 0 forever, 1 once, 2 a count.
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
