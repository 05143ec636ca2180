#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/core/private_folder.h"

class QLocalSocket;
class QTimer;

// How long a later start waits for the running copy before it opens its layout itself, when
// that copy does not run (stopped, traced, or ended).
constexpr int HandOverLimitMs = 3000;
// How long a later start waits for a running copy that is busy: one still starting (building its
// window, opening its own layout) serves its connections only then. A copy that hangs for ever
// costs the start this long.
constexpr int HandOverBusyLimitMs = 30000;
// How long the running copy waits for a later start to finish its hand-over, counted from when
// it takes the connection: by then the frame waits in the socket, so only a start that stalls
// (is stopped) comes near it; the start gives up on a copy that does not run sooner.
constexpr int ConnectionTimeoutMs = 5000;
// How many hand-overs the running copy serves at once. The connections past these wait in the
// listen backlog, their starts waiting as for a busy copy, until a hand-over ends: a process
// that holds connections open (told Ready, never saying Go) takes no more descriptors than
// these, each for ConnectionTimeoutMs at most.
constexpr int HandOversAtOnce = 32;
// The descriptors the running copy keeps for a render and the window: it takes no connection
// while fewer than these are free.
constexpr int DescriptorsKeptBack = 64;
// How many numbered stand-ins a start tries when another user took the temporary folder's name.
constexpr int NumberedPrivateFolders = 9;

// How a start stands to the other copies of the program.
enum class InstanceRole {
    First,  // holds the lock and listens for later starts
    Later,  // another copy holds the lock: this start hands over to it
    Alone,  // no folder could hold the lock: runs without the hand-over (refusals() says why)
};

enum class HandOverResult {
    Taken,     // the running copy took the text and will act on it
    NoAnswer,  // it did not take it within the limit, or is not this user's
    Gone,      // no copy holds the lock any more: this start may be the first after all
};

// One running copy per user, and the hand-over of a later start's command line to it (the
// frame: hand_over_frame.h). Which copy runs is settled by a lock in the user's private folders,
// beside which it listens (single_instance.cpp); the running copy serves later starts on that
// socket (hand_over_serving.cpp), and a later start hands over there (hand_over_sending.cpp).
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Lock and socket live in the folders of `folders` that are the user's own and can hold
    // them, named after `name`. Without folders, in order: the runtime folder (Qt's choice, or
    // where Qt passed over each folder it tried, those, judged but not made); then
    // "<name>-<uid>" in the temporary folder, its numbered stand-ins, and last "<name>" in the
    // user's state folder (StateFolder), which no other user can take (where the user has no such
    // folder, the folders passed over are named with the rest). So a full or read-only
    // runtime folder, or another user's folders in the temporary folder, do not stop the program.
    explicit SingleInstance(const QString& name, const QStringList& folders = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock in every folder that is the user's own and can hold it, then listens in
    // each; a running copy's lock in any of them makes this a later start, and so does a socket
    // of the user's that answers (a cleaner removed the running copy's lock file): no start
    // removes a socket that answers. A folder that is another user's, or where the lock or the
    // socket cannot be made, is passed over.
    InstanceRole tryBecomeFirst();

    // The first copy is about to quit: it stops listening, so that later starts wait for its
    // lock, and takes what senders that were already told Ready hand over (textReceived, before
    // this returns); the others are closed and look again. The lock stays held.
    void stopListening();
    // The quit gave way (a layout was handed over meanwhile): listens again.
    void listenAgain();
    // Gives every lock back: later starts become the first copy themselves.
    void release();

    // Later instance: checks that the running copy is this user's, then hands it the text,
    // retrying the connection, within `limitMs`. Past it, a copy that holds the connection
    // unserved (it is busy starting, or serving other starts), or whose backlog is full, is
    // waited for while its process runs, up to `busyLimitMs`.
    HandOverResult handOver(const QByteArray& text, int limitMs = HandOverLimitMs,
                            int busyLimitMs = HandOverBusyLimitMs) const;

    // The process that holds the lock, 0 when unknown.
    qint64 lockOwner() const;
    // One line per folder passed over: the folder and the reason, in the words of the language
    // loaded when this is asked.
    QStringList refusals() const;
    // The folders passed over because another user made them: someone may be waiting there for
    // what this user's starts hand over, which the user should hear of even when a stand-in
    // serves.
    QStringList othersFolders() const;
    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }
    // Whether a sender told Ready with the text may still say Go: what the next copy finds kept
    // must hold it until then.
    bool awaitsGo(const QByteArray& text) const { return m_offered.contains(text); }

