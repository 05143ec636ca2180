#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/placing/planned_file.h"

class QWidget;

// What a render writes: the output type, the file and, for compressed AVI, the codec settings.
struct RenderTarget {
    int type = 0;
    // As the system names it: a name the layout holds reaches the engine with the bytes it has
    // on the disk, whether or not they read as text.
    QByteArray file;
    std::string codec;
    // The file is the layout's own output file, not one the user picked in the save dialog.
    bool fileFromLayout = false;
    // The look at the picked file that the save dialog (or the question about the name with
    // its extension) took, and worded its replace question from where it found a file: a render
    // that finds the same there asks no more about it.
    std::optional<PlannedFile> asked;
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
// and a typed extension of another offered type over that; a name without the type's extension
// gets it, and is asked about when a file of that name exists), and the codec settings of
// compressed AVI. False when the user cancelled either dialog or kept that file.
bool AskRenderTarget(QWidget* owner, RenderTargetSource& source, const CodecChooser& chooseCodec,
                     RenderTarget* target, const char* captionKey = "FILE_RENDER");

// The type a file name picked in the save dialog renders: an extension that another offered
// type writes picks that type (the first of them, unless `chosen` is one), since a user who
// types "clip.gif" means a GIF whichever entry the dialog was left at. Any other name keeps
// `chosen`.
int TypeForTypedName(RenderTargetSource& source, const QString& file, int chosen);

// A file name picked in the save dialog with the type's extension added when it has none the
// type writes, as the desktop's save dialogs add it: a user who types "movie.mp4" with
// Compressed AVI chosen gets "movie.mp4.avi", a name that says what the file holds, instead
// of AVI data under a name that promises something else. Other names stay as they are.
QString NameWithTypeExtension(RenderTargetSource& source, const QString& file, int type);
