// Every dialog of the program opened on a small layout: with texts 40 % longer than English
// nothing is cut, in English no two controls of one window share a mnemonic, and in the dialogs
// that take values Alt reaches every field.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtMath>
#include <functional>
#include <memory>
#include <string>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/commands/customize_dialog.h"
#include "app/frame/about_dialog.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/window_manager_dialog.h"
#include "app/render/rendering_dialog.h"
#include "app/workspace/picture_workspace.h"
#include "dialogs/codec/codec_dialog.h"
#include "dialogs/email_wizard/email_wizard_dialog.h"
#include "dialogs/fade_graph/fade_graph_dialog.h"
#include "dialogs/input_movie/input_movie_options_dialog.h"
#include "dialogs/item_dialogs/customize_item_dialog.h"
#include "dialogs/item_dialogs/dv_format_dialog.h"
#include "dialogs/item_dialogs/email_signup_dialog.h"
#include "dialogs/key_frames/key_frame_dialogs.h"
#include "dialogs/morph_options/morph_options_dialog.h"
#include "dialogs/picture_layout/picture_layout_dialog.h"
#include "dialogs/preferences/preferences_dialog.h"
#include "dialogs/startup_wizard/startup_wizard_dialog.h"
#include "dialogs/timeline_options/output_settings_store.h"
#include "dialogs/timeline_options/timeline_options_dialog.h"
#include "dialogs/upload_wizard/upload_wizard_dialog.h"
#include "dialogs/upload_wizard/upload_wizard_test_support.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/longer_texts.h"
#include "tests/support/shared_mnemonics.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_layout.h"
#include "ui/commands/command_registry.h"
#include "ui/settings/app_settings.h"

namespace {

// Removes each ampersand that is followed by another character, so "&File" becomes "File" and
// "R&&D" becomes "R&D": the first ampersand of a pair is followed by an ampersand and stays, the
// second is removed.
QString Visible(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
}

// What of the window's shown texts does not fit its control, one line each.
QStringList CutTexts(QWidget* window) {
    // Each problem found becomes one line: the control's class, its text, and the size it needs
    // against the size it has.
    QStringList cut;
    auto report = [&](QWidget* widget, const QString& text, int needs, int has) {
        cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                   .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                   .arg(needs)
                   .arg(has);
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Controls hidden within the window, or with no width yet, are skipped.
        if (!widget->isVisibleTo(window) || widget->width() <= 0) continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            // The room for a label's text is its contents rect less its margin on each side, and
            // also less its indent on the left.
            QRect room = label->contentsRect().marginsRemoved(
                QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
            if (label->indent() > 0) room.setLeft(room.left() + label->indent());
            // Decides rich text the way QLabel does for AutoText, so the measuring below matches
            // what the label shows.
            const bool rich =
                label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            QSize needs;
            // Rich text is laid out in a document with the label's font and no margin, wrapped at
            // the room's width when the label wraps; the sizes are rounded up.
            if (rich) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(label->text());
                if (label->wordWrap()) document.setTextWidth(room.width());
                needs = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
            } else {
                // A label with a buddy shows its ampersand as an underline, so the ampersands are
                // stripped before measuring; a wrapped label is measured within the room's width
                // and a very tall box.
                const QString text = label->buddy() ? Visible(label->text()) : label->text();
                needs = label->wordWrap() ? metrics
                                                .boundingRect(QRect(0, 0, room.width(), 100000),
                                                              Qt::TextWordWrap, text)
                                                .size()
                                          : metrics.size(0, text);
            }
            // Width is checked first; the height is reported only when the width fits, so a label
            // gives at most one line.
            if (needs.width() > room.width())
                report(label, label->text(), needs.width(), room.width());
            else if (needs.height() > room.height())
                report(label, label->text(), needs.height(), room.height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;
            // A button counts as cut when its size hint is wider than the width the layout gave
            // it.
            const int needs = button->sizeHint().width();
            if (needs > button->width()) report(button, button->text(), needs, button->width());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            // A group title needs its visible width plus two average characters for the frame
            // around it.
            const int needs =
                metrics.horizontalAdvance(Visible(group->title())) + 2 * metrics.averageCharWidth();
            if (needs > group->width()) report(group, group->title(), needs, group->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            // The style gives the combo's edit field, the part that shows the item text; each
            // item, plus its icon and 4 pixels when it has one, must fit there.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i) {
                int needs = metrics.horizontalAdvance(combo->itemText(i));
                if (!combo->itemIcon(i).isNull()) needs += combo->iconSize().width() + 4;
                if (needs > field.width()) report(combo, combo->itemText(i), needs, field.width());
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            const int has = list->viewport()->width();
            for (int i = 0; i < list->count(); ++i) {
                // A list item needs its left offset in the view plus its size hint, against the
                // viewport's width.
                const int needs = list->visualItemRect(list->item(i)).left() +
                                  list->sizeHintForIndex(list->model()->index(i, 0)).width();
                if (needs > has) report(list, list->item(i)->text(), needs, has);
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            const int has = tree->viewport()->width();
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                // A tree item's left edge carries its indentation; the width of its first column's
                // text and 4 pixels are added to it.
                const int needs = tree->visualItemRect(*it).left() +
                                  metrics.horizontalAdvance((*it)->text(0)) + 4;
                if (needs > has) report(tree, (*it)->text(0), needs, has);
            }
        }
    }
    return cut;
}

// The texts of the window's shown labels that name a field, its buttons and its groups.
QStringList MnemonicTexts(QWidget* window) {
    // Only the texts Alt acts on are collected: labels that name a buddy, buttons and group
    // titles; SharedMnemonics compares them.
    QStringList texts;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->buddy()) texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            texts << group->title();
        }
    }
    return texts;
}