signals:
    // A text a later start is handing over, before this copy tells it Ready: once the sender says
    // Go it ends counting on this copy, which may be killed before it reads that Go. Whoever
    // receives it keeps it where the next copy finds it, inside the signal.
    void textOffered(const QByteArray& text);
    // A text offered whose sender said no Go: it opens the layout itself, or it ended.
    void textWithdrawn(const QByteArray& text);
    // A text a later start handed over, delivered as soon as the sender confirmed it (Go): the
    // sender has ended counting on this copy. Whoever receives it keeps it and acts on it later,
    // never inside the signal.
    void textReceived(const QByteArray& text);

private:
    struct Folder;
    struct Reception;

    // The lock, the folders and the sockets listened on (single_instance.cpp).
    // The names of one folder: a name, or a name and the names tried in its place.
    struct FolderNames {
        QStringList names;
        bool makeMissing = true;
        // Names not tried, as other users can change the way to them: the user hears of them
        // where none of the names serves.
        QStringList openWays = {};
    };
    static std::vector<FolderNames> defaultFolders(const QString& name);
    static std::vector<FolderNames> oneNameEach(const QStringList& folders);
    enum class SocketAnswer { None, Mine, OtherUsers };
    void giveBack();
    void refuse(PrivateFolder folder);
    void refuse(const QString& folder, int error, bool otherUsers = false);
    void useFolder(const QString& folder);
    // Who answers on the socket in the folder, if anyone; `pid` is the process that does.
    SocketAnswer socketAnswer(const Folder& folder, qint64* pid = nullptr) const;
    // The lock's or the socket's name in a folder.
    QByteArray fileName(const char* suffix) const;
    // 0, or the system's reason the folder cannot listen.
    int listen(Folder& folder);

    // Serving later starts (hand_over_serving.cpp).
    void acceptConnections(Folder& folder);
    // Whether this copy may take one more connection now: it serves fewer than HandOversAtOnce
    // and keeps DescriptorsKeptBack free.
    bool hasRoomForAHandOver() const;
    // Connections wait in the system until a hand-over ends or a moment has passed.
    void pauseAccepting();
    void resumeAccepting();
    void receive(QLocalSocket* socket, Reception& reception);
    // The hand-over on `socket` ends, done or not: its time is up, or this copy quits. What a
    // sender told Ready sent before this is taken; after it, the sender's Go is refused.
    void hearOut(QLocalSocket* socket, Reception& reception);
    // Ends every hand-over under way at once.
    void dropHandOvers();
    // The hand-over ends without Go: what it offered is withdrawn, once.
    void withdraw(Reception& reception);

    QString m_name;
    std::vector<FolderNames> m_folders;
    // The folders passed over, with their reasons kept as codes until they are shown.
    std::vector<PrivateFolder> m_refused;
    // The hand-overs under way, until each is done or closed.
    std::vector<std::shared_ptr<Reception>> m_receptions;
    // The texts of the senders told Ready that have neither said Go nor withdrawn, once each.
    QList<QByteArray> m_offered;
    QTimer* m_acceptPause;
    QString m_lockPath;
    QString m_serverPath;
    // Every folder where this copy holds the lock and listens: a later start finds it in the
    // first folder where it looks.
    std::vector<std::unique_ptr<Folder>> m_held;
    // The folder whose lock a running copy holds (a later start).
    std::unique_ptr<Folder> m_later;
    // The running copy's process when it was found by its socket, 0 when by its lock.
    qint64 m_listenerPid = 0;
};
