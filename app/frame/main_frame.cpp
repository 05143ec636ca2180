#include "app/frame/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>

#include "app/frame/about_dialog.h"
#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"
#include "ui/settings/settings_writer.h"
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
    // File names are shown as they are: a name that looks like markup is not read as it.
    m_statusPane->setTextFormat(Qt::PlainText);
    // However long the names it shows, it never widens the window.
    m_statusPane->setMinimumWidth(1);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // Beside the tip of the highlighted menu item, not under it: what waits for the menu to
    // close stays in sight while the user is in the menu.
    statusBar()->addPermanentWidget(m_statusPane);
    menuBar()->setObjectName(QStringLiteral("MenuBar"));

    m_folders = FindAppFolders(QApplication::organizationName(), QApplication::applicationName());
    // File dialogs start in the documents folder until a layout is opened from elsewhere;
    // picture dialogs start among the user's pictures until one is taken.
    QDir::setCurrent(m_folders.documents);
    TheFileDialogFolders().startPicturesIn(m_folders.pictures);

    if (m_store) {
        ReadSettings(*m_store, m_settings);
        m_recentFiles.read(*m_store);
        m_storedSettings = m_settings;
        m_storedRecentFiles = m_recentFiles.entries();
        m_settingsWriter = new SettingsWriter(
            *m_store, [this] { putChangedSettings(); }, this);
        connect(m_settingsWriter, &SettingsWriter::refused, this,
                &MainFrame::reportSettingsRefused);
    }
    if (m_passwords) ReadPasswords(*m_passwords, m_settings, this);
    TheEngine().SetBeginnerMode(m_settings.beginnerMode);
    resize(960, 680);
    setUpWorkspace();
}

MainFrame::~MainFrame() {
    if (m_handOvers != nullptr) m_handOvers->serveWith(nullptr);
    RemoveTemporaryRenderFolder();
    if (g_mainFrame == this) {
        g_mainFrame = nullptr;
        SetVisualStyleSource({});
    }
}

void MainFrame::setCommandBarBuilder(CommandBarBuilder builder) {
    Builder() = std::move(builder);
}

void MainFrame::buildCommandBars() {
    menuBar()->clear();
    if (Builder()) {
        Builder()(*this);
    } else {
        buildDefaultMenus();
    }
    installCommandRoute();
}

void MainFrame::buildDefaultMenus() {
    QMenu* file = menuBar()->addMenu(LookupText("FILE"));
    file->setObjectName(QStringLiteral("FileMenu"));
    m_recentMenu = file;
    rebuildRecentMenu();

    QMenu* help = menuBar()->addMenu(LookupText("HELP"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* about = help->addAction(LookupText("HELP_ABOUT"));
    connect(about, &QAction::triggered, this, &MainFrame::showAboutDialog);
}

void MainFrame::rebuildRecentMenu() {
    if (m_recentMenu == nullptr) return;
    m_recentMenu->clear();
    for (int i = 0; i < m_recentFiles.entries().size(); ++i) {
        QAction* entry = m_recentMenu->addAction(m_recentFiles.menuText(i));
        connect(entry, &QAction::triggered, this, [this, i] { openRecentLayout(i); });
    }
    QAction* clear = m_recentMenu->addAction(LookupText("FILE_CLEARMRU"));
    clear->setEnabled(!m_recentFiles.entries().isEmpty());
    connect(clear, &QAction::triggered, this, &MainFrame::clearRecentLayouts);
    m_recentMenu->addSeparator();
    QAction* exit = m_recentMenu->addAction(LookupText("FILE_EXIT"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void MainFrame::onRecentFilesChanged() {
    rebuildRecentMenu();
    settingsChanged();
}

void MainFrame::settingsChanged() {
    if (m_settingsWriter != nullptr) m_settingsWriter->writeSoon();
}

void MainFrame::putChangedSettings() {
    // Written in full at close; a write that was still due then has nothing left to add.
    if (m_settingsWritten) return;
    putPanePlaces();
    emit puttingSettings();
    m_settings.beginnerMode = TheEngine().GetBeginnerMode();
    if (SameFileValues(m_settings, m_storedSettings) &&
        m_recentFiles.entries() == m_storedRecentFiles)
        return;
    // The keyring is written at close only: asking it on every change could bring up its unlock
    // prompt again and again.
    WriteSettings(*m_store, m_settings, nullptr);
    m_recentFiles.write(*m_store);
    m_storedSettings = m_settings;
    m_storedRecentFiles = m_recentFiles.entries();
}

void MainFrame::reportSettingsRefused(const QString& folder, const QString& reason) {
    ShowMessage(this, LookupText("ERR_SETTINGS_WRITEFAIL").arg(folder, reason),
                MessageKind::Warning);
}

void MainFrame::showAboutDialog() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainFrame::openRecentLayout(int index) {
    if (index < 0 || index >= m_recentFiles.entries().size()) return;
    const QByteArray path = m_recentFiles.entries()[index];
    if (!acquireLayout()) return;
    openLayoutFile(path);
}

void MainFrame::clearRecentLayouts() {
    m_recentFiles.clear();
    onRecentFilesChanged();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // Nothing handed over opens from Exit's question until Exit has been cancelled or is done;
    // what came meanwhile opens after it, in the copy that stays for it.
    const QScopedValueRollback closing(m_closing, m_closing + 1);
    if (!closeLayout(true)) {
        event->ignore();
        return;
    }
    // A layout that a later start handed over meanwhile (behind the save question, or a render
    // that closes the program after it) is this copy's to open: the program stays for it.
    if (m_handOvers != nullptr && !m_handOvers->mayQuit()) {
        event->ignore();
        return;
    }
    if (m_store && !m_settingsWritten) {
        m_settings.beginnerMode = TheEngine().GetBeginnerMode();
        WriteSettings(*m_store, m_settings, m_passwords.get());
        m_recentFiles.write(*m_store);
        m_settingsWriter->writeOut();
        m_settingsWritten = true;
        emit settingsWritten();
    }
    // Only now may a later start become the running copy: it reads what was just written.
    if (m_handOvers != nullptr) m_handOvers->quit();
    event->accept();
}
