#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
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

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Lock and socket live in `folder` (the user's runtime folder when empty), named after
    // `name`.
    explicit SingleInstance(const QString& name, const QString& folder = QString(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (a lock left by a killed instance is taken over) and listens; false when
    // another instance holds the lock.
    bool TryBecomeFirst();

    // Later instance: hands the text to the first one, retrying the connection for up to
    // `retryMs`; true once the first instance acknowledged it.
    bool HandOver(const QString& text, int retryMs = 3000) const;

    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A text a later start handed over, delivered queued after it was acknowledged.
    void textReceived(const QString& text);

private:
    void AcceptConnection();
    void ReadFrom(QLocalSocket* socket);

    QString m_lockPath;
    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// Whether the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(const QLocalSocket& socket);
