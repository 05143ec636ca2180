// The cancel question of a render: a render that has written every frame while the question is
// open waits for the answer before its files take the place of older ones, and a render that
// ends under the question takes the question with it.

#include "app/render/rendering_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/core/main_app.h"
#include "app/render/render_thread.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_result.h"
#include "engine/model/output_settings.h"
#include "render/driver/render_agreement.h"
#include "render/driver/render_driver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/render_progress.h"
#include "ui/services/modal_test_support.h"
#include "ui/text/text_helpers.h"

namespace {

// Presses the dialog's Cancel button once the render's dialog is open, which asks the question.
void AskToCancelOnceOpen(QObject* scope) {
    WhenModal<RenderingDialog>([](RenderingDialog* dialog) { dialog->cancelButton()->click(); },
                               scope);
}

QMessageBox* OpenQuestion() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Opens a layout of one morph of the two sample pictures, of 64 x 48 frames and with a page; the
// engine's answer.
int OpenSampleMorph(int frames) {
    const QString samples = QCoreApplication::applicationDirPath() + "/data/Samples/";
    const QString layout =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><ilos_tavrolin_layout "
            "xmlns:ilos_tavrolin_layout=\"https://www.ilos-tavrolin.example/\"><options><size "
            "width=\"64\" height=\"48\"/><fps value=\"10\"/><makehtml value=\"1\"/></options>"
            "<morphs><morph pic1=\"%1astronaut.jpg\" pic2=\"%1cat.jpg\"><options><frames "
            "morph=\"%2\"/></options></morph></morphs></ilos_tavrolin_layout>")
            .arg(samples)
            .arg(frames);
    return TheEngine().OpenLayoutFromText(layout.toUtf8().constData());
}

bool AnyQuestionShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible()) return true;
    return false;
}

class RenderCancelQuestionTest : public ::testing::Test {
protected:
    RenderCancelQuestionTest() {
        MainApp::loadLanguage(QString());
        InstallEngineCallbacks(&m_bridge);
    }
    ~RenderCancelQuestionTest() override { DetachEngineCallbacks(); }

    EngineSession m_engine;
    EngineCallbackBridge m_bridge{nullptr};
};

