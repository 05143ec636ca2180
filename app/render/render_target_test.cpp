#include "app/render/render_target.h"

#include <gtest/gtest.h>

#include "ui/services/ui_services.h"

namespace {

struct FakeSource : RenderTargetSource {
    int type = 0;
    std::string file;
    std::string codec;
    std::vector<int> askedFilters;
    int OutputType() override { return type; }
    std::string OutputTypeFilter(int t) override {
        askedFilters.push_back(t);
        return t == 0 ? "Compressed AVI|*.avi|AVI|*.avi|GIF|*.gif|" : "One|*.x|";
    }
    std::vector<int> OutputTypes(int t) override {
        return t == 0 ? std::vector<int>{1, 2, 4} : std::vector<int>{t};
    }
    std::string OutputFile() override { return file; }
    std::string OutputCodec() override { return codec; }
};

struct ScriptedChooser : FileDialogs {
    FileDialogChoice answer;
    int asked = 0;
    FileDialogRequest last;
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    FileDialogChoice Choose(QWidget*, const FileDialogRequest& request) override {
        ++asked;
        last = request;
        return answer;
    }
};

TEST(AskRenderTarget, SettlesTypeFileAndCodecAsTheLayoutLeavesThem) {
    struct Case {
        const char* name;
        int type;
        const char* layoutFile;
        const char* layoutCodec;
        QString chosenPath;  // empty: the dialog is cancelled
        int chosenFilter;
        int codecAnswer;  // -1 no codec dialog expected, 0 cancel, 1 OK
        bool settled;
        int dialogs;
        int finalType;
        QString finalFile;
        const char* finalCodec;
    };
    const Case cases[] = {
        // "Ask" ignores the layout's file and lets the chosen filter pick the type.
        {"ask", 0, "/l/keep.avi", "", "/o/a.gif", 3, -1, true, 1, 4, "/o/a.gif", ""},
        {"ask cancelled", 0, "", "", "", 0, -1, false, 1, 0, "", ""},
        // A fixed type with a file renders without a dialog.
        {"fixed with file", 2, "/l/m.avi", "", "", 0, -1, true, 0, 2, "/l/m.avi", ""},
        {"fixed without file", 2, "", "", "/o/b.avi", 1, -1, true, 1, 2, "/o/b.avi", ""},
        // Compressed AVI asks for the codec only when the layout has none.
        {"codec stored", 1, "/l/c.avi", "mpeg4|0|75|0", "", 0, -1, true, 0, 1, "/l/c.avi",
         "mpeg4|0|75|0"},
        {"codec asked", 1, "/l/c.avi", "", "", 0, 1, true, 0, 1, "/l/c.avi", "ffv1|0|100|0"},
        {"codec cancelled", 1, "/l/c.avi", "", "", 0, 0, false, 0, 1, "/l/c.avi", ""},
        {"ask then codec", 0, "", "", "/o/z.avi", 1, 1, true, 1, 1, "/o/z.avi", "ffv1|0|100|0"},
    };
    for (const Case& c : cases) {
        FakeSource source;
        source.type = c.type;
        source.file = c.layoutFile;
        source.codec = c.layoutCodec;
        ScriptedChooser dialogs;
        dialogs.answer.path = c.chosenPath;
        dialogs.answer.filterIndex = c.chosenPath.isEmpty() ? 0 : c.chosenFilter;
        ScopedUiServices services(nullptr, &dialogs, nullptr);
        int codecAsked = 0;
        const CodecChooser chooser = [&](std::string* codec) {
            ++codecAsked;
            if (c.codecAnswer != 1) return false;
            *codec = "ffv1|0|100|0";
            return true;
        };
        RenderTarget target;
        EXPECT_EQ(AskRenderTarget(nullptr, source, chooser, &target), c.settled) << c.name;
        EXPECT_EQ(dialogs.asked, c.dialogs) << c.name;
        EXPECT_EQ(codecAsked, c.codecAnswer < 0 ? 0 : 1) << c.name;
        if (dialogs.asked > 0) {
            EXPECT_TRUE(dialogs.last.save) << c.name;
            EXPECT_TRUE(dialogs.last.overwritePrompt) << c.name;
            EXPECT_EQ(source.askedFilters, std::vector<int>{c.type}) << c.name;
        }
        if (!c.settled) continue;
        EXPECT_EQ(target.type, c.finalType) << c.name;
        EXPECT_EQ(target.file, c.finalFile) << c.name;
        EXPECT_EQ(target.codec, c.finalCodec) << c.name;
    }
}

}  // namespace
