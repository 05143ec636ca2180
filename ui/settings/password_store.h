#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

// Where upload passwords are kept: the system keyring, never the settings file. With no
// keyring service running, passwords are not kept at all.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // Calls `done` with the password, or an empty text when none is kept or the keyring fails.
    virtual void read(const QString& key, std::function<void(const QString&)> done) = 0;
    // Stores the password (an empty one removes the entry); waits briefly for the keyring and
    // answers whether it took it.
    virtual bool write(const QString& key, const QString& password) = 0;
    // Whether passwords are kept between runs (a keyring service is there to keep them).
    virtual bool available() { return true; }
};

// The system keyring through QtKeychain, under the given service name.
std::unique_ptr<PasswordStore> MakeKeyringPasswordStore(const QString& service);

// Keeps passwords in memory only (tests, and no keyring).
class MemoryPasswordStore : public PasswordStore {
public:
    std::map<QString, QString> entries;
    void read(const QString& key, std::function<void(const QString&)> done) override {
        const auto found = entries.find(key);
        done(found != entries.end() ? found->second : QString());
    }
    bool write(const QString& key, const QString& password) override {
        if (password.isEmpty()) {
            entries.erase(key);
        } else {
            entries[key] = password;
        }
        return true;
    }
};
