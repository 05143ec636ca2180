/*
 * Builds three pages for the startup wizard: a start page of eight exclusive choices with two
 * check boxes, a page that loads one picture through the engine and shows it in a thumbnail, and
 * an ordered list page whose entries each own a loaded picture. Each page keeps a reference to its
 * WizardDialog and calls refreshPage when a choice, a loaded picture or the list's current row
 * changes, so the wizard can update itself. Pictures move from a load page to the list through
 * takeBitmap and append, and the list calls beforeFree before it releases a picture, so no view
 * keeps showing it.
 */
#include "dialogs/startup_wizard/startup_wizard_pages.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/wizard/wizard_dialog.h"
#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/services/wait_cursor.h"
#include "ui/text/picture_messages.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// Text keys in the same order as StartupChoice from Morph to Nothing; the constructor gives entry
// i the id StartupChoiceMorph + i, so reordering either list breaks the mapping.
const char* const kChoiceKeys[] = {
    "DLGSTARTUPWIZARD_START_MORPH",      "DLGSTARTUPWIZARD_START_MORPH3",
    "DLGSTARTUPWIZARD_START_WARP",       "DLGSTARTUPWIZARD_START_COMPOSITE",
    "DLGSTARTUPWIZARD_START_LOADLAYOUT", "DLGSTARTUPWIZARD_START_LOADSAMPLE",
    "DLGSTARTUPWIZARD_START_NEWLAYOUT",  "DLGSTARTUPWIZARD_START_NOTHING",
};

enum class ListIcon { Remove, Up, Down };

// Small images of our own for the list buttons: a cross and two arrows.
QIcon MakeListIcon(ListIcon kind) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a transparent 16 by 16 pixmap: the cross spans 4 to 12 on both axes; the up
    // triangle has its tip at (8,3) and its base along y 11 from x 2 to 14, and the down triangle
    // mirrors it with its tip at (8,13) and its base at y 5.
    if (kind == ListIcon::Remove) {
        painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0x50, 0xA0));
        const bool up = kind == ListIcon::Up;
        const QPointF points[] = {
            {8, up ? 3.0 : 13.0}, {14, up ? 11.0 : 5.0}, {2, up ? 11.0 : 5.0}};
        painter.drawPolygon(points, 3);
    }
    return QIcon(pixmap);
}

QToolButton* MakeListButton(QWidget* parent, ListIcon kind) {
    auto* button = new QToolButton(parent);
    // Auto-raised, so only the icon shows until the pointer is over the button; the caller sets
    // its size and places it in a layout.
    button->setAutoRaise(true);
    button->setIcon(MakeListIcon(kind));
    button->setIconSize(QSize(16, 16));
    return button;
}

}  // namespace

QString SeriesEntryName(const QString& path) {
    // lastIndexOf gives -1 when there is no '/', so mid(0) keeps the whole path; for "a/b\c.png"
    // the text is built from "b\c.png".
    return VisibleText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

StartupWizardStartPage::StartupWizardStartPage(WizardDialog& wizard) : m_wizard(wizard) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The group makes the eight radio buttons mutually exclusive and carries their ids 1141 to
    // 1148; every button click and box click calls refreshPage so the wizard reacts at once.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        auto* button = new QRadioButton(LookupText(kChoiceKeys[i]), this);
        button->setMinimumHeight(units.y(12));
        column->addWidget(button);
        group->addButton(button, StartupChoiceMorph + i);
        m_choices.push_back(button);
        connect(button, &QRadioButton::clicked, &wizard, &WizardDialog::refreshPage);
    }
    m_showWizard = new QCheckBox(LookupText("DLGSTARTUPWIZARD_START_SHOWWIZARD"), this);
    m_showWizard->setMinimumHeight(units.y(12));
    column->addWidget(m_showWizard);
    m_beginner = new QCheckBox(LookupText("DLGSTARTUPWIZARD_START_BEGINNERMODE"), this);
    m_beginner->setMinimumHeight(units.y(12));
    column->addWidget(m_beginner);
    auto* note = new QLabel(LookupText("DLGSTARTUPWIZARD_START_BEGINNERNOTE"), this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(note, 1);
    connect(m_showWizard, &QCheckBox::clicked, &wizard, &WizardDialog::refreshPage);
    connect(m_beginner, &QCheckBox::clicked, &wizard, &WizardDialog::refreshPage);
}

int StartupWizardStartPage::choice() const {
    // Scans the buttons in id order and returns the first checked id; the exclusive group allows
    // at most one, and 0 means nothing has been chosen yet.
    for (size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i]->isChecked()) return StartupChoiceMorph + static_cast<int>(i);
    }
    return 0;
}

