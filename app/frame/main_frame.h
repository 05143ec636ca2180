#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/core/app_folders.h"
#include "app/core/recent_files.h"
#include "app/frame/layout_guard.h"
#include "app/frame/playback_state.h"
#include "app/render/render_output.h"
#include "app/workspace/child_frame.h"
#include "ui/bridge/bridge_host.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_target.h"
#include "ui/settings/app_settings.h"

class PictureWorkspace;
class HighlightTicker;
class PaneSizeKeeper;
class PasswordStore;
class PreviewViewer;
class QAction;
class QDockWidget;
class QLabel;
class QMimeData;
class QTimer;
class QSettings;
class SettingsKeeper;

// The program's main window. It keeps the settings (read when it is created, written when they
// change and when it closes), the folders and the recent-layout list, and it is the engine
// callbacks' host.
class MainFrame : public QMainWindow, public BridgeHost {
    Q_OBJECT

public:
    // `settings` is the program's settings store (company and application names); `passwords`
    // the keyring, or null to keep no passwords.
    MainFrame(std::unique_ptr<QSettings> settings, std::unique_ptr<PasswordStore> passwords,
              QWidget* parent = nullptr);
    ~MainFrame() override;

    // Builds the menus and toolbars. The command bars are built by their own module; until it
    // has hooked in through SetCommandBarBuilder, a plain File and Help menu stand in.
    void BuildCommandBars();
    using CommandBarBuilder = std::function<void(MainFrame&)>;
    static void SetCommandBarBuilder(CommandBarBuilder builder);

    // The settings members; dialogs and wizards read and change them directly.
    AppSettings& settings() { return m_settings; }
    const AppSettings& settingsView() const { return m_settings; }
    const AppFolders& folders() const { return m_folders; }
    // The settings store; null when the frame keeps no settings (tests).
    QSettings* settingsStore() const { return m_store.get(); }
    // The keyring of the upload passwords; null when the frame keeps none.
    PasswordStore* passwordStore() const { return m_passwords.get(); }
    RecentFileList& recentFiles() { return m_recentFiles; }
    QLabel* statusPane() const { return m_statusPane; }
    int currentTool() const { return m_currentTool; }
    void setCurrentTool(int command) { m_currentTool = command; }

    // The layout's life (layout_lifecycle.cpp). AcquireLayout takes the busy guard and closes
    // the open layout, asking to save it; false (guard released) when busy or the user kept it.
    // `caller` is a modal dialog that opens a layout itself (the start-up wizard).
    bool AcquireLayout(QWidget* caller = nullptr);
    // Both expect the guard held and release it on every path. A damaged picture is told of
    // once per load, and not at all when it is in `warnedPictures` (told of just before).
    void OpenLayoutFile(const QString& path);
    void OpenLayoutText(const QString& xml, const QStringList& warnedPictures = {});
    // Finishes every successful new, open and revert; releases the guard.
    void OnLayoutOpened();
    // Closes the open layout's windows and, with userClose, the layout itself after the save
    // prompt; false when the user cancelled.
    bool CloseLayout(bool userClose);
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    // Each true when the layout was saved.
    bool SaveLayout();
    bool SaveLayoutAs();
    void OnFileRevert();
    // A text handed over by a later start: tag 0 only; "*" and layout XML, or a path.
    bool OnCopyData(int tag, const QString& text);
    // The command line's text, as a hand-over.
    void OpenCommandLineText(const QString& text);
    // Loads a picture file into a morph side; false (message shown) when it failed.
    bool LoadPictureFile(int morph, int side, const QString& path);
    void BrowsePicture(int morph, int side);
    LayoutBusyGuard& layoutBusy() { return m_layoutBusy; }
    // File drops: whether a drag may link here, and the drop (the first local file opens once
    // the drop has returned).
    bool CanAcceptDrop(const QMimeData* data) const;
    void HandleDrop(const QMimeData* data);
    // Runs a command through the command bars' router (nothing before they exist).
    bool SendCommand(int id);

    // Docking panes and windows (frame_windows.cpp).
    void ShowTimeline();
    void ShowPreview();
    // The shown preview viewer; with create, shows the preview when there is none.
    PreviewViewer* GetPreviewViewer(bool create);
    bool ClosePane(int paneId);
    QDockWidget* pane(int paneId) const;
    void ShowHelpPane(int command);
    void ShowStepsPane(const QString& text, const QString& caption, const QString& longCaption);
    ChildFrame* FindPictureFrame(int morph, int side, int key, bool followLink);
    ChildFrame* OpenPictureFrame(int morph, int side, int key, bool followLink);
    void ShowPictureFrame(int morph, int side, int key);
    void OpenMorphPictures(int morph);
    void ArrangePictureFrames();
    // Closes the undocked timeline or preview window, keeping its place for the next time.
    void CloseUndockedWindow(int paneId);
    // Window > Windows...: the list of open windows.
    void OnWindowManager();
    // The Window menu's entries: one per open window, the active one checked; each activates
    // its window. The entries belong to `owner`.
    QList<QAction*> WindowListEntries(QObject* owner);
    void OnViewTabs(int mode);
    void SetRedraw(bool enabled);
    bool RedrawEnabled() const { return m_redrawEnabled; }
    void RedrawAll();
    void RefreshTabs();
    PictureWorkspace* workspace() const { return m_workspace; }
    ChildFrame* undockedTimeline() const { return m_undockedTimeline; }
    ChildFrame* undockedPreview() const { return m_undockedPreview; }
    // The command targets before the frame's own: the active picture view, then the timeline
    // and the preview windows that are shown.
    std::vector<CommandTarget*> CommandRoute();
    // Lines naming the picture windows, their tab groups and where the panes sit (start check).
    QStringList DescribeWindows() const;