// A field that takes a value which a label names: text, a number, a list or a colour.
bool IsValueField(const QWidget* widget) {
    // A line edit inside a combo box is the combo's own editor, so it is counted through the combo
    // and not on its own.
    if (qobject_cast<const QLineEdit*>(widget))
        return !qobject_cast<const QComboBox*>(widget->parentWidget());
    return qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || widget->inherits("ColorPickerButton");
}

// What of the shown window Alt does not reach: a value field that no label with a mnemonic
// names, a button without a mnemonic, or a mnemonic that leaves the focus elsewhere. Push
// buttons and the colour picker are not pressed: that would act or open the colour popup.
QStringList Unreached(QDialog& dialog) {
    // Maps each field to the shown label that names it; when two labels name one field, the one
    // inserted later wins.
    QHash<const QWidget*, QLabel*> labelOf;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog) && label->buddy()) labelOf.insert(label->buddy(), label);
    QStringList unreached;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog)) continue;
        QString text;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // A value field is reached through its label's text, a button with text through its own;
        // anything else is skipped.
        if (IsValueField(widget)) {
            // The file to render to sits under the check box that names it.
            if (widget->objectName() == QLatin1String("File")) continue;
            QLabel* label = labelOf.value(widget);
            if (label == nullptr) {
                unreached << QString::fromLatin1(widget->metaObject()->className()) + " " +
                                 widget->objectName() + ": no label names it";
                continue;
            }
            text = label->text();
        } else if (button != nullptr && !button->text().isEmpty()) {
            text = button->text();
        } else {
            continue;
        }
        // mnemonic gives the Alt key sequence for the text's marked letter, or an empty sequence
        // when the text has none.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) {
            unreached << text + ": no mnemonic";
            continue;
        }
        // A missing mnemonic is reported even for these; only the key press is left out, because a
        // disabled control cannot take the focus.
        if (!widget->isEnabled() || qobject_cast<QPushButton*>(widget) ||
            widget->inherits("ColorPickerButton"))
            continue;
        // The key goes to the dialog; the focus must land on the field or on a child of it, such
        // as a spin box's own editor.
        QTest::keyClick(&dialog, key[0].key(), key[0].keyboardModifiers());
        QWidget* focus = QApplication::focusWidget();
        if (focus != widget && !widget->isAncestorOf(focus))
            unreached << text + ": " + key.toString() + " leaves the focus on " +
                             (focus ? focus->objectName() : QStringLiteral("nothing"));
    }
    return unreached;
}

class EveryDialogTest : public ::testing::Test {
protected:
    // The scripted message boxes and file dialogs are handed to the UI services, so no dialog the
    // tests open waits for a person.
    EveryDialogTest() : m_services(&boxes, &files, nullptr) {}

