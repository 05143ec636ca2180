#pragma once

#include <new>
#include <stdexcept>

// Results of the engine's acting functions: 0 success, positive failure, negative warning.
enum EngineResult : int {
    Ok = 0,
    NoMemory = 1,
    BadIndex = 2,
    BufferTooSmall = 3,
    NoLayout = 4,
    NoPicture = 5,
    InvalidPicture = 6,
    InvalidParam = 7,
    CodecError = 8,
    // A layout, paste or new dot past the dot caps (dot_caps.h), named in LastEngineMessage.
    TooManyDots = 9,
    FileOpenFailed = 101,
    FileReadFailed = 102,
    UnknownFileFormat = 103,
    FileWriteFailed = 104,
    NotALayout = 201,
    NotXml = 202,
    XmlSyntaxError = 203,
    NewerVersion = -1,
    Cancelled = -2,
};

// The language key through which the user interface shows a result, or nullptr for Ok
// and for values that are no result code.
const char* EngineResultKey(int result);

// Deep failures inside the engine travel as this one exception type and are caught
// where the operation that began them ends; it never crosses the flat API.
struct EngineError {
    int code;
};

[[noreturn]] inline void ThrowEngineError(int code) {
    throw EngineError{code};
}

// Runs an operation that may raise and turns what it raises into its result code: the
// EngineError's code, or 1 when memory ran out.
template <typename Action>
int CatchEngineFailure(Action&& action) {
    try {
        return action();
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    } catch (const std::length_error&) {
        return NoMemory;
    }
}
