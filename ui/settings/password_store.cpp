/*
 * Implements PasswordStore over the keychain library's jobs, with every entry under one service
 * name. Reading hands the answer to a callback when its job finishes, while writing blocks in a
 * local event loop for at most KeyringWaitMs. Without a session bus address, read answers an empty
 * password at once and available and write return false.
 */
#include "ui/settings/password_store.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

// A keyring that does not answer within this time counts as absent.
constexpr int KeyringWaitMs = 3000;

bool SessionBusPresent() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

class KeyringPasswordStore final : public PasswordStore {
public:
    explicit KeyringPasswordStore(const QString& service) : m_service(service) {}

    void read(const QString& key, std::function<void(const QString&)> done) override {
        // Here done is called before read returns, not later from a finished job.
        if (!SessionBusPresent()) {
            done(QString());
            return;
        }
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
            done(read->error() == QKeychain::NoError ? read->textData() : QString());
        });
        job->start();
    }

    bool available() override {
        if (!SessionBusPresent()) return false;
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (bus == nullptr) return false;
        // A secret service counts as present when it is already registered or can be started on
        // demand.
        const QStringList activatable = bus->activatableServiceNames().value();
        for (const char* name :
             {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"}) {
            const QString service = QString::fromLatin1(name);
            if (bus->isServiceRegistered(service).value() || activatable.contains(service))
                return true;
        }
        return false;
    }

    bool write(const QString& key, const QString& password) override {
        if (!SessionBusPresent()) return false;
        QKeychain::Job* job = nullptr;
        // An empty password deletes the entry instead of storing an empty one.
        if (password.isEmpty()) {
            auto* remove = new QKeychain::DeletePasswordJob(m_service);
            remove->setKey(key);
            job = remove;
        } else {
            auto* write = new QKeychain::WritePasswordJob(m_service);
            write->setKey(key);
            write->setTextData(password);
            job = write;
        }
        job->setAutoDelete(true);
        QEventLoop loop;
        bool finished = false;
        bool ok = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
            finished = true;
            // A missing entry counts as success, so deleting a password that was never stored
            // succeeds.
            ok = done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
            loop.quit();
        });
        QTimer::singleShot(KeyringWaitMs, &loop, &QEventLoop::quit);
        job->start();
        // Skipping exec when the job already finished during start() keeps the call from waiting
        // out the whole timeout.
        if (!finished) loop.exec();
        // On timeout, finished stays false and the write reports failure even if the job completes
        // later.
        return finished && ok;
    }

private:
    QString m_service;
};

}  // namespace

std::unique_ptr<PasswordStore> MakeKeyringPasswordStore(const QString& service) {
    return std::make_unique<KeyringPasswordStore>(service);
}