    // The sample photos as two morphs, the first with a key frame half way whose dots fade in
    // two ways.
    void openLayout() {
        // The sample pictures are found through the folder the environment variable names; each %1
        // in the layout below is filled with that path.
        const QString samples =
            QString::fromLocal8Bit(qgetenv("TAVROLIN_SOURCE_DIR")) + "/res/data/Samples/";
        const QString xml =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                "<ilos_tavrolin_layout xmlns:ilos_tavrolin_layout="
                "\"https://www.ilos-tavrolin.example/\"><options><size width=\"450\" "
                "height=\"300\"/><fps value=\"25\"/></options><morphs>"
                "<morph pic1=\"%1astronaut.jpg\" pic2=\"%1cat.jpg\"><options><frames "
                "morph=\"50\" pic1=\"10\" pic2=\"10\"/></options><dots>"
                "<dot x1=\"178\" y1=\"155\" x2=\"170\" y2=\"110\"/>"
                "<dot x1=\"272\" y1=\"158\" x2=\"318\" y2=\"135\"/>"
                "<dot x1=\"222\" y1=\"215\" x2=\"262\" y2=\"238\"/></dots><keyframes>"
                "<keyframe location=\"50\"><keydot x=\"174\" y=\"132\" fade=\"20\" "
                "fadetype=\"line\"/><keydot x=\"295\" y=\"146\" fade=\"80\" "
                "fadetype=\"line\"/><keydot x=\"242\" y=\"226\" fade=\"20\" "
                "fadetype=\"line\"/></keyframe></keyframes></morph>"
                "<morph pic1=\"%1cat.jpg\" pic2=\"%1astronaut.jpg\"/></morphs>"
                "</ilos_tavrolin_layout>")
                .arg(samples);
        // The layout is opened from text, which returns 0 on success; the dialogs below read its
        // morphs and key frame.
        ASSERT_EQ(TheEngine().OpenLayoutFromText(xml.toUtf8().constData()), 0);
    }

    // Opens each dialog in turn and hands it, shown, to the check with its name; a wizard is
    // handed over once for every step.
    void forEveryDialog(const std::function<void(const QString&, QDialog&)>& check) {
        openLayout();
        // Events are processed after showing so the layout settles before the check; the picture's
        // name carries the prefix, so the runs of different tests do not overwrite each other.
        auto show = [&](const QString& name, QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            check(name, dialog);
            QDir().mkpath(QStringLiteral("../screenshots/every_dialog"));
            dialog.grab().save(
                QStringLiteral("../screenshots/every_dialog/%1%2.png").arg(m_prefix, name));
            dialog.hide();
        };
        auto wizard = [&](const QString& name, WizardDialog& dialog,
                          std::initializer_list<int> steps) {
            for (int step : steps) {
                // A wizard opens on its first step, where Back is hidden: going to that step
                // again would show Back there, which no user sees.
                if (step != dialog.currentStep()) dialog.goToPage(step);
                show(name + QString::number(step), dialog);
            }
        };
        {
            // Each dialog lives in its own scope, so it is destroyed before the next one is built.
            CodecDialog dialog;
            dialog.load();
            show("codec", dialog);
        }
        {
            DvFormatDialog dialog(2000, 2007, 2012);
            show("dv_format", dialog);
        }
        {
            PreferencesDialog dialog(2, 0);
            show("preferences", dialog);
        }
        {
            InsertKeyFrameDialog dialog(0);
            show("insert_key_frame", dialog);
        }
        {
            InterpolateDialog dialog(0, 0, 5000);
            show("interpolate", dialog);
        }
        // Each of the three item kinds is opened, and the options of both morphs of the layout.
        for (int kind = 0; kind < 3; ++kind) {
            CustomizeItemValues values;
            values.kind = kind;
            values.isDefault = true;
            CustomizeItemDialog dialog(values);
            show(QStringLiteral("customize_item%1").arg(kind), dialog);
        }
        for (int morph = 0; morph < 2; ++morph) {
            MorphOptionsDialog dialog(morph);
            show(QStringLiteral("morph_options%1").arg(morph), dialog);
        }
        {
            InputMovieOptionsDialog dialog(0, 0);
            show("input_movie_options", dialog);
        }
        {
            TimelineOptionsDialog dialog(LayoutOutputSettings());
            show("timeline_options", dialog);
        }
        {
            PictureLayoutDialog dialog(0, 0);
            show("picture_layout", dialog);
        }
        {
            FadeGraphDialog dialog(0, {}, false, nullptr);
            show("fade_graph", dialog);
        }
        {
            EmailSignupDialog dialog(m_host.values, nullptr, [](const std::string&) { return 0; });
            show("email_signup", dialog);
        }
        {
            // The startup wizard is shown at each of its nine steps, the upload wizard at four and
            // each mail wizard at three.
            StartupWizardDialog dialog(m_startupHost);
            wizard("startup_wizard", dialog, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        }
        {
            UploadWizardDialog dialog(m_host, [](const UploadJob&, UploadOutputs*) { return 0; });
            wizard("upload_wizard", dialog, {0, 1, 2, 3});
        }
        for (bool sendLayout : {false, true}) {
            EmailWizardDialog dialog(m_host, sendLayout, [](const EmailJob&) { return 0; });
            wizard(sendLayout ? "email_layout_wizard" : "email_wizard", dialog, {0, 1, 2});
        }
        {
            AboutDialog dialog;
            show("about", dialog);
        }
        {
            PictureWorkspace workspace;
            WindowManagerDialog dialog(&workspace);
            show("window_manager", dialog);
        }
        {
            RenderingDialog dialog;
            show("rendering", dialog);
        }
        {
            // The customize dialog needs a real registry, router and bars built from the built-in
            // command layout, and a main window.
            CommandRegistry registry(BuiltinCommandLayout());
            CommandRouter router(registry);
            CommandBars bars(registry, &router);
            QMainWindow window;
            CustomizeDialog dialog(registry, bars, &window);
            show("customize", dialog);
        }
    }

    // A host whose actions do nothing, so wizard steps can be shown without opening layouts; both
    // folders point at the temporary folder.
    struct StartupHost : StartupWizardHost {
        bool acquireLayout(QWidget*) override { return false; }
        void openLayoutFile(const QString&) override {}
        void openLayoutText(const QString&, const QStringList&) override {}
        void showStepsPane(const QString&, const QString&, const QString&) override {}
        void newLayout() override {}
        int startupAction() const override { return 2; }
        void setStartupAction(int) override {}
        QString documentsFolder() const override { return QDir::tempPath(); }
        QString samplesFolder() const override { return QDir::tempPath(); }
        void repaintNow() override {}
    };

    // The declaration order is needed: boxes and files come before m_services, whose constructor
    // takes their addresses, and the members are destroyed in reverse.
    EngineSession m_engine;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs files;
    ScopedUiServices m_services;
    FakeSharingHost m_host;
    StartupHost m_startupHost;
    // Empty by default; only the long-text test sets it.
    QString m_prefix;
};

