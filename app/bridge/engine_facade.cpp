/*
 * Routes the application's engine calls through one swappable EngineApi pointer. RealEngineApi
 * forwards each method to the engine's global function of the same name, and its only added work
 * is turning a null layout path into an empty string. CurrentEngine holds a function-local pointer
 * that starts at a static RealEngineApi, and TheEngine dereferences it. ScopedEngineApi puts
 * another implementation in place for its lifetime and restores the previous one when destroyed.
 * MakeRealEngineApi returns a separate forwarding instance that the caller owns.
 */
#include "app/bridge/engine_facade.h"

#include "engine/core/beginner_mode.h"
#include "engine/document/layout_document.h"
#include "engine/editing/editing_state.h"
#include "engine/pictures/morph_properties.h"
#include "engine/text/display_texts.h"
#include "engine/text/language_table.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/timeline_table.h"

namespace {

class RealEngineApi final : public EngineApi {
public:
    int CopyLanguageText(const char* key, char* buffer, int* size) override {
        // The leading :: reaches the engine's global function. Unqualified, the name would find
        // this member first and the call would recurse.
        return ::CopyLanguageText(key, buffer, size);
    }
    int CopyShortLanguageText(const char* key, char* buffer, int* size) override {
        return ::CopyShortLanguageText(key, buffer, size);
    }
    int CopyLongLanguageText(const char* key, char* buffer, int* size) override {
        return ::CopyLongLanguageText(key, buffer, size);
    }
    int LoadLanguageFile(const char* path) override { return ::LoadLanguageFile(path); }
    int LoadLanguageText(const char* text) override { return ::LoadLanguageText(text); }

    int IsLayoutOpen() override { return ::IsLayoutOpen(); }
    int IsLayoutUnchanged() override { return ::IsLayoutUnchanged(); }
    std::string GetLayoutPath() override {
        // Building a std::string from a null pointer is undefined behaviour, so a missing path is
        // returned as an empty string instead.
        const char* path = ::GetLayoutPath();
        return path != nullptr ? std::string(path) : std::string();
    }
    int NewLayout(int type) override { return ::NewLayout(type); }
    int OpenLayout(const char* path) override { return ::OpenLayout(path); }
    int OpenLayoutFromText(const char* xml) override { return ::OpenLayoutFromText(xml); }
    int SaveLayout() override { return ::SaveLayout(); }
    int SaveLayoutAs(const char* path) override { return ::SaveLayoutAs(path); }
    void CloseLayout() override { ::CloseLayout(); }

    int GetBeginnerMode() override { return ::GetBeginnerMode(); }
    void SetBeginnerMode(int flag) override { ::SetBeginnerMode(flag); }
    void TickHighlight() override { ::TickHighlight(); }

    int GetMorphCount() override { return ::GetMorphCount(); }
    int GetMorphType(int morph, int* type) override { return ::GetMorphType(morph, type); }
    int GetPictureViewSize(int morph, int side, int location, int* width, int* height) override {
        return ::GetPictureViewSize(morph, side, location, width, height);
    }
    int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size) override {
        return ::GetPictureTitleLong(morph, side, location, buffer, size);
    }
    int GetFrameOfKey(int morph, int side, int location, int* frame) override {
        return ::GetFrameOfKey(morph, side, location, frame);
    }
    int SetInputMovieFrame(int morph, int side, int frame) override {
        return ::SetInputMovieFrame(morph, side, frame);
    }
    int GetInputMovieFrame(int morph, int side, int* frame) override {
        return ::GetInputMovieFrame(morph, side, frame);
    }
    int FindNearestMovieKeyFrame(int morph, int side, int frame, int* location) override {
        return ::FindNearestMovieKeyFrame(morph, side, frame, location);
    }
    int SetFocusPicture(int morph, int side, int location) override {
        return ::SetFocusPicture(morph, side, location);
    }
};

// Returns a reference to the pointer itself so that ScopedEngineApi can assign through it. Both
// statics are function-local, so they are built on first use.
EngineApi*& CurrentEngine() {
    static RealEngineApi real;
    // Starts at the static real engine, so TheEngine always has an object to return, even when no
    // scope has replaced it.
    static EngineApi* current = &real;
    return current;
}

}  // namespace

EngineApi& TheEngine() {
    return *CurrentEngine();
}

std::unique_ptr<EngineApi> MakeRealEngineApi() {
    return std::make_unique<RealEngineApi>();
}

// Keeps the engine that was in force, then installs the given one. Only its address is kept, so
// the object must outlive this scope.
ScopedEngineApi::ScopedEngineApi(EngineApi& engine) : m_previous(CurrentEngine()) {
    CurrentEngine() = &engine;
}

// Puts back the engine saved at construction, not the real engine. Nested scopes therefore unwind
// correctly only when they are destroyed in reverse order of creation.
ScopedEngineApi::~ScopedEngineApi() {
    CurrentEngine() = m_previous;
}
