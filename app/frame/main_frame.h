#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/core/app_folders.h"
#include "app/core/hand_over_queue.h"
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
class QDialog;
class QDockWidget;
class QLabel;
class QMimeData;
class QTimer;
class QSettings;
class SettingsWriter;

// The program's main window. It keeps the settings (read when it is created, written when they
// change and when it closes), the folders and the recent-layout list, and it is the engine
// callbacks' host and where layouts that later starts handed over open.
class MainFrame : public QMainWindow, public BridgeHost, public HandOverServer {
    Q_OBJECT

public:
    // `settings` is the program's settings store (company and application names); `passwords`
    // the keyring, or null to keep no passwords.
    MainFrame(std::unique_ptr<QSettings> settings, std::unique_ptr<PasswordStore> passwords,
              QWidget* parent = nullptr);
    ~MainFrame() override;

    // Builds the menus and toolbars. The command bars are built by their own module; until it
    // has hooked in through setCommandBarBuilder, a plain File and Help menu stand in.
    void buildCommandBars();
    using CommandBarBuilder = std::function<void(MainFrame&)>;
    static void setCommandBarBuilder(CommandBarBuilder builder);

    // The settings members; dialogs and wizards read and change them directly, and whoever
    // changed one calls settingsChanged().
    AppSettings& settings() { return m_settings; }
    // A setting, the frame's arrangement or a pane's place changed: the settings file is
    // written a moment later.
    void settingsChanged();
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

    // The layout's life (layout_lifecycle.cpp). acquireLayout takes the busy guard and closes
    // the open layout, asking to save it; false (guard released) when busy or the user kept it.
    // `caller` is a modal dialog that opens a layout itself (the start-up wizard); `opening`
    // names the layout that is to take the open one's place, when it came from elsewhere (a
    // later start), so that the question says which.
    bool acquireLayout(QWidget* caller = nullptr, const QString& opening = QString());
    // Both expect the guard held and release it on every path. A damaged picture is told of
    // once per load, and not at all when it is in `warnedPictures` (told of just before). A path
    // as the system's bytes opens whatever its encoding; one from a window is text.
    void openLayoutFile(const QByteArray& path);
    void openLayoutFile(const QString& path);
    void openLayoutText(const QString& xml, const QStringList& warnedPictures = {});
    // Finishes every successful new, open and revert; releases the guard.
    void onLayoutOpened();
    // Closes the open layout's windows and, with userClose, the layout itself after the save
    // prompt (naming `opening` when given); false when the user cancelled. Nothing handed over
    // opens while a user's close is under way.
    bool closeLayout(bool userClose, const QString& opening = QString());
    void onFileNew();
    void onFileOpen();
    void onFileSave();
    // Each true when the layout was saved. Save As offers `proposed`, else the layout's file.
    bool saveLayout();
    bool saveLayoutAs(const QString& proposed = QString());
    void onFileRevert();
    // A text handed over by a later start: tag 0 only; "*" and layout XML, or a path.
    bool onCopyData(int tag, const QByteArray& text);
    // The command line's text, as a hand-over.
    void openCommandLineText(const QByteArray& text);

    // The gate the layouts that later starts hand over pass (hand_over_gate.cpp).
    // Why the command line's or a hand-over's text is not opened; empty when it may be.
    static QString handOverRefusal(const QByteArray& text);
    // The layouts later starts hand over wait in `queue` and open here once this frame is free
    // (handOverWait); the program's close gives way to them.
    void setHandOverQueue(HandOverQueue* queue);
    // The start-up wizard only offers ways to begin a layout: one handed over takes its place.
    void setDialogClosedByHandOver(QDialog* dialog);
    bool hasWaitingHandOvers() const { return m_handOvers != nullptr && m_handOvers->hasWaiting(); }
    // HandOverServer. The gate is shut while a render runs or a close follows one, while a
    // dialog, a question or a popup menu is open, and while a layout is being opened or closed
    // (from Exit's question until Exit has been cancelled or has closed the layout).
    HandOverWait handOverWait() override;
    QString openMenuName() override;
    bool openHandedOver(const QByteArray& text) override;
    void bringToFront() override;
    void showHandOverWait(const QString& text) override;
    // Loads a picture file into a morph side; false (message shown) when it failed.
    bool loadPictureFile(int morph, int side, const QByteArray& file);
    LayoutBusyGuard& layoutBusy() { return m_layoutBusy; }
    // File drops: whether a drag may link here, and the drop (the first local file opens once
    // the drop has returned).
    bool canAcceptDrop(const QMimeData* data) const;
    void handleDrop(const QMimeData* data);
    // Runs a command through the command bars' router (nothing before they exist).
    bool sendCommand(int id);

