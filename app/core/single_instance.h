#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLocalSocket;
struct PrivateFolder;

// A second start hands its command line to the running instance over a local socket in one of
// the user's private folders. The sender writes one frame: the magic "TVL3", tag 0 and the
// length (both 32-bit little endian), then the text as the system's bytes (a path need not be
// UTF-8). The receiver answers Ready (one byte) once it holds the whole frame; the sender, still
// within its limit, answers Go (one byte) and is done. The receiver acts only after Go: a sender
// that gave up (the receiver was stopped or busy past the limit) has opened the layout itself,
// closes without Go, and the frame is dropped.

constexpr int HandOverHeaderBytes = 12;
constexpr qint64 MaxHandOverBytes = 4 << 20;
// How long a later start waits for the running copy before it opens its layout itself.
constexpr int HandOverLimitMs = 3000;
// How many numbered stand-ins a start tries when another user took the temporary folder's name.
constexpr int NumberedPrivateFolders = 9;

QByteArray EncodeHandOver(const QByteArray& text);

enum class HandOverStatus { Complete, NeedMore, Invalid };
// Reads one whole frame from what arrived so far. Invalid: a wrong magic or tag, a length over
// the cap, bytes beyond the frame, or a NUL byte in the text.
HandOverStatus DecodeHandOver(const QByteArray& bytes, QByteArray* text);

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

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Lock and socket live in the folders of `folders` that are the user's own and can hold
    // them, named after `name`. Without folders: the user's runtime folder, then a private
    // folder of the user's in the temporary folder (or a numbered stand-in where another user
    // took its name), so that a full or read-only runtime folder does not stop the program.
    explicit SingleInstance(const QString& name, const QStringList& folders = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock in every folder that is the user's own and can hold it, then listens in
    // each; a running copy's lock in any of them makes this a later start. A folder that is
    // another user's, or where the lock or the socket cannot be made, is passed over.
    InstanceRole tryBecomeFirst();

    // Later instance: checks that the running copy is this user's, then hands it the text,
    // retrying the connection, within `limitMs`.
    HandOverResult handOver(const QByteArray& text, int limitMs = HandOverLimitMs) const;

    // The process that holds the lock, 0 when unknown.
    qint64 lockOwner() const;
    // One line per folder passed over: the folder and the reason.
    const QStringList& refusals() const { return m_refusals; }
    // The folders passed over because another user made them: someone may be waiting there for
    // what this user's starts hand over, which the user should hear of even when a stand-in
    // serves.
    const QStringList& othersFolders() const { return m_othersFolders; }
    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A text a later start handed over, delivered queued once the sender confirmed it.
    void textReceived(const QByteArray& text);

private:
    struct Folder;
    struct Reception;
    void giveBack();
    void refuse(const PrivateFolder& folder);
    void refuse(const QString& folder, const QString& reason);
    void useFolder(const QString& folder);
    bool listen(Folder& folder, QString* reason);
    void acceptConnections(Folder& folder);
    // The lock's or the socket's name in a folder.
    QByteArray fileName(const char* suffix) const;
    void receive(QLocalSocket* socket, Reception& reception);

    QString m_name;
    // Each entry names one folder: a name, or a name and the stand-ins tried in its place.
    std::vector<QStringList> m_folders;
    QStringList m_refusals;
    QStringList m_othersFolders;
    QString m_lockPath;
    QString m_serverPath;
    // Every folder where this copy holds the lock and listens: a later start finds it in the
    // first folder where it looks.
    std::vector<std::unique_ptr<Folder>> m_held;
    // The folder whose lock a running copy holds (a later start).
    std::unique_ptr<Folder> m_later;
};
