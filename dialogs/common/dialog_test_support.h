#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

// The real engine with the built-in texts and a small layout of the test's own, for the option
// dialogs: what a dialog writes is read back from the layout, and the undo history counts its
// steps.
class DialogEngineTest : public ::testing::Test {
protected:
    DialogEngineTest() { LoadLanguageText(BuiltInLanguageText()); }

    void open(std::unique_ptr<Layout> layout) {
        Engine().CurrentLayout = std::move(layout);
        host.Clear();
    }
    Morph& morphAt(int i) { return *CurrentLayout()->morphs[static_cast<size_t>(i)]; }

    EngineSession engine;
    RecordingCallbacks host;
};

// Keeps a picture of the dialog as it shows in the build folder's screenshots/ (beside the
// test binary's folder), for a person to look at.
inline void SaveDialogScreenshot(QWidget* dialog, const char* name) {
    dialog->show();
    dialog->repaint();
    const QImage image = dialog->grab().toImage();
    QDir().mkpath(QStringLiteral("../screenshots"));
    image.save(QStringLiteral("../screenshots/%1.png").arg(QString::fromUtf8(name)));
    dialog->hide();
}