    // Docking panes and windows (frame_windows.cpp).
    void showTimeline();
    void showPreview();
    // After beginner mode changed: the timeline goes with beginner mode on and comes back (when
    // View Timeline is ticked) with it off; the tabs can be closed only with it off.
    void followBeginnerMode();
    // The shown preview viewer; with create, shows the preview when there is none.
    PreviewViewer* previewViewer(bool create);
    bool closePane(int paneId);
    QDockWidget* pane(int paneId) const;
    void showHelpPane(int command);
    void showStepsPane(const QString& text, const QString& caption, const QString& longCaption);
    ChildFrame* findPictureFrame(int morph, int side, int key, bool followLink);
    ChildFrame* openChildFrame(int morph, int side, int key, bool followLink);
    void showPictureFrame(int morph, int side, int key);
    void openMorphPictures(int morph);
    void arrangePictureFrames();
    // Closes the undocked timeline or preview window, keeping its place for the next time.
    void closeUndockedWindow(int paneId);
    // Window > Windows...: the list of open windows.
    void onWindowManager();
    // The Window menu's entries: one per open window, the active one checked; each activates
    // its window. The entries belong to `owner`.
    QList<QAction*> windowListEntries(QObject* owner);
    void onViewTabs(int mode);
    void setRedraw(bool enabled);
    bool redrawEnabled() const { return m_redrawEnabled; }
    void redrawAll();
    void refreshTabs();
    PictureWorkspace* workspace() const { return m_workspace; }
    ChildFrame* undockedTimeline() const { return m_undockedTimeline; }
    ChildFrame* undockedPreview() const { return m_undockedPreview; }
    // The command targets before the frame's own: the active picture view, then the timeline
    // and the preview windows that are shown.
    std::vector<CommandTarget*> commandRoute();
    // Lines naming the picture windows, their tab groups and where the panes sit (start check).
    QStringList describeWindows() const;

    // Timers and playback (frame_timers.cpp).
    void setHighlightTicker(HighlightTicker* ticker) { m_highlight = ticker; }
    void startStartupTimer();
    // Play forward (1) or backward (-1) from the preview's frame; Stop ends it.
    void startPlayback(int state);
    void stopPlayback();
    bool isPlaying() const;
    const PlaybackStateMachine& playback() const { return m_playback; }
    // One period of the preview timer (public so tests can step it).
    void onPlayTimer();
    // Alt+arrow stepping of the preview; true when the key was used.
    bool handlePreviewKey(int key, Qt::KeyboardModifiers modifiers);
    // What the start-up timer runs, in order (tests replace the dialogs).
    struct StartupHooks {
        std::function<void()> emailSignup;
    };
    StartupHooks& startupHooks() { return m_startupHooks; }
    void runStartupAction();

    // Render commands (frame_render.cpp). renderOutput renders to a file: with toTempFile the
    // given type and codec into a new file of the temporary render folder whose path goes to
    // outPath, without after-render actions; otherwise whatever the user settles (type and codec
    // are then ignored). 1 rendered; 0 cancelled (silently) or failed (the error shown).
    int renderOutput(bool toTempFile, int outputType, const std::string& codec,
                     QString* outPath = nullptr);
    void onFileRender();
    void onFileRenderFrame();
    // The render a layout asks for once opened; it runs only after the user agreed.
    void runAutomaticRender();
    // After a successful user render. The layout's close-after-render acts only with closeAllowed.
    void afterRender(bool closeAllowed);
    // The close a layout asks for after its render, once the render command has returned.
    void closeAfterRender();
    // Stand-ins for the render steps (tests); each empty one does the real thing.
    struct RenderHooks {
        RenderTargetSource* source = nullptr;  // null: the open layout's output settings
        CodecChooser chooseCodec;
        TargetRenderer renderLayout;  // whole-layout renders, temporary movies included
        TargetRenderer renderFrame;   // single frames and temporary stills
        std::function<void(const QByteArray& file)> openFile;
    };
    RenderHooks& renderHooks() { return m_renderHooks; }
    // The hook's codec chooser, else the codec dialog.
    CodecChooser renderCodecChooser();

