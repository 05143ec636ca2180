#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// What a render writes: the output type, the file and, for compressed AVI, the codec settings.
struct RenderTarget {
    int type = 0;
    QString file;
    std::string codec;
    // The file is the layout's own output file, not one the user picked in the save dialog.
    bool fileFromLayout = false;
};

// The layout's output settings as the render commands read them.
class RenderTargetSource {
public:
    virtual ~RenderTargetSource() = default;
    virtual int outputType() = 0;
    // The save dialog's filter for the type ("description|patterns|..."): every offered type for
    // 0 (ask), else only that type's entry.
    virtual std::string outputTypeFilter(int type) = 0;
    // The types of the filter's entries, in order.
    virtual std::vector<int> outputTypes(int type) = 0;
    virtual std::string outputFile() = 0;
    virtual std::string outputCodec() = 0;
};

// The open layout's settings, from the engine.
RenderTargetSource& LayoutRenderTargetSource();

// Whether a compressor settings text names a compressor this program has ("none" included).
bool NamesKnownCompressor(const std::string& codec);

// Asks the user for the compressor settings, given the stored ones (empty or unknown) in
// *codec; false when cancelled.
using CodecChooser = std::function<bool(std::string* codec)>;

// Settles whatever the layout leaves open: the file through the save dialog, titled after the
// command `captionKey` names (whose chosen filter decides the type when the layout says "ask",
// and a typed extension of another offered type over that), and the codec settings of
// compressed AVI. False when the user cancelled either dialog.
bool AskRenderTarget(QWidget* owner, RenderTargetSource& source, const CodecChooser& chooseCodec,
                     RenderTarget* target, const char* captionKey = "FILE_RENDER");

// The type a file name picked in the save dialog renders: an extension that another offered
// type writes picks that type (the first of them, unless `chosen` is one), since a user who
// types "clip.gif" means a GIF whichever entry the dialog was left at. Any other name keeps
// `chosen`.
int TypeForTypedName(RenderTargetSource& source, const QString& file, int chosen);