TEST_F(RenderCancelQuestionTest, OpenWhenEveryFrameIsWrittenItDecidesWhetherOlderFilesAreReplaced) {
    ASSERT_EQ(OpenSampleMorph(4), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString movie = folder.filePath("morph.gif");
    const QString page = folder.filePath("morph.html");
    const QByteArray olderMovie("the older animation");
    const QByteArray olderPage("the older page");

    struct Case {
        QMessageBox::StandardButton answer;
        int result;
        bool replaced;
    };
    for (const Case c : {Case{QMessageBox::Yes, EngineResult::Cancelled, false},
                         Case{QMessageBox::No, EngineResult::Ok, true}}) {
        for (const auto& [path, bytes] :
             {std::pair{movie, olderMovie}, std::pair{page, olderPage}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QObject scope;
        bool olderUntilAnswered = false;
        AskToCancelOnceOpen(&scope);
        // Answered once the worker has written every frame (or, failing that, has ended).
        PollUntil(
            [&] {
                QMessageBox* question = OpenQuestion();
                const int value = RenderProgress().read().value;
                if (question == nullptr || (value != ProgressRange && value != -1)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                olderUntilAnswered = ReadAll(movie) == olderMovie && ReadAll(page) == olderPage;
                question->button(c.answer)->click();
                return true;
            },
            &scope);
        const QByteArray path = QFile::encodeName(movie);
        const int result = RunRenderWithProgress(nullptr, [&] {
            return RenderLayoutToFile(ToInt(OutputType::OutputAnimatedGif), path.constData(), "");
        });
        EXPECT_EQ(result, c.result) << c.answer;
        EXPECT_TRUE(olderUntilAnswered) << c.answer;
        EXPECT_EQ(ReadAll(movie).startsWith("GIF89a"), c.replaced) << c.answer;
        EXPECT_EQ(ReadAll(page) != olderPage, c.replaced) << c.answer;
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << "new files left beside the older ones";
        EXPECT_FALSE(AnyQuestionShown()) << c.answer;
    }
}

// The host's report, which the render's reports reach through a stand-in that holds the worker
// once it has passed on the report of holdAt, until the test lets it go.
ReportProgressFn g_hostReport = nullptr;
std::string g_holdAt;
std::atomic<bool> g_letGo{false};
int HoldAtTheReport(int value, const char* text) {
    const int answer = g_hostReport(value, text);
    if (text != nullptr && text == g_holdAt)
        while (!g_letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return answer;
}

// While the files take their names the window counts them on its text and its bar. A cancel
// asked for there holds the next file until the answer: Yes leaves that file's older namesake
// and all after it as they were.
TEST_F(RenderCancelQuestionTest, WhileTheFilesTakeTheirNamesTheWindowCountsThemAndCancelStops) {
    ASSERT_EQ(OpenSampleMorph(6), 0);
    QTemporaryDir probe;
    const QByteArray probePath = QFile::encodeName(probe.filePath("morph.png"));
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputPng), probePath.constData(), ""), 0);
    QStringList names;
    for (const PlacedFile& file : PlacedRenderFiles())
        names << QFileInfo(QFile::decodeName(file.path.c_str())).fileName();
    const int total = static_cast<int>(names.size());
    ASSERT_GE(total, 4);
    QTemporaryDir folder;
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older " + name.toUtf8());
    }
    const auto older = [&](int at) {
        return ReadAll(folder.filePath(names[at])) == "older " + names[at].toUtf8();
    };

    struct Held {
        Held() {
            g_hostReport = Callbacks().ReportProgress;
            g_letGo = false;
            SetReportProgressCallback(HoldAtTheReport);
            SetProgressReportInterval(std::chrono::milliseconds{0});
        }
        ~Held() {
            g_letGo = true;
            SetReportProgressCallback(g_hostReport);
            SetProgressReportInterval(DefaultProgressReportInterval);
        }
    } held;
    const QString shown = LookupText("_RENDERING_PLACING") + QStringLiteral("3/%1").arg(total);
    g_holdAt = shown.toStdString();
    QObject scope;
    bool counted = false;
    bool olderUntilAnswered = false;
    PollUntil(
        [&] {
            auto* dialog = qobject_cast<RenderingDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->progressLabel()->text() != shown) return false;
            counted = dialog->progressBar()->value() == 2 * ProgressRange / total;
            dialog->cancelButton()->click();
            return true;
        },
        &scope);
    PollUntil(
        [&] {
            QMessageBox* question = OpenQuestion();
            if (question == nullptr) return false;
            g_letGo = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            olderUntilAnswered = older(2);
            question->button(QMessageBox::Yes)->click();
            return true;
        },
        &scope);
    const QByteArray path = QFile::encodeName(folder.filePath("morph.png"));
    const int result = RunRenderWithProgress(nullptr, [&] {
        return RenderLayoutToFile(ToInt(OutputType::OutputPng), path.constData(), "");
    });
    EXPECT_EQ(result, EngineResult::Cancelled);
    EXPECT_TRUE(counted);
    EXPECT_TRUE(olderUntilAnswered);
    for (int at = 0; at < total; ++at) EXPECT_EQ(older(at), at >= 2) << names[at].toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), total)
        << "new files left beside the older ones";
    EXPECT_FALSE(AnyQuestionShown());
}

TEST_F(RenderCancelQuestionTest, ARenderThatEndsUnderTheQuestionClosesIt) {
    QObject scope;
    std::atomic<bool> asked{false};
    bool leftOpen = false;
    AskToCancelOnceOpen(&scope);
    PollUntil(
        [&] {
            if (OpenQuestion() == nullptr) return false;
            asked = true;
            return true;
        },
        &scope);
    // Should the question outlive the render, it is answered late so that the test ends.
    QTimer::singleShot(5000, &scope, [&] {
        if (QMessageBox* question = OpenQuestion()) {
            leftOpen = true;
            question->button(QMessageBox::No)->click();
        }
    });
    const int result = RunRenderWithProgress(nullptr, [&] {
        RenderProgress().report(2500, "Frame");
        while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return int{EngineResult::FileWriteFailed};
    });
    EXPECT_EQ(result, EngineResult::FileWriteFailed);
    EXPECT_FALSE(leftOpen);
    EXPECT_FALSE(AnyQuestionShown());
    EXPECT_FALSE(RenderProgress().read().cancelled);
}

}  // namespace
