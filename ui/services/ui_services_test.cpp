#include "ui/services/ui_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "engine/text/language_table.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/screenshot_folder.h"
#include "tests/support/x_window_place.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/modal_test_support.h"
#include "ui/text/permission_shortfall_text.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

struct RecordingLauncher : UrlLauncher {
    QStringList opened;
    bool launch(const QString& url) override {
        opened << url;
        return true;
    }
};

TEST(UrlOpener, OpensOnlyWebAndMailAddresses) {
    RecordingLauncher launcher;
    ScopedUiServices scope(nullptr, nullptr, &launcher);
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {{"http://example.org/", true},
                          {"https://example.org/forum?a=1&b=2", true},
                          {"HTTPS://example.org", true},
                          {"mailto:someone@example.org", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"ftp://example.org/", false},
                          {"/usr/bin/xterm", false},
                          {"example.org", false},
                          {"http://", false},
                          {"mailto:", false},
                          {"", false},
                          {"smb://server/share", false}};
    for (const Case& c : cases) {
        launcher.opened.clear();
        EXPECT_EQ(OpenUrl(c.url), c.opened) << c.url;
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0) << c.url;
    }
}

TEST(UrlOpener, OpensOnlyExistingRegularLocalFiles) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path());
    // A name that is not UTF-8 reaches the desktop byte for byte.
    const QByteArray latin1 = path + "/caf\xe9.gif";
    for (const QByteArray& file : {path + "/a b#1.gif", latin1}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::symlink("a b#1.gif", (path + "/link.gif").constData()), 0);
    RecordingLauncher launcher;
    ScopedUiServices services(nullptr, nullptr, &launcher);
    EXPECT_TRUE(OpenLocalFile(path + "/a b#1.gif"));
    EXPECT_TRUE(OpenLocalFile(latin1));
    EXPECT_FALSE(OpenLocalFile(path));
    EXPECT_FALSE(OpenLocalFile(path + "/link.gif"));
    EXPECT_FALSE(OpenLocalFile(path + "/missing.gif"));
    EXPECT_FALSE(OpenLocalFile(QByteArray()));
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(QUrl(launcher.opened[0]).toLocalFile(), folder.filePath(QStringLiteral("a b#1.gif")));
    EXPECT_EQ(QUrl(launcher.opened[1]).toEncoded(), "file://" + latin1.toPercentEncoding("/"));
    ::unlink(latin1.constData());
}

// A rectangle of the box in the X server's pixels.
QRect InServerPixels(const QRect& rect, qreal ratio) {
    return QRect(
        QPoint(qRound(rect.left() * ratio), qRound(rect.top() * ratio)),
        QPoint(qRound((rect.right() + 1) * ratio) - 1, qRound((rect.bottom() + 1) * ratio) - 1));
}

// Whether two rectangles differ by no more than a scale's rounding.
bool AlmostEqual(const QRect& a, const QRect& b) {
    const QMargins apart(a.left() - b.left(), a.top() - b.top(), a.right() - b.right(),
                         a.bottom() - b.bottom());
    return std::abs(apart.left()) <= 1 && std::abs(apart.top()) <= 1 &&
           std::abs(apart.right()) <= 1 && std::abs(apart.bottom()) <= 1;
}

QString RectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the box stands under a window manager (on X11), once the window manager has framed it
// and the X server has it where the box put itself then, nothing of it still on its way (Qt maps
// the box's parts to the screen by where the server last told it the box is); none on a
// platform without a window manager, where the box is judged as Qt has it.
std::optional<XWindowPlace> PlaceUnderAWindowManager(const QWidget& box) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    XWindowPlace place;
    const bool settled = QTest::qWaitFor(
        [&] {
            place = ReadXWindowPlace(box);
            const qreal ratio = box.devicePixelRatioF();
            return place.viewable && place.frame.has_value() &&
                   !box.windowHandle()->frameMargins().isNull() &&
                   AlmostEqual(place.window, InServerPixels(box.geometry(), ratio)) &&
                   AlmostEqual(place.window,
                               InServerPixels(QRect(box.mapToGlobal(QPoint()), box.size()), ratio));
        },
        60000);
    EXPECT_TRUE(settled) << "the X server has the box at " << RectText(place.window).toStdString()
                         << ", Qt at " << RectText(box.geometry()).toStdString();
    return place;
}