    void showAboutDialog();
    void openRecentLayout(int index);
    void clearRecentLayouts();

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
    // The settings are being put into the store, a moment after a change and at close: the
    // command bars put their arrangement there too.
    void puttingSettings();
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
    void buildDefaultMenus();
    void rebuildRecentMenu();
    // Every change of the recent list: the menu follows it, and the settings file soon after.
    void onRecentFilesChanged();
    // Puts the settings into the store when they differ from what was last put there.
    void putChangedSettings();
    void reportSettingsRefused(const QString& folder, const QString& reason);
    void startHighlightTimer();
    void showEngineError(int code);
    // Shows what an open or a revert answered; on a failure lets the layout go and answers false.
    bool acceptLoadResult(int result);

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<PasswordStore> m_passwords;
    AppSettings m_settings;
    // What the store last got, to write only when something changed.
    AppSettings m_storedSettings;
    QList<QByteArray> m_storedRecentFiles;
    SettingsWriter* m_settingsWriter = nullptr;
    AppFolders m_folders;
    RecentFileList m_recentFiles;
    QLabel* m_statusPane = nullptr;
    QMenu* m_recentMenu = nullptr;
    int m_currentTool = ID_TOOLS_PAN;
    bool m_settingsWritten = false;

    // Layout life and the windows it arranges.
    void showLoadFailure(const QByteArray& path, int result, const std::string& reason);
    void showInputMovieBar(bool show);
    void closeLayoutPanes();
    LayoutBusyGuard m_layoutBusy;
    HandOverQueue* m_handOvers = nullptr;
    QPointer<QWidget> m_closedByHandOver;
    // A render asked the program to close after it; the close is on its way.
    bool m_closeAfterRender = false;
    // The layout just opened asks to be rendered, and its question is still to come.
    bool m_automaticRenderDue = false;
    // A close the user asked for (Exit, Close) is under way, its question included.
    int m_closing = 0;

    void setUpWorkspace();
    // The active window changed: the title names it and the commands' states follow it.
    void onActiveFrameChanged();
    void updateFrameTitle();
    // Without tabs: the two pictures of a morph share the area, left and right.
    void splitSideBySide(ChildFrame* first, ChildFrame* second);
    // The split of pictures opened before the frame was shown follows the area's first sizes.
    void takePendingSplit(QObject* watched, QEvent* event);
    QPointer<ChildFrame> m_pendingSplit[2];
    // A pane's place (docked side and size, or floating window) is kept when the pane closes and
    // given back whenever it is made again, in this run or the next.
    void savePaneState(int paneId);
    // Puts the place of every open pane into the store (panes still waiting to float keep the
    // place they had).
    void putPanePlaces();
    // The frame, one of its panes or one of its toolbars moved, changed size, showed or hid.
    void noteArrangementChanged(QObject* watched, QEvent* event);
    bool restorePaneState(int paneId);
    bool hasPaneState(int paneId) const;
    void notePaneClosed(QObject* watched, QEvent* event);
    void floatWaitingPanes(QObject* watched, QEvent* event);
    QList<int> m_floatWhenShown;
    void destroyPictureFrames();
    QDockWidget* createPane(int paneId, const QString& title, Qt::DockWidgetArea area, int size);
    // Puts the help panes docked where the preview is after it, in one tab group, the preview
    // and them sharing the room evenly.
    void placeHelpPanesAfter(QDockWidget* preview);
    // While a help pane is docked at a side, that side's column runs the whole height and the
    // bottom panes (the timeline) only under the pictures: in a small window the steps and the
    // preview beside them each keep room to be read. Otherwise the bottom runs the whole width.
    void fitCornersToHelpPanes();
    int paneSlot(int paneId) const;
    PaneSizeKeeper* m_paneSizes = nullptr;
    void installCommandRoute();
    void startHighlight();
    void stopHighlight();
    PictureWorkspace* m_workspace = nullptr;
    QPointer<QDockWidget> m_panes[6];
    QPointer<ChildFrame> m_undockedTimeline;
    QPointer<ChildFrame> m_undockedPreview;
    QString m_stepsText;
    // The help pane whose tab was last brought to the front.
    int m_frontHelpPane = 0;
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