    // Timers and playback (frame_timers.cpp).
    void SetHighlightTicker(HighlightTicker* ticker) { m_highlight = ticker; }
    void StartStartupTimer();
    // Play forward (1) or backward (-1) from the preview's frame; Stop ends it.
    void StartPlayback(int state);
    void StopPlayback();
    bool IsPlaying() const;
    const PlaybackStateMachine& playback() const { return m_playback; }
    // One period of the preview timer (public so tests can step it).
    void OnPlayTimer();
    // Alt+arrow stepping of the preview; true when the key was used.
    bool HandlePreviewKey(int key, Qt::KeyboardModifiers modifiers);
    // What the start-up timer runs, in order (tests replace the dialogs).
    struct StartupHooks {
        std::function<void()> emailSignup;
    };
    StartupHooks& startupHooks() { return m_startupHooks; }
    void RunStartupAction();

    // Render commands (frame_render.cpp). RenderOutput renders to a file: with toTempFile the
    // given type and codec into a new file of the temporary render folder whose path goes to
    // outPath, without after-render actions; otherwise whatever the user settles (type and codec
    // are then ignored). 1 rendered; 0 cancelled (silently) or failed (the error shown).
    int RenderOutput(bool toTempFile, int outputType, const std::string& codec,
                     QString* outPath = nullptr);
    void OnFileRender();
    void OnFileRenderFrame();
    // The render a layout asks for once opened; it runs only after the user agreed.
    void RunAutomaticRender();
    // After a successful user render. The layout's close-after-render acts only with closeAllowed.
    void AfterRender(bool closeAllowed);
    // Stand-ins for the render steps (tests); each empty one does the real thing.
    struct RenderHooks {
        RenderTargetSource* source = nullptr;  // null: the open layout's output settings
        CodecChooser chooseCodec;
        TargetRenderer renderLayout;  // whole-layout renders, temporary movies included
        TargetRenderer renderFrame;   // single frames and temporary stills
        std::function<void(const QString& file)> openFile;
    };
    RenderHooks& renderHooks() { return m_renderHooks; }
    // The hook's codec chooser, else the codec dialog.
    CodecChooser RenderCodecChooser();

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
    // File drops (layout_lifecycle.cpp): the first local file opens once the drop returned.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDefaultMenus();
    void RebuildRecentMenu();
    // Every change of the recent list: the menu follows it, and the settings file soon after.
    void OnRecentFilesChanged();
    // Puts the settings into the store when they differ from what was last put there.
    void PutChangedSettings();
    void ReportSettingsRefused(const QString& folder, const QString& reason);
    void StartHighlightTimer();
    void ShowEngineError(int code);
    // Shows what an open or a revert answered; on a failure lets the layout go and answers false.
    bool AcceptLoadResult(int result);

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<PasswordStore> m_passwords;
    AppSettings m_settings;
    // What the store last got, to write only when something changed.
    AppSettings m_storedSettings;
    QStringList m_storedRecentFiles;
    SettingsKeeper* m_settingsKeeper = nullptr;
    AppFolders m_folders;
    RecentFileList m_recentFiles;
    QLabel* m_statusPane = nullptr;
    QMenu* m_recentMenu = nullptr;
    int m_currentTool = ID_TOOLS_PAN;
    bool m_settingsWritten = false;

    // Layout life and the windows it arranges.
    void ShowLoadFailure(const QString& path, int result, const std::string& reason);
    void ShowInputMovieBar(bool show);
    void CloseLayoutPanes();
    LayoutBusyGuard m_layoutBusy;

    void SetUpWorkspace();
    // The active window changed: the title names it and the commands' states follow it.
    void OnActiveFrameChanged();
    void UpdateFrameTitle();
    // Without tabs: the two pictures of a morph share the area, left and right.
    void SplitSideBySide(ChildFrame* first, ChildFrame* second);
    // The split of pictures opened before the frame was shown follows the area's first sizes.
    void TakePendingSplit(QObject* watched, QEvent* event);
    QPointer<ChildFrame> m_pendingSplit[2];
    void CloseHelpPanes();
    // A pane's place (docked side and size, or floating window) is kept when the pane closes and
    // given back whenever it is made again, in this run or the next.
    void SavePaneState(int paneId);
    bool RestorePaneState(int paneId);
    bool HasPaneState(int paneId) const;
    void NotePaneClosed(QObject* watched, QEvent* event);
    void FloatWaitingPanes(QObject* watched, QEvent* event);
    QList<int> m_floatWhenShown;
    void DestroyPictureFrames();
    QDockWidget* CreatePane(int paneId, const QString& title, Qt::DockWidgetArea area, int size);
    int PaneSlot(int paneId) const;
    PaneSizeKeeper* m_paneSizes = nullptr;
    void InstallCommandRoute();
    void StartHighlight();
    void StopHighlight();
    PictureWorkspace* m_workspace = nullptr;
    QPointer<QDockWidget> m_panes[6];
    QPointer<ChildFrame> m_undockedTimeline;
    QPointer<ChildFrame> m_undockedPreview;
    QString m_stepsText;
    bool m_redrawEnabled = true;
    HighlightTicker* m_highlight = nullptr;
    QTimer* m_playTimer = nullptr;
    PlaybackStateMachine m_playback;
    PlaybackClock m_playClock;
    QElapsedTimer m_playStarted;
    StartupHooks m_startupHooks;
    RenderHooks m_renderHooks;
    std::unique_ptr<CommandTarget> m_windowCommands;
};

// The running main frame, or null.
MainFrame* RunningMainFrame();
