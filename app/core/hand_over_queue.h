#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class SingleInstance;

// What keeps a handed-over layout from opening at once.
enum class HandOverWait {
    None,    // it may open now
    Render,  // a render runs, or the program is about to close after one
    Dialog,  // a dialog or a question is open
    Menu,    // a popup menu is open: what the user picks there is meant for the open layout
    Busy,    // a layout is being opened or closed
};

// The names of handed-over texts as the user knows them: each file's name, or "untitled" for a
// layout handed over as text; joined by commas.
QString HandedOverNames(const QList<QByteArray>& texts);

// Where handed-over layouts open: the main frame.
class HandOverServer {
public:
    // What keeps a handed-over layout from opening now: the one gate every open from the queue
    // passes. May first close a dialog that only offers ways to begin a layout (the start-up
    // wizard): a handed-over one takes its place.
    virtual HandOverWait handOverWait() = 0;
    // The open menu that keeps a layout waiting (HandOverWait::Menu), by its title as the user
    // reads it; empty when it has none.
    virtual QString openMenuName() = 0;
    // Opens the text (a path as the system's bytes, or "*" and layout XML), or says why not.
    // false: the user kept the open layout (Cancel at its "save changes?"), and the layout was
    // not opened; where the user can open it later, it is kept (the recent list).
    virtual bool openHandedOver(const QByteArray& text) = 0;
    // A later start was made: the window comes to the front.
    virtual void bringToFront() = 0;
    // Shows where the user looks what waits and why; an empty text when nothing waits.
    virtual void showHandOverWait(const QString& text) = 0;

protected:
    ~HandOverServer() = default;
};

// The layouts later starts handed over to this copy, from the moment it listens until each has
// opened: the one place that keeps a later start's "taken" true at every moment of the copy's
// life. A text waits here while the copy is still starting (a prompt of its own layout's open),
// while the server's gate is shut (a dialog, a question, a menu, a render, a close); it opens
// once the gate is open, in the order the texts came; a quit gives way to it (mayQuit). Each text
// is announced as it arrives and again once its open has ended (textArrived, textServed), for
// whoever keeps it where the next copy finds it should this one end first, however it ends. The
// same text handed over again while it waits or is being opened opens once. A layout the user
// declined to open (Cancel at the question before it) stays named in the status bar until a layout
// opens or another is handed over.
class HandOverQueue : public QObject {
    Q_OBJECT

public:
    explicit HandOverQueue(SingleInstance* instance = nullptr, QObject* parent = nullptr);

    // Whether a text handed over names a layout to open: the empty text only brings the window
    // to the front, and one of another kind is refused.
    static bool opens(const QByteArray& text);
    // A text a later start handed over (connected to SingleInstance::textReceived): kept, and
    // acted on later, never inside the caller's signal. The empty text only brings the window to
    // the front.
    void add(const QByteArray& text);
    // From now on the waiting texts open as soon as the server is free.
    void serveWith(HandOverServer* server);
    // Whether a handed-over text waits or is being opened.
    bool hasWaiting() const { return !m_waiting.isEmpty() || m_opening.has_value(); }
    const QList<QByteArray>& waiting() const { return m_waiting; }
    // Whether the text waits or is being opened.
    bool holds(const QByteArray& text) const {
        return m_waiting.contains(text) || m_opening == text;
    }
    // A layout opened in the server (by the user or from here): those the user declined before
    // are no longer named.
    void layoutOpened();

    // The program is about to quit. false: a handed-over layout waits or is being opened, which
    // this copy told its start it would open; the quit gives way, and it opens. true: nothing
    // waits, and this copy no longer listens; it still holds its lock until quit(). Senders
    // this copy already told Ready are heard out first.
    bool mayQuit();
    // After mayQuit() agreed, once what the next copy reads (the settings, the recent list) is
    // written: gives the lock back, so that later starts become the first copy themselves.
    void quit();
    // The copy is being ended (a signal) and opens nothing more: it stops listening and hears out
    // the senders it told Ready, whose texts arrive as any other.
    void hearOutAsTheCopyEnds();

signals:
    // A text that was not waiting or being opened arrived: it waits from now on.
    void textArrived(const QByteArray& text);
    // The open of a text that arrived has ended: it opened, or the user kept the open layout.
    void textServed(const QByteArray& text);

private:
    void serve();
    void serveSoon();
    void showWait(HandOverWait wait);
    // The text's open ended without it: the user kept the open layout.
    void noteDeclined(const QByteArray& text);

    SingleInstance* m_instance;
    HandOverServer* m_server = nullptr;
    QList<QByteArray> m_waiting;
    // Looks again, a moment later, whether the server is free: no event says when every dialog
    // has closed.
    QTimer m_retry;
    // The text being opened, while its open runs (a question in it runs events).
    std::optional<QByteArray> m_opening;
    // Those the user declined since a layout last opened or was handed over.
    QList<QByteArray> m_declined;
};
