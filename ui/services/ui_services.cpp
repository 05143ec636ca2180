#include "ui/services/ui_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ui/services/desktop_launch.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// A box wraps its text only between words: a long file name, which has no spaces, ran off its
// right edge. A zero-width space is a place to wrap that shows nothing.
constexpr QChar WrapPoint(0x200B);
// The most characters of a name that stay on one line unbroken.
constexpr qsizetype WrappedPieceChars = 16;

// Whether a line may break at a space: never at a no-break space, which a long name may be
// made of.
bool IsBreakingSpace(QChar c) {
    return c.isSpace() && c != QChar::Nbsp && c != QChar(0x2007) && c != QChar(0x202F);
}

// The text with a place to wrap after every slash of a long run without spaces, and within the
// run every few characters, never inside a character (a surrogate pair, an accent that follows).
QString WrappableText(const QString& text) {
    QString wrappable;
    wrappable.reserve(text.size() + text.size() / WrappedPieceChars);
    qsizetype runEnd = 0;
    bool longRun = false;
    qsizetype piece = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        wrappable += c;
        if (IsBreakingSpace(c)) {
            piece = 0;
            continue;
        }
        if (i >= runEnd) {
            runEnd = i;
            while (runEnd < text.size() && !IsBreakingSpace(text[runEnd])) ++runEnd;
            // Short words keep to themselves.
            longRun = runEnd - i > WrappedPieceChars;
        }
        ++piece;
        const bool inCharacter = i + 1 >= runEnd || c.isHighSurrogate() ||
                                 text[i + 1].isLowSurrogate() || text[i + 1].isMark();
        if (!longRun || inCharacter) continue;
        if (c == QLatin1Char('/') || piece >= WrappedPieceChars) {
            wrappable += WrapPoint;
            piece = 0;
        }
    }
    return wrappable;
}

// The text a label puts on the clipboard for a selection of its plain text: Qt copies a
// paragraph's end as a line break and a no-break space as a space.
QString AsALabelCopies(QString selected) {
    return selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar::Nbsp, QLatin1Char(' '));
}

// The screen's available area less the window frame, where the box itself may lie. At a scale
// that is no whole number both round to the window system's pixels either way, and the frame
// could end a pixel onto a panel: a pixel of the area is given up on each side there.
QRect RoomWithin(const QScreen& screen, const QMargins& frame) {
    const QRect room = screen.availableGeometry().marginsRemoved(frame);
    const qreal scale = screen.devicePixelRatio();
    if (scale == std::floor(scale)) return room;
    return room.marginsRemoved(QMargins(1, 1, 1, 1));
}

// What a user copies from the box (a selection of its text, or the whole box where Qt copies it)
// is its text as given, without the places to wrap and the marks, so that a name pastes as it
// is. A box taller than the screen (a message naming many long files) scrolls its text instead,
// so that it stays within the screen's available area, its frame and buttons whole.
class WrappingMessageBox final : public QMessageBox {
public:
    explicit WrappingMessageBox(QWidget* parent) : QMessageBox(parent) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The label copies a selection itself, from a key or from its menu, and the system's
        // selection as the mouse makes it: only the clipboard sees every copy.
        connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
            const QString copied = clipboard->text(mode);
            const auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QString plain;
            if (label != nullptr && label->hasSelectedText() &&
                copied == AsALabelCopies(label->selectedText()))
                plain = label->text().mid(label->selectionStart(), label->selectedText().size());
            else if (!text().isEmpty() && copied.contains(text()))
                plain = copied;
            else  // another program's copy
                return;
            plain.remove(WrapPoint).remove(LeftToRightMark);
            if (plain != copied) clipboard->setText(plain, mode);
        });
    }

protected:
    void showEvent(QShowEvent* event) override {
        // Sized to its whole text, and placed, by the box itself.
        QMessageBox::showEvent(event);
        if (event->spontaneous()) return;
        // Fitted with the frame known now, which under X11 is none: a window manager frames the
        // box only after it shows, and the box fits again when the frame comes.
        if (windowHandle() != nullptr) windowHandle()->installEventFilter(this);
        keepWithinScreen();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window manager may frame the box without moving it (no title bar): seen as it
        // draws.
        if (watched == windowHandle() && event->type() == QEvent::Expose) keepWithinNewFrame();
        return QMessageBox::eventFilter(watched, event);
    }
    bool event(QEvent* event) override {
        // The box sizes itself to its whole text again at every layout request; once it scrolls,
        // its size is this class's.
        if (m_scroll != nullptr && event->type() == QEvent::LayoutRequest)
            return QDialog::event(event);
        const bool handled = QMessageBox::event(event);
        // A window manager that frames the box moves it; here the box has its new geometry.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) keepWithinNewFrame();
        return handled;
    }