TEST_F(EveryDialogTest, TextsFortyPercentLongerAreNotCut) {
    // The built-in texts are lengthened and loaded in their place; loading returns 0 on success.
    const std::string longer = LongerTexts(BuiltInLanguageText());
    ASSERT_EQ(LoadLanguageText(longer.c_str()), 0);
    m_prefix = QStringLiteral("long_");
    forEveryDialog([](const QString& name, QDialog& dialog) {
        const QStringList cut = CutTexts(&dialog);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n"
                                   << cut.join(QLatin1Char('\n')).toStdString();
    });
}

TEST_F(EveryDialogTest, NoTwoControlsOfAWindowShareAMnemonic) {
    ASSERT_EQ(LoadLanguageText(BuiltInLanguageText()), 0);
    forEveryDialog([](const QString& name, QDialog& dialog) {
        const QStringList shared = SharedMnemonics(MnemonicTexts(&dialog));
        EXPECT_TRUE(shared.isEmpty()) << name.toStdString() << ":\n"
                                      << shared.join(QLatin1Char('\n')).toStdString();
    });
}

TEST_F(EveryDialogTest, AltReachesEveryFieldOfTheValueDialogs) {
    ASSERT_EQ(LoadLanguageText(BuiltInLanguageText()), 0);
    // The dialogs that take values, matched by the names forEveryDialog gives them.
    const QRegularExpression valueDialogs(QStringLiteral(
        "^(timeline_options|morph_options\\d|preferences|insert_key_frame|interpolate|"
        "startup_wizard\\d)$"));
    int checked = 0;
    forEveryDialog([&](const QString& name, QDialog& dialog) {
        if (!valueDialogs.match(name).hasMatch()) return;
        ++checked;
        // The dialog must be the active window, since the key presses below go to the focus inside
        // it.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << name.toStdString();
        const QStringList unreached = Unreached(dialog);
        EXPECT_TRUE(unreached.isEmpty()) << name.toStdString() << ":\n"
                                         << unreached.join(QLatin1Char('\n')).toStdString();
    });
    // 15 is timeline_options, two morph options, preferences, insert_key_frame, interpolate and
    // nine startup wizard steps: 1+2+1+1+1+9; a smaller count means a dialog was renamed or left
    // out of the match.
    EXPECT_EQ(checked, 15);
}

}  // namespace
