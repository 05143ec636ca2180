#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "app/bridge/bridge_host.h"
#include "app/core/app_folders.h"
#include "app/core/app_settings.h"
#include "app/core/recent_files.h"

class PasswordStore;
class QLabel;
class QSettings;

// The program's main window. It keeps the settings (read when it is created, written when it
// closes), the folders and the recent-layout list, and it is the engine callbacks' host.
class CMainFrame : public QMainWindow, public BridgeHost {
    Q_OBJECT

public:
    // `settings` is the program's settings store (company and application names); `passwords`
    // the keyring, or null to keep no passwords.
    CMainFrame(std::unique_ptr<QSettings> settings, std::unique_ptr<PasswordStore> passwords,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the menus and toolbars. The command bars are built by their own module; until it
    // has hooked in through SetCommandBarBuilder, a plain File and Help menu stand in.
    void BuildCommandBars();
    using CommandBarBuilder = std::function<void(CMainFrame&)>;
    static void SetCommandBarBuilder(CommandBarBuilder builder);

    // The settings members; dialogs and wizards read and change them directly.
    AppSettings& settings() { return m_settings; }
    const AppSettings& settingsView() const { return m_settings; }
    const AppFolders& folders() const { return m_folders; }
    // The settings store; null when the frame keeps no settings (tests).
    QSettings* settingsStore() const { return m_store.get(); }
    RecentFileList& recentFiles() { return m_recentFiles; }
    QLabel* statusPane() const { return m_statusPane; }
    int currentTool() const { return m_currentTool; }
    void setCurrentTool(int command) { m_currentTool = command; }

    // Layout opening. AcquireLayout asks to save the open layout first (false: keep it).
    bool AcquireLayout();
    void OpenLayoutFile(const QString& path);
    void OpenLayoutText(const QString& xml);
    // Closes the open layout; false when the user cancelled.
    bool CloseLayout(bool userClose);

    // A text handed over by the command line or a later start: "*" and layout XML, or a path.
    void OpenCommandLineText(const QString& text);

    void ShowAboutDialog();
    void OpenRecentLayout(int index);
    void ClearRecentLayouts();

    // BridgeHost.
    std::vector<PictureWindow*> pictureWindows() override;
    PictureWindow* openPictureFrame(int morph, int side, int location) override;
    void refreshTimeline() override;
    void markPreviewChanged() override;
    int currentToolCommand() override { return m_currentTool; }
    void browsePicture(int morph, int side) override;
    void refreshWindowTabs() override;
    void setFrameUpdatesEnabled(bool enabled) override;
    QWidget* dialogParent() override { return this; }

signals:
    // After the settings were written at close (tests watch it).
    void settingsWritten();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildDefaultMenus();
    void RebuildRecentMenu();
    void StartHighlightTimer();
    void ShowEngineError(int code);

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<PasswordStore> m_passwords;
    AppSettings m_settings;
    AppFolders m_folders;
    RecentFileList m_recentFiles;
    QLabel* m_statusPane = nullptr;
    QMenu* m_recentMenu = nullptr;
    int m_currentTool = 1134;  // ID_TOOLS_PAN
    bool m_settingsWritten = false;
};

// The running main frame, or null.
CMainFrame* MainFrame();
