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

#include "app/frame/about_dialog.h"
#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"
#include "ui/settings/settings_keeper.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/theme_colors.h"

namespace {

MainFrame* g_mainFrame = nullptr;

MainFrame::CommandBarBuilder& Builder() {
    static MainFrame::CommandBarBuilder builder;
    return builder;
}

}  // namespace

MainFrame* RunningMainFrame() {
    return g_mainFrame;
}

MainFrame::MainFrame(std::unique_ptr<QSettings> settings, std::unique_ptr<PasswordStore> passwords,
                     QWidget* parent)
    : QMainWindow(parent), m_store(std::move(settings)), m_passwords(std::move(passwords)) {
    g_mainFrame = this;
    SetVisualStyleSource([this] { return settingsView().viewStyle; });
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
        m_storedSettings = m_settings;
        m_storedRecentFiles = m_recentFiles.entries();
        m_settingsKeeper = new SettingsKeeper(
            *m_store, [this] { PutChangedSettings(); }, this);
        connect(m_settingsKeeper, &SettingsKeeper::refused, this,
                &MainFrame::ReportSettingsRefused);
    }
    if (m_passwords) ReadPasswords(*m_passwords, m_settings, this);
    TheEngine().SetBeginnerMode(m_settings.beginnerMode);
    resize(960, 680);
    SetUpWorkspace();
}

MainFrame::~MainFrame() {
    RemoveTemporaryRenderFolder();
    if (g_mainFrame == this) {
        g_mainFrame = nullptr;
        SetVisualStyleSource({});
    }
}

void MainFrame::SetCommandBarBuilder(CommandBarBuilder builder) {
    Builder() = std::move(builder);
}

void MainFrame::BuildCommandBars() {
    menuBar()->clear();
    if (Builder()) {
        Builder()(*this);
    } else {
        BuildDefaultMenus();
    }
    InstallCommandRoute();
}

void MainFrame::BuildDefaultMenus() {
    QMenu* file = menuBar()->addMenu(LookupText("FILE"));
    file->setObjectName(QStringLiteral("FileMenu"));
    m_recentMenu = file;
    RebuildRecentMenu();

    QMenu* help = menuBar()->addMenu(LookupText("HELP"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* about = help->addAction(LookupText("HELP_ABOUT"));
    connect(about, &QAction::triggered, this, &MainFrame::ShowAboutDialog);
}

void MainFrame::RebuildRecentMenu() {
    if (m_recentMenu == nullptr) return;
    m_recentMenu->clear();
    for (int i = 0; i < m_recentFiles.entries().size(); ++i) {
        QAction* entry = m_recentMenu->addAction(m_recentFiles.MenuText(i));
        connect(entry, &QAction::triggered, this, [this, i] { OpenRecentLayout(i); });
    }
    QAction* clear = m_recentMenu->addAction(LookupText("FILE_CLEARMRU"));
    clear->setEnabled(!m_recentFiles.entries().isEmpty());
    connect(clear, &QAction::triggered, this, &MainFrame::ClearRecentLayouts);
    m_recentMenu->addSeparator();
    QAction* exit = m_recentMenu->addAction(LookupText("FILE_EXIT"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void MainFrame::OnRecentFilesChanged() {
    RebuildRecentMenu();
    if (m_settingsKeeper != nullptr) m_settingsKeeper->SaveSoon();
}

void MainFrame::PutChangedSettings() {
    m_settings.beginnerMode = TheEngine().GetBeginnerMode();
    if (SameFileValues(m_settings, m_storedSettings) &&
        m_recentFiles.entries() == m_storedRecentFiles)
        return;
    // The keyring is written at close only: asking it on every change could bring up its unlock
    // prompt again and again.
    WriteSettings(*m_store, m_settings, nullptr);
    m_recentFiles.Write(*m_store);
    m_storedSettings = m_settings;
    m_storedRecentFiles = m_recentFiles.entries();
}

void MainFrame::ReportSettingsRefused(const QString& folder, const QString& reason) {
    ShowMessage(this, LookupText("ERR_SETTINGS_WRITEFAIL").arg(folder, reason),
                MessageKind::Warning);
}

void MainFrame::ShowAboutDialog() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainFrame::OpenRecentLayout(int index) {
    if (index < 0 || index >= m_recentFiles.entries().size()) return;
    const QString path = m_recentFiles.entries()[index];
    if (!AcquireLayout()) return;
    OpenLayoutFile(path);
}

void MainFrame::ClearRecentLayouts() {
    m_recentFiles.Clear();
    OnRecentFilesChanged();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (!CloseLayout(true)) {
        event->ignore();
        return;
    }
    if (m_store && !m_settingsWritten) {
        m_settings.beginnerMode = TheEngine().GetBeginnerMode();
        WriteSettings(*m_store, m_settings, m_passwords.get());
        m_recentFiles.Write(*m_store);
        m_settingsKeeper->WriteOut();
        m_settingsWritten = true;
        emit settingsWritten();
    }
    event->accept();
}
