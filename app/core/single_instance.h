#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// A second start hands its command line to the running instance over a local socket in the
// user's runtime folder. One frame: the magic "TVL1", tag 0 and the length (both 32-bit little
// endian), then the UTF-8 text; the first instance answers one byte once it took the frame.

constexpr int HandOverHeaderBytes = 12;
constexpr qint64 MaxHandOverBytes = 4 << 20;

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
    // Lock and socket live in the first of `folders` that can hold them, named after `name`.
    // Without folders: the user's runtime folder, then a private folder of the user's in the
    // temporary folder, so that a full or read-only runtime folder does not stop the program.
    explicit SingleInstance(const QString& name, const QStringList& folders = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (a lock left by a killed instance is taken over) and listens, in the first
    // folder that can hold both. Only a lock that a live copy holds makes this a later start: a
    // folder where the lock or the socket cannot be made is passed over.
    InstanceRole tryBecomeFirst();

    // Later instance: hands the text to the first one, retrying the connection for up to
    // `retryMs`; true once the first instance acknowledged it.
    bool handOver(const QString& text, int retryMs = 3000) const;

    // The process that holds the lock, 0 when unknown.
    qint64 lockOwner() const;
    // One line per folder passed over: the folder and the system's reason.
    const QStringList& refusals() const { return m_refusals; }
    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A text a later start handed over, delivered queued after it was acknowledged.
    void textReceived(const QString& text);

private:
    // Empty when the folder now holds this start's lock and socket, or another copy's lock
    // (m_role says which); else why the folder cannot hold them.
    QString tryFolder(const QString& folder);
    void useFolder(const QString& folder);
    void acceptConnection();
    void readFrom(QLocalSocket* socket);

    QString m_name;
    QStringList m_folders;
    QStringList m_refusals;
    InstanceRole m_role = InstanceRole::Alone;
    QString m_lockPath;
    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// Whether the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(const QLocalSocket& socket);
