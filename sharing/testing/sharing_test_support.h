#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "sharing/http/http_client.h"
#include "sharing/settings/sharing_settings.h"

// A folder of its own under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        m_path =
            std::filesystem::temp_directory_path() /
            ("tavrolin-sharing-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes the bytes to the named file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = m_path / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path.string();
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A running engine whose HTTP slots are the real client, with fresh sharing settings.
class SharingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngine();
        LoadLanguageText(BuiltInLanguageText());
        InitHttpClient("Tavrolin Test");
        SetHttpGetCallback(HttpGetCallback);
        SetHttpPostFormCallback(HttpPostFormCallback);
        SetHttpPostRelatedCallback(HttpPostRelatedCallback);
        SetSharingSettings(SharingSettings());
    }
    void TearDown() override {
        SetSharingSettings(SharingSettings());
        ShutdownEngine();
    }

    // A new layout with morphs of these types and that output size, saved nowhere yet.
    static Layout& MakeLayout(std::vector<int> types, int width = 320, int height = 240) {
        NewLayout(-1);
        Layout& layout = *CurrentLayout();
        for (size_t i = 0; i < types.size(); ++i) layout.InsertMorph(static_cast<int>(i), types[i]);
        layout.settings.width = width;
        layout.settings.height = height;
        return layout;
    }
    static void SetLayoutPath(const std::string& path) { Engine().CurrentLayoutPath = path; }
};
