// Names built to mislead, through the program's own windows: every question names the file that
// is really written, the folder it is really in whole, and every message shows a name as written,
// never as markup, with what would act on the line shown as an escape.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "app/core/main_app.h"
#include "app/frame/main_frame.h"
#include "app/render/render_output.h"
#include "app/render/render_target_test_support.h"
#include "engine/core/engine_result.h"
#include "engine/core/enum_int.h"
#include "engine/model/output_settings.h"
#include "engine/text/xml_values.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/shared_project.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/modal_test_support.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/password_store.h"
#include "ui/text/permission_shortfall_text.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The sample layout with its two pictures in `folder`, its second picture named `picture` and,
// where given, its output (an animated GIF, or the type given) to `output`, which it asks to be
// rendered as it opens.
QString WriteSampleLayout(const QString& folder, const QByteArray& picture,
                          const QByteArray& output = {}, const char* type = "agif") {
    const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
    for (const char* name : {"astronaut.jpg", "cat.jpg"})
        QFile::copy(samples.filePath(QLatin1String(name)), folder + '/' + QLatin1String(name));
    QByteArray layout = ReadAll(samples.filePath(QStringLiteral("astronaut-to-cat.tvl")));
    layout.replace("pic2=\"cat.jpg\"", "pic2=" + QuoteXmlValue(picture.toStdString()));
    if (!output.isEmpty()) {
        layout.replace("<output type=\"prompt\" codec=\"\" file=\"astronaut-to-cat.avi\"/>",
                       "<output type=\"" + QByteArray(type) + "\" codec=\"\" file=" +
                           QByteArray::fromStdString(QuoteXmlValue(output.toStdString())) + "/>");
        layout.replace("</ilos_tavrolin_layout>",
                       "<control><automatic_render value=\"1\"/></control></ilos_tavrolin_layout>");
    }
    const QString path = folder + QStringLiteral("/shared.tvl");
    return WriteAll(path, layout) ? path : QString();
}

class ShownNamesTest : public ::testing::Test {
protected:
    ShownNamesTest() { MainApp::loadLanguage(QString()); }

    EngineSession m_engine;
    ScriptedFileDialogs m_dialogs;
};

// Another member of the group leaves a layout in the project folder that renders as it opens,
// to a name that leaves the project's output folder for a private folder of the user's, by runs
// of "./" and "../" or through a link on the way, and that holds an older render of the user's
// there. Both questions (render now? replace?) name the private folder whole, however long, and
// the name as the layout gives it only beside it; No keeps the user's file. A still sequence,
// whose files take other names in that folder, is named there by the name the layout gives it.
TEST_F(ShownNamesTest, TheQuestionsOfALayoutThatRendersAsItOpensNameTheRealFolder) {
    const SharedProjectFolders project;
    ASSERT_TRUE(project.made());
    const std::string deep = std::string(240, 'r');
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(project.mine(deep).c_str())));
    const std::string real = project.mine(deep + "/movie.gif");
    ASSERT_GT(real.size(), size_t{MaxShownFileNameLength});
    ASSERT_TRUE(WriteAll(QFile::decodeName(real.c_str()), "my older render"));
    std::string dots;
    for (int i = 0; i < 30; ++i) dots += "./";
    std::string moreDots;
    for (int i = 0; i < 90; ++i) moreDots += "./";
    const std::string away = project.out() + dots + "../../private/" + moreDots + deep + "/";
    const struct {
        const char* name;
        const char* type;
        std::string output;
        std::string real;
        const char* beside;
        std::vector<const char*> asked;  // the first and last key of each question
    } cases[] = {
        {"out of the folder by ..",
         "agif",
         away + moreDots + "movie.gif",
         real,
         "Q_RENDER_OVERWRITE_NAMED",
         {"Q_RENDER_AUTOMATIC1", "Q_RENDER_AUTOMATIC2", "Q_RENDER_OVERWRITE1",
          "Q_RENDER_OVERWRITE2"}},
        {"through a link",
         "agif",
         project.at("proj/myrenders/") + moreDots + deep + "/movie.gif",
         real,
         "Q_RENDER_OVERWRITE_LINK",
         {"Q_RENDER_AUTOMATIC1", "Q_RENDER_AUTOMATIC2", "Q_RENDER_OVERWRITE1",
          "Q_RENDER_OVERWRITE2"}},
        {"a still sequence out of the folder by ..",
         "jpg",
         away + "photo.jpg",
         project.mine(deep + "/photo.jpg"),
         "Q_RENDER_OVERWRITE_NAMED",
         {"Q_RENDER_AUTOMATIC1", "Q_RENDER_AUTOMATIC2"}},
    };
    ScriptedMessageBoxes boxes;
    const ScopedUiServices services(&boxes, &m_dialogs, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString layout =
            WriteSampleLayout(QFile::decodeName(project.at("proj").c_str()), "cat.jpg",
                              QByteArray::fromStdString(c.output), c.type);
        ASSERT_FALSE(layout.isEmpty());
        const qsizetype questions = static_cast<qsizetype>(c.asked.size() / 2);
        boxes.shown.clear();
        boxes.answers = {MessageAnswer::Yes, MessageAnswer::No};
        if (questions == 1) boxes.answers = {MessageAnswer::No};
        int renders = 0;
        {
            MainFrame frame(nullptr, nullptr);
            frame.renderHooks().renderLayout = [&](const RenderTarget&) {
                ++renders;
                return 0;
            };
            ASSERT_TRUE(frame.acquireLayout());
            frame.openLayoutFile(layout);
            ASSERT_TRUE(WaitFor([&] { return boxes.shown.size() >= questions; }));
            frame.closeLayout(false);
            TheEngine().CloseLayout();
        }
        ASSERT_EQ(boxes.shown.size(), questions);
        // The file whole, then the name as given, shortened, in the words that put it beside.
        const QString format = LookupText(c.beside);
        const qsizetype two = format.indexOf(QLatin1String("%2"));
        const QString named = format.left(two).arg(QFile::decodeName(c.real.c_str()));
        const QString after = format.mid(two + 2);
        for (qsizetype i = 0; i < questions; ++i) {
            const QString& question = boxes.shown[i];
            const QString start = LookupText(c.asked[2 * i]);
            const QString end = LookupText(c.asked[2 * i + 1]);
            EXPECT_TRUE(question.startsWith(start + named)) << question.toStdString();
            EXPECT_TRUE(question.endsWith(after + end)) << question.toStdString();
            EXPECT_LE(question.size() - start.size() - named.size() - after.size() - end.size(),
                      MaxShownFileNameLength);
        }
        EXPECT_EQ(renders, 0);
        EXPECT_EQ(ReadAll(QFile::decodeName(real.c_str())), "my older render");
    }
}