private:
    // What the window frame adds around the box, as the window system has it now: nothing
    // where there is no frame (yet).
    QMargins frame() const {
        const QWindow* window = windowHandle();
        return window != nullptr ? window->frameMargins() : QMargins();
    }
    void keepWithinNewFrame() {
        if (m_fittedFrame.has_value() && frame() != *m_fittedFrame) keepWithinScreen();
    }
    // The box and its frame, title bar included, within the screen's available area: the text
    // scrolls where the whole box would be taller, and the box moves onto the area, its top
    // first.
    void keepWithinScreen() {
        const QScreen* shown = screen();
        if (shown == nullptr) return;
        m_fittedFrame = frame();
        if (m_wholeSize.isEmpty()) m_wholeSize = size();
        const QRect room = RoomWithin(*shown, *m_fittedFrame);
        if (m_wholeSize.height() > room.height()) {
            if (m_scroll == nullptr) scrollText();
            if (m_scroll != nullptr) {
                // The text keeps its width beside the scroll bar where the screen is wide enough;
                // the scroll area takes what the icon and the buttons leave.
                setFixedSize(std::min(m_wholeSize.width() + m_scrollBarWidth, room.width()),
                             room.height());
                layout()->activate();
            }
        }
        QRect placed = geometry();
        placed.moveRight(std::min(placed.right(), room.right()));
        placed.moveBottom(std::min(placed.bottom(), room.bottom()));
        placed.moveLeft(std::max(placed.left(), room.left()));
        placed.moveTop(std::max(placed.top(), room.top()));
        // The box itself is placed, not its frame: Qt's idea of the frame may lag behind the
        // window system's.
        if (placed != geometry()) setGeometry(placed);
    }
    // Puts the text in a scroll area.
    void scrollText() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr || layout() == nullptr) return;
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("MessageScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        delete layout()->replaceWidget(label, m_scroll);
        // Shown now, with the text in it: a widget added to a box already shown would be shown
        // only by a call queued for later, and until then the box shows its buttons alone.
        m_scroll->show();
        m_scroll->setWidget(label);
        label->setWordWrap(true);
        m_scrollBarWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    }

    QScrollArea* m_scroll = nullptr;
    int m_scrollBarWidth = 0;
    // The box's size with its whole text, before it scrolls.
    QSize m_wholeSize;
    // The frame the box was last fitted with; none before it shows.
    std::optional<QMargins> m_fittedFrame;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        WrappingMessageBox box(parent);
        // Found by this name by the window checks.
        box.setObjectName(QStringLiteral("MessageBox"));
        box.setWindowTitle(QApplication::applicationDisplayName());
        // Never markup: a name or a reason read from outside is shown as written.
        box.setTextFormat(Qt::PlainText);
        box.setText(WrappableText(text));
        switch (kind) {
            case MessageKind::Information:
                box.setIcon(QMessageBox::Information);
                break;
            case MessageKind::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case MessageKind::Error:
                box.setIcon(QMessageBox::Critical);
                break;
            case MessageKind::Question:
                box.setIcon(QMessageBox::Question);
                break;
        }
        switch (buttons) {
            case MessageButtons::Ok:
                box.setStandardButtons(QMessageBox::Ok);
                break;
            case MessageButtons::YesNo:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                box.setDefaultButton(QMessageBox::No);
                box.setEscapeButton(QMessageBox::No);
                break;
            case MessageButtons::YesNoCancel:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                box.setDefaultButton(QMessageBox::Cancel);
                box.setEscapeButton(QMessageBox::Cancel);
                break;
            case MessageButtons::OkCancel:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
        }
        switch (box.exec()) {
            case QMessageBox::Yes:
                return MessageAnswer::Yes;
            case QMessageBox::No:
                return MessageAnswer::No;
            case QMessageBox::Cancel:
                return MessageAnswer::Cancel;
            default:
                return buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                       : buttons == MessageButtons::Ok     ? MessageAnswer::Ok
                       : buttons == MessageButtons::YesNo  ? MessageAnswer::No
                                                           : MessageAnswer::Cancel;
        }
    }
};

