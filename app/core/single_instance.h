#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// A second start hands its command line to the running instance over a local socket in the
// user's runtime folder. The sender writes one frame: the magic "TVL2", tag 0 and the length
// (both 32-bit little endian), then the UTF-8 text. The receiver answers Ready (one byte) once it
// holds the whole frame; the sender, still within its limit, answers Go (one byte) and is done.
// The receiver acts only after Go: a sender that gave up (the receiver was stopped or busy past
// the limit) has opened the layout itself, closes without Go, and the frame is dropped.

constexpr int HandOverHeaderBytes = 12;
constexpr qint64 MaxHandOverBytes = 4 << 20;
// How long a later start waits for the running copy before it opens its layout itself.
constexpr int HandOverLimitMs = 3000;

QByteArray EncodeHandOver(const QString& text);

enum class HandOverStatus { Complete, NeedMore, Invalid };
// Reads one whole frame from what arrived so far. Invalid: a wrong magic or tag, a length over
// the cap, bytes beyond the frame, or text that is not UTF-8.
HandOverStatus DecodeHandOver(const QByteArray& bytes, QString* text);

// How a start stands to the other copies of the program.
enum class InstanceRole {
    First,  // holds the lock and listens for later starts
    Later,  // another copy holds the lock: this start hands over to it
    Alone,  // no folder could hold the lock: runs without the hand-over (refusals() says why)
};

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Lock and socket live in the folders of `folders` that can hold them, named after `name`.
    // Without folders: the user's runtime folder, then a private folder of the user's in the
    // temporary folder, so that a full or read-only runtime folder does not stop the program.
    explicit SingleInstance(const QString& name, const QStringList& folders = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // A live copy's lock in any of the folders makes this a later start. Otherwise takes the
    // lock (a lock left by a killed instance is taken over) and listens in every folder that can
    // hold both; a folder where the lock or the socket cannot be made is passed over.
    InstanceRole tryBecomeFirst();

    // Later instance: hands the text to the first one, retrying the connection, within
    // `limitMs`; true once the first instance took it and will act on it.
    bool handOver(const QString& text, int limitMs = HandOverLimitMs) const;

    // The process that holds the lock, 0 when unknown.
    qint64 lockOwner() const;
    // One line per folder passed over: the folder and the system's reason.
    const QStringList& refusals() const { return m_refusals; }
    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A text a later start handed over, delivered queued once the sender confirmed it.
    void textReceived(const QString& text);

private:
    enum class FolderLock { Taken, HeldByOther, Refused };
    struct Reception;
    // Takes the folder's lock and listens there, finds another copy's live lock, or says in
    // `reason` why the folder cannot hold them.
    FolderLock tryFolder(const QString& folder, QString* reason);
    bool heldByOther(const QString& folder) const;
    void giveBack();
    void useFolder(const QString& folder);
    void acceptConnection(QLocalServer* server);
    void receive(QLocalSocket* socket, Reception& reception);

    QString m_name;
    QStringList m_folders;
    QStringList m_refusals;
    InstanceRole m_role = InstanceRole::Alone;
    QString m_lockPath;
    QString m_serverPath;
    // One lock and one server in each folder that holds them: a later start finds this copy in
    // the first folder where it looks.
    std::vector<std::unique_ptr<QLockFile>> m_locks;
    std::vector<QLocalServer*> m_servers;
};

// Whether the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(const QLocalSocket& socket);
