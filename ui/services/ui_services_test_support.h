#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "ui/services/ui_services.h"

// Message boxes that answer from a script and remember what they showed.
struct ScriptedMessageBoxes : MessageBoxes {
    std::deque<MessageAnswer> answers;
    QStringList shown;
    std::vector<MessageKind> kinds;
    MessageAnswer show(QWidget*, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        shown << text;
        kinds.push_back(kind);
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

// File dialogs that answer from a script (an empty text is a cancel).
struct ScriptedFileDialogs : FileDialogs {
    std::deque<QString> answers;
    int opened = 0;
    // The folder or file each open or save dialog was given to start from.
    QStringList starts;
    QString next() {
        ++opened;
        if (answers.empty()) return QString();
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString openFile(QWidget*, const QString&, const QString& folder, const QString&) override {
        starts << folder;
        return next();
    }
    FileDialogChoice saveFile(QWidget*, const QString&, const QString& path,
                              const QString&) override {
        starts << path;
        FileDialogChoice choice;
        choice.path = next();
        if (!choice.path.isEmpty()) choice.filterIndex = 1;
        return choice;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return next(); }
};