class QtFileDialogs final : public FileDialogs {
public:
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override {
        return run(parent, caption, folder, filter, QFileDialog::AcceptOpen, nullptr);
    }
    FileDialogChoice saveFile(QWidget* parent, const QString& caption, const QString& path,
                              const QString& filter) override {
        FileDialogChoice choice;
        choice.path = run(parent, caption, path, filter, QFileDialog::AcceptSave, &choice.asked);
        if (!choice.path.isEmpty()) choice.filterIndex = 1;
        return choice;
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override {
        return QFileDialog::getExistingDirectory(parent, PlainTitle(caption), folder);
    }
    FileDialogChoice choose(QWidget* parent, const FileDialogRequest& request) override {
        ProgramFileDialog dialog(parent);
        ConfigureFileDialog(dialog, request);
        dialog.standInForUnshownFolder(request.fileName.contains(QLatin1Char('/'))
                                           ? request.fileName
                                           : TheFileDialogFolders().startFolder(KindOf(request)));
        const QStringList filters = dialog.nameFilters();
        FileDialogChoice choice;
        if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty()) return choice;
        choice.path = dialog.chosenPath();
        choice.asked = dialog.askedPlan();
        TheFileDialogFolders().remember(KindOf(request), choice.path);
        choice.filterIndex =
            std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))) + 1;
        return choice;
    }

private:
    // A dialog given its start (a folder, or a file path to select) and a filter in Qt's form.
    // Without a start it opens in the current directory, never in the folder Qt remembers from
    // the last dialog (which may be the program's own samples). `asked` receives a save's look
    // at the chosen file.
    static QString run(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filter, QFileDialog::AcceptMode mode,
                       std::optional<PlannedFile>* asked) {
        ProgramFileDialog dialog(parent, PlainTitle(caption),
                                 start.isEmpty() ? QDir::currentPath() : start, filter);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                           : QFileDialog::ExistingFile);
        dialog.standInForUnshownFolder(start);
        PrepareFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted) return QString();
        if (asked != nullptr) *asked = dialog.askedPlan();
        return dialog.chosenPath();
    }
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QString& url) override {
        return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    }
    bool launchFile(const QString& url, DesktopLaunchEnded ended) override {
        return LaunchWithDesktop(url, std::move(ended));
    }
};

}  // namespace

bool UrlLauncher::launchFile(const QString& url, DesktopLaunchEnded ended) {
    const bool launched = launch(url);
    if (launched && ended) QTimer::singleShot(0, [ended] { ended(std::nullopt); });
    return launched;
}

FileDialogChoice FileDialogs::choose(QWidget* parent, const FileDialogRequest& request) {
    const QString filter = ConvertFileFilter(request.filter).join(QStringLiteral(";;"));
    FileDialogChoice choice;
    if (request.save) return saveFile(parent, request.caption, request.fileName, filter);
    choice.path = openFile(parent, request.caption, request.fileName, filter);
    if (!choice.path.isEmpty()) choice.filterIndex = 1;
    return choice;
}

namespace {

struct Services {
    MessageBoxes* boxes;
    FileDialogs* dialogs;
    UrlLauncher* launcher;
};

Services& Current() {
    static QtMessageBoxes boxes;
    static QtFileDialogs dialogs;
    static DesktopUrlLauncher launcher;
    static Services services{&boxes, &dialogs, &launcher};
    return services;
}

}  // namespace

MessageBoxes& TheMessageBoxes() {
    return *Current().boxes;
}

FileDialogs& TheFileDialogs() {
    return *Current().dialogs;
}

MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageKind kind,
                          MessageButtons buttons) {
    return TheMessageBoxes().show(parent, text, kind, buttons);
}

bool IsOpenableUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool OpenUrl(const QString& url) {
    if (!IsOpenableUrl(url)) return false;
    return Current().launcher->launch(url.trimmed());
}

bool OpenLocalFile(const QByteArray& path, DesktopLaunchEnded ended) {
    struct stat info {};
    if (path.isEmpty() || lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        const std::unique_ptr<char, decltype(&free)> current(getcwd(nullptr, 0), &free);
        if (!current) return false;
        absolute = QByteArray(current.get()) + '/' + path;
    }
    // Built from the bytes, so that a name that is not UTF-8 reaches the desktop as it is on
    // the disk (percent-encoded byte by byte).
    const QUrl url = QUrl::fromEncoded("file://" + absolute.toPercentEncoding("/"));
    return Current().launcher->launchFile(url.toString(QUrl::FullyEncoded), std::move(ended));
}

ScopedUiServices::ScopedUiServices(MessageBoxes* boxes, FileDialogs* dialogs, UrlLauncher* launcher)
    : m_boxes(Current().boxes), m_dialogs(Current().dialogs), m_launcher(Current().launcher) {
    if (boxes != nullptr) Current().boxes = boxes;
    if (dialogs != nullptr) Current().dialogs = dialogs;
    if (launcher != nullptr) Current().launcher = launcher;
}

ScopedUiServices::~ScopedUiServices() {
    Current().boxes = m_boxes;
    Current().dialogs = m_dialogs;
    Current().launcher = m_launcher;
}