// Keeps a picture of the box, under a window manager one of the whole screen, which shows the
// frame.
void KeepScreenshot(QWidget& box, bool framed, std::ptrdiff_t index) {
    const QPixmap shot = framed ? box.screen()->grabWindow(0) : box.grab();
    // Named after the screen in the X server's pixels.
    const QString name =
        framed ? QStringLiteral("message_boxes_under_a_window_manager/%1x%2-scale-%3-%4.png")
                     .arg(shot.width())
                     .arg(shot.height())
                     .arg(box.devicePixelRatioF())
                     .arg(index)
               : QStringLiteral("message_boxes/%1-%2.png")
                     .arg(box.screen()->size().width())
                     .arg(index);
    const QString path = ScreenshotFolder() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

// Every message box stays within the screen's available area with its buttons whole, however
// much it says: the warning for a file whose ACL names 500 users counts most of them, and a box
// that names files by long paths scrolls its text. A short box shows all of its text, as before.
// Under a window manager the frame it adds, title bar included, stays within the area too, as
// the X server has it.
TEST(MessageBoxes, EveryBoxStaysWithinTheScreen) {
    const EngineSession session;
    // The warning in the program's own words, the file's access from the test.
    ASSERT_EQ(TheEngine().LoadBuiltInLanguage(), 0);
    FakeEngineApi engine;
    for (const char* key :
         {"WARN_PERMISSIONS1_ONE", "WARN_PERMISSIONS_WHY_BITS", "WARN_PERMISSIONS_READERS",
          "WARN_PERMISSIONS_YOU", "WARN_PERMISSIONS_COMMA", "WARN_PERMISSIONS_AND",
          "WARN_PERMISSIONS_MORE_USERS", "WARN_PERMISSIONS2_ONE", "Q_RENDER_OVERWRITE1",
          "Q_RENDER_OVERWRITE_NAMED", "Q_RENDER_OVERWRITE2"})
        engine.texts[key] = GetLanguageText(key);
    const ScopedEngineApi scope(engine);
    PermissionShortfall file;
    file.path = "/home/user/renders/movie.gif";
    file.lacking.Add(ShortfallReason::BitsRefused);
    file.access.owner = ::geteuid();
    file.access.ownerRights = 6;
    for (uint32_t user = 0; user < 500; ++user) file.access.users.push_back({4000000 + user, 4});
    engine.shortfalls = {file};
    QStringList longNames;
    for (int i = 0; i < 5; ++i)
        longNames << QStringLiteral("/home/user/") + QString(4000, QLatin1Char('a' + i));
    // Whether a box scrolls its text: on every screen, on none, or where its whole text is
    // taller than the screen leaves it.
    enum class Scrolls { Always, Never, WhereTooTall };
    const struct {
        const char* box;
        std::function<void()> show;
        Scrolls scrolls;
    } cases[] = {
        {"the warning for a file whose ACL names 500 users",
         [] { TellPermissionShortfalls(nullptr); }, Scrolls::WhereTooTall},
        {"five names of 4,000 characters",
         [&] {
             ShowMessage(nullptr, longNames.join('\n'), MessageKind::Question,
                         MessageButtons::YesNo);
         },
         Scrolls::Always},
        {"a name whose spaces are no places to break a line",
         [] {
             ShowMessage(nullptr,
                         QStringLiteral("The file /home/user/") +
                             QStringLiteral("ab\u00a0cd\u202fef\u2007").repeated(100) +
                             QStringLiteral(" already exists."),
                         MessageKind::Question, MessageButtons::YesNo);
         },
         Scrolls::WhereTooTall},
        {"a name built to mislead",
         [] {
             // A long run of "./" and a "..", which the name as given beside the file keeps,
             // markup, an override, a folder in Hebrew, and a pile of accents and joiners.
             const QByteArray name = "/tmp/" + QByteArray("./").repeated(300) +
                                     "../tmp/<b>x</b>/\xe2\x80\xae\xd7\x90\xd7\x91/1/a" +
                                     QByteArray("\xcc\x81\xe2\x80\x8d").repeated(40) + "\\n.avi";
             ShowMessage(nullptr,
                         LookupText("Q_RENDER_OVERWRITE1") + ShownFileName(name) +
                             LookupText("Q_RENDER_OVERWRITE2"),
                         MessageKind::Question, MessageButtons::YesNo);
         },
         Scrolls::WhereTooTall},
        {"a short question",
         [] {
             ShowMessage(nullptr, QStringLiteral("Replace it?"), MessageKind::Question,
                         MessageButtons::YesNo);
         },
         Scrolls::Never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        bool seen = false;
        QObject scope;
        WhenModal<QMessageBox>(
            [&](QMessageBox* box) {
                seen = true;
                const std::optional<XWindowPlace> place = PlaceUnderAWindowManager(*box);
                KeepScreenshot(*box, place.has_value(), &c - cases);
                if (place) {
                    EXPECT_TRUE(place->workArea.contains(place->framed()))
                        << "framed at " << RectText(place->framed()).toStdString() << " on "
                        << RectText(place->workArea).toStdString();
                    for (QAbstractButton* button : box->buttons()) {
                        const QRect shown =
                            InServerPixels(QRect(button->mapToGlobal(QPoint()), button->size()),
                                           box->devicePixelRatioF());
                        EXPECT_TRUE(
                            place->window.contains(shown.marginsRemoved(QMargins(1, 1, 1, 1))))
                            << RectText(shown).toStdString() << " in "
                            << RectText(place->window).toStdString();
                    }
                }
                const QRect room = box->screen()->availableGeometry();
                EXPECT_TRUE(room.contains(box->frameGeometry()))
                    << box->frameGeometry().height() << " pixels tall on " << room.height();
                for (QAbstractButton* button : box->buttons()) {
                    EXPECT_TRUE(button->isVisible());
                    EXPECT_TRUE(
                        room.contains(QRect(button->mapToGlobal(QPoint()), button->size())));
                    EXPECT_TRUE(
                        box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size())));
                }
                // No line runs past the edge of the text, where it would be cut.
                const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                const QRect text = label->contentsRect();
                EXPECT_LE(label->fontMetrics()
                              .boundingRect(text, Qt::TextWordWrap, label->text())
                              .width(),
                          text.width());
                // Shown at once, at every size.
                EXPECT_TRUE(label->isVisible());
                const auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("MessageScroll"));
                if (c.scrolls != Scrolls::WhereTooTall) {
                    EXPECT_EQ(scroll != nullptr, c.scrolls == Scrolls::Always);
                }
                if (scroll != nullptr) {
                    // Only where the text goes on below what the box, as tall as the screen
                    // leaves it (but for a scale's rounding, and at a scale that is no whole
                    // number the pixel it gives up at each edge), shows.
                    EXPECT_GT(label->height(), scroll->viewport()->height());
                    const qreal scale = box->screen()->devicePixelRatio();
                    const int givenUp = scale == std::floor(scale) ? 0 : 2;
                    EXPECT_GE(box->frameGeometry().height(), room.height() - 1 - givenUp);
                    EXPECT_GT(scroll->height(), room.height() / 3);
                }
                box->done(0);
            },
            &scope);
        c.show();
        EXPECT_TRUE(seen);
    }
}

