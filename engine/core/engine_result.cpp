/*
 * Maps each result code to the language key that the user interface shows it by: failures get ERR_
 * keys and the two warnings get WARN_ keys.
 */
#include "engine/core/engine_result.h"

const char* EngineResultKey(int result) {
    switch (result) {
        // The cases follow the code ranges: 1 to 9 general, 101 to 104 files, 201 to 203 layout
        // XML, and -1 and -2 warnings.
        case NoMemory:
            return "ERR_NOMEM";
        case BadIndex:
            return "ERR_INDEX";
        case BufferTooSmall:
            return "ERR_BUFFER";
        case NoLayout:
            return "ERR_NOLAYOUT";
        case NoPicture:
            return "ERR_NOIMAGE";
        case InvalidPicture:
            return "ERR_IMAGELOADFAIL";
        case InvalidParam:
            return "ERR_INVALIDPARAM";
        case CodecError:
            return "ERR_CODEC";
        case TooManyDots:
            return "ERR_DOTS_TOOMANY";
        case FileOpenFailed:
            return "ERR_FILE_OPENFAIL";
        case FileReadFailed:
            return "ERR_FILE_READFAIL";
        case UnknownFileFormat:
            return "ERR_FILE_UNKNOWNVER";
        case FileWriteFailed:
            return "ERR_FILE_WRITEFAIL";
        case NotALayout:
            return "ERR_XML_UNKNOWN";
        case NotXml:
            return "ERR_XML_NOTXML";
        case XmlSyntaxError:
            return "ERR_XML_PARSEERROR";
        case NewerVersion:
            return "WARN_NEWERVERSION";
        case Cancelled:
            return "WARN_CANCEL";
        // Ok and any number between or beyond the ranges, such as 10, yield nullptr.
        default:
            return nullptr;
    }
}
