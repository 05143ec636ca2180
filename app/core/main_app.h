#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class MainFrame;
class EngineCallbackBridge;
class EndSignals;
class HandOverQueue;
class HighlightTicker;
class SingleInstance;
enum class InstanceRole;

// The program's start and end on the UI thread: engine start, callbacks, single instance, the
// main frame, the language, the command line; and the shutdown in the reverse order.
class MainApp : public QObject {
    Q_OBJECT

public:
    // How long a render cancelled by the session's end is waited for: the session gives a few
    // seconds before SIGKILL.
    static constexpr std::chrono::milliseconds RenderEndLimit{2000};

    // The folder for the single-instance lock and socket (tests); empty: the runtime folder.
    explicit MainApp(const QString& instanceFolder = QString());
    ~MainApp() override;

    // false: end the program at once (a later start that handed over its command line, or the
    // main frame could not be made). A later start whose running copy does not answer, and a
    // start that could not make its lock anywhere, run as well and say so once the window is up.
    bool initInstance(const std::optional<QByteArray>& commandLine);
    // Shuts the engine down after detaching the callbacks; answers `code`.
    int exitInstance(int code);

    MainFrame* frame() const { return m_frame.get(); }
    HighlightTicker* highlight() const { return m_highlight; }

    // Loads the language file (the built-in texts when the path is empty or cannot be loaded).
    // Answers what the user is told of a file that could not be loaded (which file, why, and
    // that the built-in texts show instead); empty when there is nothing to tell.
    static QString loadLanguage(const QString& languageFile);

private:
    // What a start in this role tells the user; empty for the first copy.
    QString instanceNotice(InstanceRole role) const;
    // A layout handed over to this copy is kept for the next copy until its open has ended, or
    // word of it is left where it cannot be kept (layouts_not_kept.h).
    void keepHandedOver(const QByteArray& text);
    void forgetHandedOver(const QByteArray& text);
    // A later start offers a text: kept as one handed over where it names a layout to open.
    void keepOffered(const QByteArray& text);
    // A later start offered a layout and said no Go: it is kept no longer, unless it waits here.
    void withdrawHandedOver(const QByteArray& text);
    // SIGTERM or SIGHUP: a render under way is cancelled as Cancel does, and the later starts
    // this copy told Ready are heard out, their layouts kept for the next copy as any other; once
    // the render has removed its hidden files, or RenderEndLimit after the signal, the program
    // ends as the signal ends it.
    void endBySignal(int signal);

    QString m_instanceFolder;
    std::unique_ptr<EngineCallbackBridge> m_bridge;
    std::unique_ptr<EndSignals> m_endSignals;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<HandOverQueue> m_handOvers;
    std::unique_ptr<MainFrame> m_frame;
    HighlightTicker* m_highlight = nullptr;
    bool m_engineStarted = false;
};
