#pragma once

#include <QSet>
#include <QString>
#include <ostream>
#include <vector>

#include "ui/commands/command_target.h"

// A route target for the command tests: handles the commands it is given, records what ran,
// and answers updates from a table.
class FakeCommandTarget : public CommandTarget {
public:
    QSet<int> handled;
    QSet<int> checked;
    QSet<int> disabled;
    std::vector<std::pair<int, CommandArgs>> ran;

    bool onCommand(int id, const CommandArgs& args) override {
        if (!handled.contains(id)) return false;
        ran.emplace_back(id, args);
        return true;
    }
    bool onUpdateCommand(CommandUpdate& update) override {
        if (!handled.contains(update.id)) return false;
        update.enabled = !disabled.contains(update.id);
        if (checked.contains(update.id)) update.checked = true;
        return true;
    }
    std::vector<int> ranIds() const {
        std::vector<int> ids;
        for (const auto& r : ran) ids.push_back(r.first);
        return ids;
    }
};

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
