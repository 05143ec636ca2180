#pragma once

// For the Qt tests: which mnemonics more than one text of a window or menu carries.

#include <QKeySequence>
#include <QMap>
#include <QStringList>

// One line per mnemonic that several texts share: "Alt+V: &View, Pre&view".
inline QStringList SharedMnemonics(const QStringList& texts) {
    QMap<QString, QStringList> owners;
    for (const QString& text : texts) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) owners[key.toString()] << text;
    }
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1) shared << it.key() + ": " + it->join(QStringLiteral(", "));
    return shared;
}