QRadioButton* StartupWizardStartPage::choiceButton(int id) const {
    // Maps an id back to its index; ids outside 1141 to 1148 give nullptr, so callers passing
    // other values must check.
    const int index = id - StartupChoiceMorph;
    if (index < 0 || index >= static_cast<int>(m_choices.size())) return nullptr;
    return m_choices[static_cast<size_t>(index)];
}

void StartupWizardStartPage::applyBeginnerRule() {
    QRadioButton* series = choiceButton(StartupChoiceSeries);
    // Unticking beginner mode only re-enables series and leaves the selection alone.
    if (!m_beginner->isChecked()) {
        series->setEnabled(true);
        return;
    }
    const bool wasSelected = series->isChecked();
    series->setEnabled(false);
    // The selection moves only when series was the checked choice; otherwise disabling it is
    // enough.
    if (!wasSelected) return;
    QRadioButton* replacement = choiceButton(StartupChoiceNothing);
    // Searches from the choice just above series toward Morph; since series is 1142 this only
    // tests Morph (1141), and when Morph is disabled the selection falls to Nothing. Example:
    // ticking beginner while series is checked and Morph is enabled leaves Morph checked.
    for (int id = StartupChoiceSeries - 1; id >= StartupChoiceMorph; --id) {
        if (choiceButton(id)->isEnabled()) {
            replacement = choiceButton(id);
            break;
        }
    }
    replacement->setChecked(true);
}

StartupWizardLoadPicturePage::StartupWizardLoadPicturePage(WizardDialog& wizard,
                                                           const char* loadKey)
    : m_wizard(wizard), m_loadKey(loadKey) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardHalfPageWidth, WizardPageHeight));
    m_load = new QPushButton(LookupText(loadKey), this);
    // Not auto-default, so focusing the button does not make it the page's default button.
    m_load->setAutoDefault(false);
    m_load->setMinimumSize(units.size(80, 16));
    m_thumbnail = new PictureThumbnail(this);
    m_thumbnail->setMinimumHeight(units.y(120));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_load, 0, Qt::AlignHCenter);
    column->addWidget(m_thumbnail, 1);
    connect(m_load, &QPushButton::clicked, this, &StartupWizardLoadPicturePage::onLoadPicture);
}

StartupWizardLoadPicturePage::~StartupWizardLoadPicturePage() {
    // Clears the thumbnail first: m_bitmap is released when the members are destroyed, which
    // happens before QWidget deletes the child thumbnail, so the thumbnail must not still point at
    // it.
    m_thumbnail->showBitmap(nullptr);
}

void StartupWizardLoadPicturePage::onLoadPicture() {
    std::string filter;
    EngineApi& engine = TheEngine();
    // Asks the engine for the open dialog's filter text; if that query fails, no dialog is shown.
    if (!QueryEngineText([&engine](char* b, int* s) { return engine.GetPictureOpenFilter(b, s); },
                         &filter))
        return;
    FileDialogRequest request;
    // The same text as the button, without the '&' that marks its mnemonic.
    request.caption = LookupText(m_loadKey).remove(QLatin1Char('&'));
    request.filter = Utf8ToAnsi(filter.c_str());
    request.thumbnails = true;
    const FileDialogChoice chosen = TheFileDialogs().choose(this, request);
    // Nothing is loaded when no path comes back.
    if (chosen.path.isEmpty()) return;
    loadPicture(chosen.path);
}

bool StartupWizardLoadPicturePage::loadPicture(const QString& path) {
    FIBITMAP* loaded = nullptr;
    const char* message = nullptr;
    int width = 0, height = 0;
    int result = 0;
    {
        // The wait cursor lives only for the engine call, so it is gone before any message box
        // appears.
        WaitCursor wait;
        result = TheEngine().LoadPictureBitmap(QFile::encodeName(path).constData(), &message,
                                               &loaded, &width, &height);
    }
    // Either a nonzero result or a null bitmap counts as failure; the engine's message may be null
    // and is then passed as an empty string.
    if (result != 0 || loaded == nullptr) {
        ShowMessage(this,
                    PictureLoadFailureText(QFile::encodeName(path), result,
                                           Utf8ToAnsi(message != nullptr ? message : "")),
                    MessageKind::Error);
        return false;
    }
    // A picture that loaded only in part is kept, as Picture > Load Picture keeps it, and the
    // user is told which file is damaged and why.
    if (message != nullptr) {
        ShowMessage(this, DamagedPictureWarning(QFile::encodeName(path), Utf8ToAnsi(message)),
                    MessageKind::Warning);
        // Recorded so that a later load of the layout can skip warning about this file again.
        m_warnedFiles << path;
    }
    // The box shows the new picture before the old one is freed.
    LoadedPicture bitmap(loaded);
    m_thumbnail->showBitmap(bitmap.get());
    m_bitmap = std::move(bitmap);
    m_path = path;
    // Set on every successful load so the wizard can tell a fresh picture from one it has already
    // handled; clearNewPicture resets it.
    m_newPicture = true;
    // Called last, once the path, picture and flag are all set, so the wizard sees the complete
    // new state.
    m_wizard.refreshPage();
    return true;
}

