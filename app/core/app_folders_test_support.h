#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/support/scoped_environment.h"

// Points HOME and the XDG folders at a fresh account for the test's lifetime: no documents and
// no pictures folder until the test makes them.
class FreshAccount {
public:
    FreshAccount() {
        set("HOME", m_home.path());
        set("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")));
        set("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")));
        m_variables.push_back(
            std::make_unique<ScopedEnvironmentVariable>("XDG_DOCUMENTS_DIR", std::nullopt));
        m_variables.push_back(
            std::make_unique<ScopedEnvironmentVariable>("XDG_PICTURES_DIR", std::nullopt));
    }

    QString home() const { return QDir(m_home.path()).absolutePath() + QLatin1Char('/'); }

private:
    void set(const char* name, const QString& path) {
        m_variables.push_back(std::make_unique<ScopedEnvironmentVariable>(
            name, QFile::encodeName(path).toStdString()));
    }

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_variables;
};
