#include "app/frame/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include "app/bridge/engine_facade.h"
#include "app/core/password_store.h"
#include "app/core/ui_services.h"
#include "app/frame/about_dialog.h"
#include "app/util/text_helpers.h"
#include "engine/core/engine_result.h"

namespace {

CMainFrame* g_mainFrame = nullptr;

CMainFrame::CommandBarBuilder& Builder() {
    static CMainFrame::CommandBarBuilder builder;
    return builder;
}

}  // namespace

CMainFrame* MainFrame() {
    return g_mainFrame;
}

CMainFrame::CMainFrame(std::unique_ptr<QSettings> settings,
                       std::unique_ptr<PasswordStore> passwords, QWidget* parent)
    : QMainWindow(parent), m_store(std::move(settings)), m_passwords(std::move(passwords)) {
    g_mainFrame = this;
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QApplication::applicationName());

    m_statusPane = new QLabel(this);
    m_statusPane->setObjectName(QStringLiteral("StatusPane"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(m_statusPane, 1);
    menuBar()->setObjectName(QStringLiteral("MenuBar"));

    m_folders = FindAppFolders(QApplication::organizationName(), QApplication::applicationName());
    // File dialogs start in the documents folder until a layout is opened from elsewhere.
    QDir::setCurrent(m_folders.documents);

    if (m_store) {
        ReadSettings(*m_store, m_settings);
        m_recentFiles.Read(*m_store);
    }
    if (m_passwords) ReadPasswords(*m_passwords, m_settings, this);
    TheEngine().SetBeginnerMode(m_settings.beginnerMode);
    resize(960, 680);
}

CMainFrame::~CMainFrame() {
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

void CMainFrame::SetCommandBarBuilder(CommandBarBuilder builder) {
    Builder() = std::move(builder);
}

void CMainFrame::BuildCommandBars() {
    menuBar()->clear();
    if (Builder()) {
        Builder()(*this);
    } else {
        BuildDefaultMenus();
    }
}

void CMainFrame::BuildDefaultMenus() {
    QMenu* file = menuBar()->addMenu(LookupText("FILE"));
    file->setObjectName(QStringLiteral("FileMenu"));
    m_recentMenu = file;
    RebuildRecentMenu();

    QMenu* help = menuBar()->addMenu(LookupText("HELP"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* about = help->addAction(LookupText("HELP_ABOUT"));
    connect(about, &QAction::triggered, this, &CMainFrame::ShowAboutDialog);
}

void CMainFrame::RebuildRecentMenu() {
    if (m_recentMenu == nullptr) return;
    m_recentMenu->clear();
    for (int i = 0; i < m_recentFiles.entries().size(); ++i) {
        QAction* entry = m_recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(m_recentFiles.DisplayName(i)));
        connect(entry, &QAction::triggered, this, [this, i] { OpenRecentLayout(i); });
    }
    QAction* clear = m_recentMenu->addAction(LookupText("FILE_CLEARMRU"));
    clear->setEnabled(!m_recentFiles.entries().isEmpty());
    connect(clear, &QAction::triggered, this, &CMainFrame::ClearRecentLayouts);
    m_recentMenu->addSeparator();
    QAction* exit = m_recentMenu->addAction(LookupText("FILE_EXIT"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void CMainFrame::ShowEngineError(int code) {
    const char* key = EngineResultKey(code);
    if (key == nullptr) return;
    ShowMessage(this, LookupText(key), code > 0 ? MessageKind::Error : MessageKind::Information);
}

bool CMainFrame::AcquireLayout() {
    return CloseLayout(true);
}

bool CMainFrame::CloseLayout(bool userClose) {
    EngineApi& engine = TheEngine();
    if (!engine.IsLayoutOpen()) return true;
    if (userClose && !engine.IsLayoutUnchanged()) {
        const MessageAnswer answer =
            ShowMessage(this, LookupText("Q_LAYOUT_NOTSAVED"), MessageKind::Question,
                        MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return false;
        if (answer == MessageAnswer::Yes) {
            const int saved = engine.SaveLayout();
            if (saved > 0) {
                ShowEngineError(saved);
                return false;
            }
        }
    }
    engine.CloseLayout();
    return true;
}

void CMainFrame::OpenLayoutFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int result = TheEngine().OpenLayout(name.constData());
    if (result > 0) {
        ShowEngineError(result);
        return;
    }
    if (result < 0) ShowEngineError(result);
    const QString folder = QFileInfo(path).absolutePath();
    QDir::setCurrent(folder);
    m_recentFiles.Add(QFileInfo(path).absoluteFilePath());
    RebuildRecentMenu();
}

void CMainFrame::OpenLayoutText(const QString& xml) {
    const int result = TheEngine().OpenLayoutFromText(xml.toUtf8().constData());
    if (result != 0) ShowEngineError(result);
}

void CMainFrame::OpenCommandLineText(const QString& text) {
    if (!AcquireLayout()) return;
    if (text.startsWith(QLatin1Char('*'))) {
        OpenLayoutText(text.mid(1));
    } else {
        OpenLayoutFile(text);
    }
}

void CMainFrame::ShowAboutDialog() {
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::OpenRecentLayout(int index) {
    if (index < 0 || index >= m_recentFiles.entries().size()) return;
    if (!AcquireLayout()) return;
    OpenLayoutFile(m_recentFiles.entries()[index]);
}

void CMainFrame::ClearRecentLayouts() {
    m_recentFiles.Clear();
    RebuildRecentMenu();
}

std::vector<PictureWindow*> CMainFrame::pictureWindows() {
    return {};
}

PictureWindow* CMainFrame::openPictureFrame(int, int, int) {
    return nullptr;
}

void CMainFrame::refreshTimeline() {}

void CMainFrame::markPreviewChanged() {}

void CMainFrame::browsePicture(int, int) {}

void CMainFrame::refreshWindowTabs() {}

void CMainFrame::setFrameUpdatesEnabled(bool enabled) {
    setUpdatesEnabled(enabled);
    if (enabled) update();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!CloseLayout(true)) {
        event->ignore();
        return;
    }
    if (m_store && !m_settingsWritten) {
        m_settings.beginnerMode = TheEngine().GetBeginnerMode();
        WriteSettings(*m_store, m_settings, m_passwords.get());
        m_recentFiles.Write(*m_store);
        m_store->sync();
        m_settingsWritten = true;
        emit settingsWritten();
    }
    event->accept();
}
