#pragma once

#include <QDialog>
#include <vector>

#include "ui/commands/command_registry.h"

class CommandBars;
class QKeySequenceEdit;
class QListWidget;
class QPushButton;

// The customisation dialog of the command bars: a page that shows and hides the toolbars, and a
// page that lists the commands by category (the layout's categories, then all commands) and
// gives the selected command its keyboard shortcuts.
class CustomizeDialog : public QDialog {
    Q_OBJECT

public:
    CustomizeDialog(CommandRegistry& registry, CommandBars& bars, QWidget* parent = nullptr);

    // The categories in the order of the layout, then the one with every command.
    QStringList categories() const;
    // The commands listed for a category row.
    QList<int> commandsOf(int categoryRow) const;

    // Page actions, also used by the tests.
    void selectCommand(int categoryRow, int id);
    void assignKeys(const QKeySequence& keys);
    void removeSelectedKeys();
    void resetKeys();

private:
    void fillCommands();
    void fillKeys();
    int selectedCommand() const;

    CommandRegistry& m_registry;
    CommandBars& m_bars;
    QStringList m_categoryKeys;
    QListWidget* m_categories = nullptr;
    QListWidget* m_commands = nullptr;
    QListWidget* m_keys = nullptr;
    QKeySequenceEdit* m_newKey = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_remove = nullptr;
};
