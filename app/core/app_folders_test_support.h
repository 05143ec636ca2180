#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

// Points HOME and the XDG folders at a fresh account for the test's lifetime: no documents and
// no pictures folder until the test makes them.
class FreshAccount {
public:
    FreshAccount() {
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR"})
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
        qunsetenv("XDG_PICTURES_DIR");
    }
    ~FreshAccount() {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    FreshAccount(const FreshAccount&) = delete;
    FreshAccount& operator=(const FreshAccount&) = delete;

    QString home() const { return QDir(m_home.path()).absolutePath() + QLatin1Char('/'); }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_home;
    std::vector<Saved> m_saved;
};