LoadedPicture StartupWizardLoadPicturePage::takeBitmap() {
    // The caller takes ownership of the picture; m_path and the thumbnail are left as they are.
    return std::move(m_bitmap);
}

StartupWizardPictureListPage::StartupWizardPictureListPage(WizardDialog& wizard)
    : m_wizard(wizard) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardHalfPageWidth, WizardPageHeight));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(units.x(2));
    // The stretch pushes the three buttons to the right edge.
    buttons->addStretch();
    m_remove = MakeListButton(this, ListIcon::Remove);
    m_up = MakeListButton(this, ListIcon::Up);
    m_down = MakeListButton(this, ListIcon::Down);
    for (QToolButton* button : {m_remove, m_up, m_down}) {
        button->setMinimumSize(units.size(16, 15));
        buttons->addWidget(button);
    }
    m_list = new QListWidget(this);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setMinimumHeight(units.y(120));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(buttons);
    column->addWidget(m_list, 1);
    connect(m_remove, &QToolButton::clicked, this, &StartupWizardPictureListPage::onRemove);
    connect(m_up, &QToolButton::clicked, this, &StartupWizardPictureListPage::onMoveUp);
    connect(m_down, &QToolButton::clicked, this, &StartupWizardPictureListPage::onMoveDown);
    // A change of current row refreshes the wizard so it can react to the new selection.
    connect(m_list, &QListWidget::currentRowChanged, &wizard, &WizardDialog::refreshPage);
}

StartupWizardPictureListPage::~StartupWizardPictureListPage() = default;

void StartupWizardPictureListPage::append(const QString& path, LoadedPicture bitmap) {
    m_entries.push_back(Entry{path, std::move(bitmap)});
    m_list->addItem(SeriesEntryName(path));
    // Entries and list items stay in the same order, row for row; selecting the new last row emits
    // currentRowChanged, which refreshes the wizard.
    m_list->setCurrentRow(count() - 1);
}

int StartupWizardPictureListPage::selected() const {
    const int row = m_list->currentRow();
    // A row counts only when it is both current and actually selected, because a list can have a
    // current row with nothing selected; otherwise the result is -1.
    return row >= 0 && row < count() && m_list->item(row)->isSelected() ? row : -1;
}

std::vector<QString> StartupWizardPictureListPage::paths() const {
    std::vector<QString> out;
    for (const Entry& entry : m_entries) out.push_back(entry.path);
    return out;
}

void StartupWizardPictureListPage::onRemove() {
    const int row = selected();
    if (row < 0) return;
    // Moved out first so the picture stays alive through beforeFree and the list update; it is
    // freed when removed goes out of scope at the end, after refreshPage.
    Entry removed = std::move(m_entries[static_cast<size_t>(row)]);
    if (beforeFree) beforeFree(removed.bitmap.get());
    m_entries.erase(m_entries.begin() + row);
    {
        // Signals are blocked so that taking the item and resetting the row do not each refresh
        // the wizard; one refresh follows once the entries and the list agree.
        const QSignalBlocker block(m_list);
        delete m_list->takeItem(row);
        // Keeps the same row if another entry moved into it, else takes the new last row: removing
        // row 2 of 3 selects row 1, and removing the only entry sets row -1.
        m_list->setCurrentRow(row < count() ? row : count() - 1);
    }
    m_wizard.refreshPage();
}

void StartupWizardPictureListPage::onMoveUp() {
    const int row = selected();
    if (row > 0) swap(row, row - 1);
}

void StartupWizardPictureListPage::onMoveDown() {
    const int row = selected();
    if (row >= 0 && row + 1 < count()) swap(row, row + 1);
}

void StartupWizardPictureListPage::swap(int row, int other) {
    // Callers pass adjacent rows. Taking the item out and inserting it at other moves it past its
    // neighbour: swapping row 2 with 1 puts the old row 1 at 2, matching the std::swap of the
    // entries. With signals blocked, the move itself calls no refreshPage.
    std::swap(m_entries[static_cast<size_t>(row)], m_entries[static_cast<size_t>(other)]);
    const QSignalBlocker block(m_list);
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(other, item);
    m_list->setCurrentRow(other);
}