// What is copied from a box, the part of its text a user selects or the whole box, holds its
// names as given (a no-break space as it is), without the places to wrap them nor the marks that
// keep their folders in order, so that a path pastes as it is; a copy that holds nothing of the
// box leaves the clipboard alone.
TEST(MessageBoxes, ACopyHoldsTheNamesAsGiven) {
    const QString name = QStringLiteral("/home/user/\u05d0\u05d1\u05d2/") +
                         QString(40, QLatin1Char('x')) + QStringLiteral("/1\u00a02/movie.avi");
    const QString shown = VisibleName(name.toUtf8());
    ASSERT_TRUE(shown.contains(QChar(0x200E)));
    const QString before = QStringLiteral("The file\n\n"), after = QStringLiteral("\n\nexists.");
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard->setImage(image);
    QString selected;
    bool keptOrCopied = false;
    QObject scope;
    WhenModal<QMessageBox>(
        [&](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            keptOrCopied = clipboard->text().contains(before + name + after) ||
                           (clipboard->text().isEmpty() && !clipboard->image().isNull());
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse)) {
                label->setFocus();
                label->setSelection(0, static_cast<int>(label->text().size()));
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                selected = clipboard->text();
            }
            box->done(0);
        },
        &scope);
    ShowMessage(nullptr, before + shown + after, MessageKind::Question, MessageButtons::YesNo);
    EXPECT_TRUE(keptOrCopied) << clipboard->text().toStdString();
    EXPECT_EQ(selected, before + name + after);
}

}  // namespace
