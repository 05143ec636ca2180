#include "app/core/main_app.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/core/command_line.h"
#include "app/core/end_signals.h"
#include "app/core/file_association.h"
#include "app/core/hand_over_queue.h"
#include "app/core/highlight_ticker.h"
#include "app/core/layouts_not_kept.h"
#include "app/core/single_instance.h"
#include "app/core/waiting_layouts.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/help/frame_help_host.h"
#include "app/preview/preview_view.h"
#include "app/render/render_thread.h"
#include "app/timeline/timeline_view.h"
#include "app/views/picture_view.h"
#include "engine/core/engine_result.h"
#include "media/movie_callbacks.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/sharing_services.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

MainApp::MainApp(const QString& instanceFolder) : m_instanceFolder(instanceFolder) {}

MainApp::~MainApp() {
    if (m_engineStarted) exitInstance(0);
}

QString MainApp::loadLanguage(const QString& languageFile) {
    EngineApi& engine = TheEngine();
    if (languageFile.isEmpty()) {
        engine.LoadBuiltInLanguage();
        return QString();
    }
    const int result = engine.LoadLanguageFile(QFile::encodeName(languageFile).constData());
    if (result == EngineResult::Ok) return QString();
    // A language file that cannot be read must not leave the interface showing bare keys; the
    // user hears which file failed and why in the texts that are shown instead.
    engine.LoadBuiltInLanguage();
    return FileFailureText(result) + QStringLiteral("\n\n") + LookupText("ERR_LANGUAGE_BUILTIN");
}