// A shared layout names a picture, and a folder holds files, by names that look like markup or
// that hold characters which would break, hide or reorder the line. Every message that names one
// shows it as written, as plain text, with those characters as escapes; none draws markup.
TEST_F(ShownNamesTest, EveryMessageThatNamesAFileShowsItAsWritten) {
    const ScopedUiServices services(nullptr, &m_dialogs, nullptr);
    const QByteArray names[] = {
        "<font color=red size=6>RED TEXT\xe2\x80\xa6<br>The picture was loaded.<!--x.png",
        "holiday\xe2\x80\xaegnp.exe\tand\nmore & <b>more.png",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QByteArray folder = QFile::encodeName(scratch.path());
        const QByteArray file = folder + '/' + name;
        const QString layout = WriteSampleLayout(scratch.path(), name);
        ASSERT_FALSE(layout.isEmpty());
        // What every message must hold: the name as written, with its folder.
        const QString shown = VisibleName(file);

        EngineApi& engine = TheEngine();
        MainFrame frame(nullptr, nullptr);
        GifTargetSource target;
        frame.renderHooks().source = &target;
        frame.renderHooks().renderLayout = [](const RenderTarget&) { return 0; };
        EngineCallbackBridge bridge(&frame);
        InstallEngineCallbacks(&bridge);
        const QByteArray older = file + ".gif";
        const struct {
            const char* message;
            std::function<void()> show;
        } messages[] = {
            {"a picture the layout names is missing",
             [&] {
                 ASSERT_TRUE(frame.acquireLayout());
                 frame.openLayoutFile(layout);
                 ASSERT_TRUE(engine.IsLayoutOpen()) << ReadAll(layout).toStdString();
             }},
            {"a render leaves a picture that is not loaded blank",
             [&] {
                 target.file = (folder + "/new.gif").toStdString();
                 frame.onFileRender();
             }},
            {"a file is there already",
             [&] {
                 ASSERT_TRUE(WriteAll(QFile::decodeName(older), "older"));
                 AgreesToReplaceFile(&frame, engine.PlanFileWrite(older.constData()));
             }},
            {"a layout asks to be rendered",
             [&] {
                 RenderTarget render;
                 render.file = older;
                 ConfirmAutomaticRender(&frame, render, {engine.PlanFileWrite(older.constData())});
             }},
            {"a save fails",
             [&] {
                 m_dialogs.answers = {QFile::decodeName(file + '/')};
                 frame.saveLayoutAs();
             }},
            {"another program changed the layout",
             [&] {
                 ASSERT_EQ(engine.SaveLayoutAs((file + ".tvl").constData()), 0);
                 ASSERT_TRUE(WriteAll(QFile::decodeName(file + ".tvl"), "theirs"));
                 frame.saveLayout();
             }},
            {"a picture is damaged",
             [&] {
                 bridge.reportPictureLoadFailure(0, 1, EngineResult::Ok, file.constData(),
                                                 "cut <b>short</b>");
             }},
            {"pictures do not fit in memory",
             [&] {
                 bridge.reportPictureLoadFailure(0, 1, EngineResult::NoMemory, file.constData(),
                                                 "");
                 QApplication::processEvents();
             }},
            {"files were written without all that was due",
             [&] {
                 FakeEngineApi fake;
                 PermissionShortfall shortfall;
                 shortfall.path = file.toStdString();
                 shortfall.lacking.Add(ShortfallReason::BitsRefused);
                 fake.shortfalls = {shortfall};
                 ScopedEngineApi scope(fake);
                 TellPermissionShortfalls(&frame);
             }},
        };
        EnterOnEveryBox boxes(QStringLiteral("shown_names"));
        for (const auto& m : messages) {
            SCOPED_TRACE(m.message);
            boxes.answers.clear();
            m.show();
            ASSERT_GE(boxes.answers.size(), size_t{1});
            EXPECT_TRUE(boxes.answers.front().text.contains(shown))
                << boxes.answers.front().text.toStdString();
            for (const EnterOnEveryBox::Answer& seen : boxes.answers) {
                EXPECT_TRUE(seen.plain) << seen.text.toStdString();
                for (const QChar acting : {QChar(0x202E), QChar('\t')})
                    EXPECT_FALSE(seen.text.contains(acting)) << seen.text.toStdString();
            }
        }
        m_dialogs.answers.clear();
        frame.closeLayout(false);
        engine.CloseLayout();
    }
}

}  // namespace
