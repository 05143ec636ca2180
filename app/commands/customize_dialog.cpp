/*
 * Builds the customisation dialog over the registry's layout and shortcut table, and writes every
 * change to the registry at once rather than on close. The toolbar checkboxes are wired straight
 * to each bar's visibility. On the commands page, choosing a category refills the command list,
 * and choosing a command refills its key list. Assign, remove and reset each rebuild the whole
 * shortcut table, pass it to setShortcuts and refill the keys. Category rows index m_categoryKeys,
 * with one extra row past its end for all commands.
 */
#include "app/commands/customize_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/commands/command_bars.h"
#include "ui/commands/command_texts.h"
#include "ui/services/ui_services.h"

namespace {

QString PlainCaption(const CommandRegistry& registry, int id) {
    QString text = registry.caption(id);
    // An empty caption falls back to the layout command's name.
    return text.isEmpty() ? registry.layout().command(id)->name : text;
}

}  // namespace

CustomizeDialog::CustomizeDialog(CommandRegistry& registry, CommandBars& bars, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_bars(bars) {
    setObjectName(QStringLiteral("CustomizeDialog"));
    setWindowTitle(CommandText(QStringLiteral("DLGCUSTOMIZE_TITLE")));
    auto* tabs = new QTabWidget(this);

    // Toolbars page.
    auto* toolbarPage = new QWidget(tabs);
    auto* toolbarLayout = new QVBoxLayout(toolbarPage);
    toolbarLayout->addWidget(new QLabel(CommandText(QStringLiteral("DLGCUSTOMIZE_SHOWTOOLBARS"))));
    for (QToolBar* bar : bars.toolBars()) {
        auto* box = new QCheckBox(bar->windowTitle(), toolbarPage);
        box->setObjectName(bar->objectName());
        // Checking visibility against the parent reports the bar's own setting even while the
        // owning window is hidden.
        box->setChecked(bar->isVisibleTo(bar->parentWidget()));
        connect(box, &QCheckBox::toggled, bar, &QToolBar::setVisible);
        toolbarLayout->addWidget(box);
    }
    toolbarLayout->addStretch(1);
    tabs->addTab(toolbarPage, CommandText(QStringLiteral("DLGCUSTOMIZE_TOOLBARS")));

    // Commands page.
    // The categories of the menus in menu-bar order, then the others (the context menus).
    QStringList used;
    // This first pass collects each non-empty category once, in the order in which the commands
    // first use it.
    for (const LayoutCommand& c : registry.layout().commands)
        if (!c.category.isEmpty() && !used.contains(c.category)) used << c.category;
    // Menu-bar categories come first, as CAT_ plus each menu name in the layout's menu order, but
    // only where some command uses them.
    for (const QString& menu : registry.layout().menus)
        if (used.contains(QStringLiteral("CAT_") + menu))
            m_categoryKeys << QStringLiteral("CAT_") + menu;
    // Categories that match no menu, such as the context-menu ones, follow in first-use order.
    for (const QString& key : used)
        if (!m_categoryKeys.contains(key)) m_categoryKeys << key;
    auto* commandPage = new QWidget(tabs);
    auto* grid = new QGridLayout(commandPage);
    m_categories = new QListWidget(commandPage);
    m_categories->addItems(categories());
    m_commands = new QListWidget(commandPage);
    m_keys = new QListWidget(commandPage);
    m_newKey = new QKeySequenceEdit(commandPage);
    m_assign = new QPushButton(CommandText(QStringLiteral("DLGCUSTOMIZE_ASSIGN")), commandPage);
    m_remove = new QPushButton(CommandText(QStringLiteral("DLGCUSTOMIZE_REMOVE")), commandPage);
    auto* reset = new QPushButton(CommandText(QStringLiteral("DLGCUSTOMIZE_RESET")), commandPage);
    grid->addWidget(new QLabel(CommandText(QStringLiteral("DLGCUSTOMIZE_CATEGORIES"))), 0, 0);
    grid->addWidget(new QLabel(CommandText(QStringLiteral("DLGCUSTOMIZE_COMMANDLIST"))), 0, 1);
    grid->addWidget(m_categories, 1, 0, 5, 1);
    grid->addWidget(m_commands, 1, 1, 5, 1);
    grid->addWidget(new QLabel(CommandText(QStringLiteral("DLGCUSTOMIZE_KEYS"))), 0, 2);
    grid->addWidget(m_keys, 1, 2);
    grid->addWidget(new QLabel(CommandText(QStringLiteral("DLGCUSTOMIZE_NEWKEY"))), 2, 2);
    grid->addWidget(m_newKey, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_assign);
    buttons->addWidget(m_remove);
    buttons->addWidget(reset);
    grid->addLayout(buttons, 4, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    m_commands->setIconSize(QSize(16, 16));
    m_commands->setMinimumWidth(200);
    tabs->addTab(commandPage, CommandText(QStringLiteral("DLGCUSTOMIZE_COMMANDS")));

    connect(m_categories, &QListWidget::currentRowChanged, this, &CustomizeDialog::fillCommands);
    connect(m_commands, &QListWidget::currentRowChanged, this, &CustomizeDialog::fillKeys);
    connect(m_assign, &QPushButton::clicked, this, [this] { assignKeys(m_newKey->keySequence()); });
    connect(m_remove, &QPushButton::clicked, this, &CustomizeDialog::removeSelectedKeys);
    connect(reset, &QPushButton::clicked, this, &CustomizeDialog::resetKeys);

    auto* close = new QDialogButtonBox(this);
    close->addButton(CommandText(QStringLiteral("DLGCUSTOMIZE_CLOSE")),
                     QDialogButtonBox::AcceptRole);
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(close);
    // Selecting row 0 after the connections are made fires fillCommands and, through it, fillKeys,
    // so the page opens already filled.
    m_categories->setCurrentRow(0);
    resize(640, 420);
}

QStringList CustomizeDialog::categories() const {
    QStringList names;
    for (const QString& key : m_categoryKeys) names << CommandText(key);
    names << CommandText(QStringLiteral("DLGCUSTOMIZE_ALLCOMMANDS"));
    return names;
}

QList<int> CustomizeDialog::commandsOf(int categoryRow) const {
    QList<int> ids;
    // The row one past the last category key is the all-commands entry that categories() appends,
    // and a row of -1 matches nothing.
    const bool all = categoryRow == m_categoryKeys.size();
    for (const LayoutCommand& c : m_registry.layout().commands) {
        // Commands without a caption are never listed, in any category.
        if (c.caption.isEmpty()) continue;
        if (all || (categoryRow >= 0 && categoryRow < m_categoryKeys.size() &&
                    c.category == m_categoryKeys[categoryRow]))
            ids << c.id;
    }
    return ids;
}

void CustomizeDialog::fillCommands() {
    m_commands->clear();
    for (int id : commandsOf(m_categories->currentRow())) {
        auto* item =
            new QListWidgetItem(m_registry.action(id)->icon(), PlainCaption(m_registry, id));
        item->setData(Qt::UserRole, id);
        m_commands->addItem(item);
    }
    m_commands->setCurrentRow(0);
}

int CustomizeDialog::selectedCommand() const {
    QListWidgetItem* item = m_commands->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void CustomizeDialog::fillKeys() {
    m_keys->clear();
    const int id = selectedCommand();
    for (const ShortcutBinding& b : m_registry.shortcuts())
        if (b.command == id) m_keys->addItem(b.keys.toString(QKeySequence::NativeText));
    m_assign->setEnabled(id != 0);
    // Remove is offered only while the command has at least one key.
    m_remove->setEnabled(m_keys->count() > 0);
}

void CustomizeDialog::selectCommand(int categoryRow, int id) {
    m_categories->setCurrentRow(categoryRow);
    for (int row = 0; row < m_commands->count(); ++row)
        if (m_commands->item(row)->data(Qt::UserRole).toInt() == id) m_commands->setCurrentRow(row);
}

void CustomizeDialog::assignKeys(const QKeySequence& keys) {
    const int id = selectedCommand();
    if (id == 0 || keys.isEmpty()) return;
    // A key belongs to one command: taking it from another command needs the user's yes.
    for (const ShortcutBinding& b : m_registry.shortcuts()) {
        // A binding of the same keys to this same command needs no question.
        if (b.keys != keys || b.command == id) continue;
        const QString question = CommandText(QStringLiteral("DLGCUSTOMIZE_KEYTAKEN1")) +
                                 keys.toString(QKeySequence::NativeText) +
                                 CommandText(QStringLiteral("DLGCUSTOMIZE_KEYTAKEN2")) +
                                 PlainCaption(m_registry, b.command) +
                                 CommandText(QStringLiteral("DLGCUSTOMIZE_KEYTAKEN3")) +
                                 PlainCaption(m_registry, id) +
                                 CommandText(QStringLiteral("DLGCUSTOMIZE_KEYTAKEN4"));
        if (ShowMessage(this, question, MessageKind::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return;
        // One question is enough: a no returns with the table untouched, and a yes ends the search
        // because every binding of these keys is dropped below.
        break;
    }
    std::vector<ShortcutBinding> table;
    for (const ShortcutBinding& b : m_registry.shortcuts())
        if (b.keys != keys) table.push_back(b);
    table.push_back({id, keys});
    m_registry.setShortcuts(std::move(table));
    m_newKey->clear();
    fillKeys();
}

void CustomizeDialog::removeSelectedKeys() {
    const int id = selectedCommand();
    const int row = m_keys->currentRow() < 0 ? 0 : m_keys->currentRow();
    std::vector<ShortcutBinding> table;
    int index = 0;
    for (const ShortcutBinding& b : m_registry.shortcuts()) {
        // The index counts only this command's bindings. For bindings A:x, B:y, A:z and row 1, A:x
        // and B:y are kept and A:z is dropped.
        if (b.command == id && index++ == row) continue;
        table.push_back(b);
    }
    m_registry.setShortcuts(std::move(table));
    fillKeys();
}

void CustomizeDialog::resetKeys() {
    // Reset replaces the whole table with the layout's defaults, which drops the custom keys of
    // every command, not only the selected one.
    m_registry.setShortcuts(DefaultShortcuts(m_registry.layout()));
    fillKeys();
}