bool MainApp::initInstance(const std::optional<QByteArray>& commandLine) {
    TheEngine().InitEngine();
    m_engineStarted = true;
    // The built-in names, before any language file: settings and folders never move with one.
    QApplication::setApplicationName(LookupText("APP_TITLE"));
    QApplication::setOrganizationName(LookupText("APP_COMPANY"));

    m_bridge = std::make_unique<EngineCallbackBridge>(nullptr);
    InstallEngineCallbacks(m_bridge.get());
    InstallHttpTransport(*m_bridge);
    TheEngine().SetMovieFileFilters(kMovieFileFilter);
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const QStringList instanceFolders =
        m_instanceFolder.isEmpty() ? QStringList() : QStringList{m_instanceFolder};
    m_instance = std::make_unique<SingleInstance>(QStringLiteral("tavrolin"), instanceFolders);
    // From the moment this copy listens, what later starts hand over is kept: the copy's own
    // start-up (a question while its layout opens) may run events long before the window is up.
    m_handOvers = std::make_unique<HandOverQueue>(m_instance.get());
    connect(m_instance.get(), &SingleInstance::textReceived, m_handOvers.get(),
            &HandOverQueue::add);
    // Kept on the disk from the moment each arrives until its open has ended, so that however
    // this copy ends, the next opens what it had not.
    connect(m_handOvers.get(), &HandOverQueue::textArrived, this, &MainApp::keepHandedOver);
    connect(m_handOvers.get(), &HandOverQueue::textServed, this, &MainApp::forgetHandedOver);
    // Already before the later start is told Ready: once it says Go it counts on this copy,
    // which may end before it reads that Go.
    connect(m_instance.get(), &SingleInstance::textOffered, this, &MainApp::keepOffered);
    connect(m_instance.get(), &SingleInstance::textWithdrawn, this, &MainApp::withdrawHandedOver);
    // Before this copy listens: a start it tells "taken" must not be lost to the session's end.
    m_endSignals = std::make_unique<EndSignals>();
    connect(m_endSignals.get(), &EndSignals::received, this, &MainApp::endBySignal);
    InstanceRole role = m_instance->tryBecomeFirst();
    if (role == InstanceRole::Later) {
        const QByteArray text =
            commandLine && IsAcceptableHandOverText(*commandLine) ? *commandLine : QByteArray();
        // The limits hold for all the tries together: a copy that is busy starting is waited for
        // past the first while it runs.
        QDeadlineTimer limit(HandOverLimitMs);
        QDeadlineTimer busyLimit(HandOverBusyLimitMs);
        HandOverResult result =
            m_instance->handOver(text, int(limit.remainingTime()), int(busyLimit.remainingTime()));
        // The copy that held the lock ended meanwhile: this start may be the first after all,
        // or hand over to a copy that started in between (another start that waited with this
        // one, past the limit), which is looked for as long as the first was.
        while (result == HandOverResult::Gone && role == InstanceRole::Later &&
               !busyLimit.hasExpired()) {
            role = m_instance->tryBecomeFirst();
            if (role != InstanceRole::Later) break;
            limit.setRemainingTime(std::min<qint64>(HandOverLimitMs, busyLimit.remainingTime()));
            result = m_instance->handOver(text, int(limit.remainingTime()),
                                          int(busyLimit.remainingTime()));
        }
        if (result == HandOverResult::Taken) return false;
        // The running copy may have ended just now; if not, it does not answer.
        if (role == InstanceRole::Later) role = m_instance->tryBecomeFirst();
    }
    // What the copy before this one was handed and could not open, as it was ended, opens
    // here, after this start's own layout. Only the start that became the running copy takes
    // it: a start beside a copy that does not answer leaves that copy's layouts to it.
    const bool first = role == InstanceRole::First;
    auto settings = std::make_unique<QSettings>(QApplication::organizationName(),
                                                QApplication::applicationName());
    const LayoutsNotKept notKept = first ? ReadLayoutsNotKept(*settings) : LayoutsNotKept();
    const QList<QByteArray> kept = first ? WaitingLayouts() : QList<QByteArray>();
    for (const QByteArray& text : kept) {
        // The user opens it again with this start: it opens from the command line, once.
        if (commandLine && text == *commandLine) continue;
        m_handOvers->add(text);
        // One the queue does not take opens nowhere: it is kept no longer.
        if (!m_handOvers->waiting().contains(text)) DropWaitingLayout(text);
    }

    LoadSharingSettings(*settings);
    PreviewPane::registerFactory();
    TimelinePane::registerFactory();
    PictureView::registerWithChildFrames([] {
        const MainFrame* frame = RunningMainFrame();
        return frame != nullptr ? frame->currentTool() : ID_TOOLS_PAN;
    });
    m_frame = std::make_unique<MainFrame>(
        std::move(settings), MakeKeyringPasswordStore(QApplication::applicationName()));
    m_bridge->setHost(m_frame.get());
    RegisterLayoutTypeWhenMissing();
    QStringList notices{loadLanguage(m_frame->settings().languageFile), instanceNotice(role)};
    if (!kept.isEmpty()) {
        QStringList names;
        for (const QByteArray& text : kept) names << LayoutShownWhole(text);
        notices << LookupText("HANDOVER_KEPT_FROM_LAST_COPY").arg(names.join('\n'));
    }
    notices << NotKeptNotice(notKept);
    notices.removeAll(QString());

    // The layout opens into the still hidden frame, before the command bars exist.
    if (commandLine) {
        if (const QString refusal = MainFrame::handOverRefusal(*commandLine); !refusal.isEmpty()) {
            notices << refusal;
        } else {
            m_frame->openCommandLineText(*commandLine);
        }
        // Its open has ended: it is kept no longer, unless another start handed it over since.
        if (kept.contains(*commandLine)) withdrawHandedOver(*commandLine);
    }

    CommandBarHost::install();
    InstallHelpPanes();
    m_frame->buildCommandBars();
    // Maximised as the normal start; the geometry also fills the screen where no window
    // manager honours the request.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    m_highlight = new HighlightTicker(this);
    // The highlight runs while a layout is open; the frame starts and stops it from now on.
    m_frame->setHighlightTicker(m_highlight);
    if (TheEngine().IsLayoutOpen()) m_highlight->start();
    if (notices.isEmpty()) {
        m_frame->startStartupTimer();
    } else {
        // Said once the window is up, before the start-up action, which would open over them.
        QTimer::singleShot(0, m_frame.get(), [this, notices, notKept] {
            for (const QString& notice : notices)
                ShowMessage(m_frame.get(), notice, MessageKind::Warning);
            // Said: no later start says it again.
            ForgetLayoutsNotKept(*m_frame->settingsStore(), notKept);
            m_frame->runStartupAction();
        });
    }
    // What was handed over meanwhile opens once the frame is free, after this copy's own layout.
    m_frame->setHandOverQueue(m_handOvers.get());
    return true;
}

QString MainApp::instanceNotice(InstanceRole role) const {
    switch (role) {
        case InstanceRole::First:
            if (m_instance->othersFolders().isEmpty()) return {};
            return LookupText("ERR_INSTANCE_OTHERUSER").arg(m_instance->othersFolders().join('\n'));
        case InstanceRole::Later:
            // The running copy keeps its lock and socket: this start runs beside it, and later
            // starts still go to it once it answers again.
            return LookupText("ERR_INSTANCE_NOANSWER").arg(m_instance->lockOwner());
        case InstanceRole::Alone:
            return LookupText("ERR_INSTANCE_NOLOCK").arg(m_instance->refusals().join('\n'));
    }
    return {};
}

void MainApp::keepHandedOver(const QByteArray& text) {
    if (const QString why = KeepWaitingLayout(text); !why.isEmpty()) {
        QSettings settings(QApplication::organizationName(), QApplication::applicationName());
        NoteLayoutNotKept(settings, text, why);
    }
}

void MainApp::forgetHandedOver(const QByteArray& text) {
    // Another start that handed over the same layout and was told Ready may still say Go and end,
    // counting on what is kept.
    if (m_instance && m_instance->awaitsGo(text)) return;
    QSettings settings(QApplication::organizationName(), QApplication::applicationName());
    ForgetLayoutNotKept(settings, text);
    if (const QString why = DropWaitingLayout(text); !why.isEmpty()) {
        std::fprintf(stderr,
                     "Tavrolin cannot take the layout it opened (%s) off those kept in %s for "
                     "the next start, which opens it again: %s\n",
                     qPrintable(HandedOverNames({text})), qPrintable(WaitingLayoutsFile()),
                     qPrintable(why));
    }
}

void MainApp::keepOffered(const QByteArray& text) {
    if (HandOverQueue::opens(text)) keepHandedOver(text);
}

void MainApp::withdrawHandedOver(const QByteArray& text) {
    // The same layout may wait here from another start.
    if (m_handOvers && m_handOvers->holds(text)) return;
    forgetHandedOver(text);
}

void MainApp::endBySignal(int signal) {
    const auto deadline = std::chrono::steady_clock::now() + RenderEndLimit;
    // The render stops as Cancel stops it, and removes its hidden files while the senders are
    // heard out.
    const bool rendering = CancelRunningRender();
    // What the senders it told Ready hand over is kept as it arrives.
    if (m_handOvers) m_handOvers->hearOutAsTheCopyEnds();
    // Past the limit the session's SIGKILL would come first: the hidden files stay, as a kill
    // leaves them.
    if (rendering) WaitForRenderToEnd(deadline);
    EndSignals::endAs(signal);
}

int MainApp::exitInstance(int code) {
    if (!m_engineStarted) return code;
    if (m_highlight != nullptr) m_highlight->stop();
    if (m_bridge) m_bridge->setHost(nullptr);
    m_frame.reset();
    m_handOvers.reset();
    m_instance.reset();
    m_endSignals.reset();
    DetachEngineCallbacks();
    TheEngine().ShutdownEngine();
    m_bridge.reset();
    m_engineStarted = false;
    return code;
}
