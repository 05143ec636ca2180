/*
 * Builds the customise-item dialog from a CustomizeItemValues. Each list is filled with the menu
 * command ids for the item kind, using their captions and icons, and the entry equal to the
 * current value is selected. Rows that do not apply are built but hidden, so every list and the
 * colour button exist for the accessors and for accept. After filling, the mixed entry is dropped
 * unless it is selected; for a morph's default an automatic entry goes as well, and the colour is
 * enabled only with the first scheme. accept copies each selected list's id and the colour back
 * into the values.
 */
#include "dialogs/item_dialogs/customize_item_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <vector>

#include "ui/commands/color_picker_button.h"
#include "ui/commands/command_icons.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_layout.h"
#include "ui/commands/command_texts.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"

namespace {

// Maps a list (0 scheme, 1 opacity, 2 style, anything else size) and an item kind to its command
// ids. Kind 0 gets the dot lists and any other kind the line lists; there are no line styles. The
// lists are function statics, so the returned references stay valid.
const std::vector<int>& Commands(int list, int kind) {
    static const std::vector<int> dotSchemes = {
        ID_EDIT_DOTSCHEME_SOLID,    ID_EDIT_DOTSCHEME_INVERSE,   ID_EDIT_DOTSCHEME_8COLORS,
        ID_EDIT_DOTSCHEME_64COLORS, ID_EDIT_DOTSCHEME_256COLORS, ID_EDIT_DOTSCHEME_BRIGHT,
        ID_EDIT_DOTSCHEME_DARK};
    static const std::vector<int> lineSchemes = {ID_EDIT_LINESCHEME_SOLID,
                                                 ID_EDIT_LINESCHEME_INVERSE};
    // The opacity, style and size lists each start with the mixed entry and then the automatic
    // one; the constructor removes entries by those positions.
    static const std::vector<int> dotOpacities = {
        ID_EDIT_DOTOPACITY_MIX, ID_EDIT_DOTOPACITY_AUTO, ID_EDIT_DOTOPACITY_255,
        ID_EDIT_DOTOPACITY_224, ID_EDIT_DOTOPACITY_192,  ID_EDIT_DOTOPACITY_160,
        ID_EDIT_DOTOPACITY_128, ID_EDIT_DOTOPACITY_96,   ID_EDIT_DOTOPACITY_64,
        ID_EDIT_DOTOPACITY_32,  ID_EDIT_DOTOPACITY_0};
    static const std::vector<int> lineOpacities = {
        ID_EDIT_LINEOPACITY_MIX, ID_EDIT_LINEOPACITY_AUTO, ID_EDIT_LINEOPACITY_255,
        ID_EDIT_LINEOPACITY_224, ID_EDIT_LINEOPACITY_192,  ID_EDIT_LINEOPACITY_160,
        ID_EDIT_LINEOPACITY_128, ID_EDIT_LINEOPACITY_96,   ID_EDIT_LINEOPACITY_64,
        ID_EDIT_LINEOPACITY_32,  ID_EDIT_LINEOPACITY_0};
    static const std::vector<int> dotStyles = {ID_EDIT_DOTSTYLE_MIX,
                                               ID_EDIT_DOTSTYLE_AUTO,
                                               ID_EDIT_DOTSTYLE_SQUARE,
                                               ID_EDIT_DOTSTYLE_CIRCLE,
                                               ID_EDIT_DOTSTYLE_DIAMOND,
                                               ID_EDIT_DOTSTYLE_HEART,
                                               ID_EDIT_DOTSTYLE_SQUAREOUTLINE,
                                               ID_EDIT_DOTSTYLE_CIRCLEOUTLINE,
                                               ID_EDIT_DOTSTYLE_DIAMONDOUTLINE,
                                               ID_EDIT_DOTSTYLE_HEARTOUTLINE,
                                               ID_EDIT_DOTSTYLE_DASHEDOUTLINE,
                                               ID_EDIT_DOTSTYLE_CROSS,
                                               ID_EDIT_DOTSTYLE_XLINES};
    static const std::vector<int> none;
    static const std::vector<int> dotSizes = {
        ID_EDIT_DOTSIZE_MIX, ID_EDIT_DOTSIZE_AUTO, ID_EDIT_DOTSIZE_9, ID_EDIT_DOTSIZE_7,
        ID_EDIT_DOTSIZE_5,   ID_EDIT_DOTSIZE_3,    ID_EDIT_DOTSIZE_1};
    static const std::vector<int> lineSizes = {
        ID_EDIT_LINESIZE_MIX, ID_EDIT_LINESIZE_AUTO, ID_EDIT_LINESIZE_5, ID_EDIT_LINESIZE_4,
        ID_EDIT_LINESIZE_3,   ID_EDIT_LINESIZE_2,    ID_EDIT_LINESIZE_1};
    const bool dots = kind == 0;
    switch (list) {
        case 0:
            return dots ? dotSchemes : lineSchemes;
        case 1:
            return dots ? dotOpacities : lineOpacities;
        case 2:
            return dots ? dotStyles : none;
        default:
            return dots ? dotSizes : lineSizes;
    }
}

// Adds one entry per command id, with the layout's caption and icon and the id as item data; a
// command missing from the layout shows its number instead.
void FillList(QComboBox* list, const std::vector<int>& commands, int value) {
    const CommandLayout& layout = BuiltinCommandLayout();
    for (int id : commands) {
        const LayoutCommand* command = layout.command(id);
        QString text = command ? CommandText(command->caption) : QString::number(id);
        // The menu's mnemonic marks mean nothing in a list.
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        list->addItem(CommandIcon(layout, id), text, id);
        if (id == value) list->setCurrentIndex(list->count() - 1);
    }
    // Adding the first item makes a combo box select it, so when no id matches, the selection is
    // cleared to -1 rather than left on the first entry. If an id appears twice, the last match is
    // the one selected.
    if (list->currentData().toInt() != value) list->setCurrentIndex(-1);
}

}  // namespace

CustomizeItemDialog::CustomizeItemDialog(const CustomizeItemValues& values, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName(QStringLiteral("CCustomizeItemDlg"));
    const int kind = values.kind;
    // The default captions tell kind 0, kind 1 and any other kind apart; the captions for selected
    // items only tell dots from everything else.
    const char* caption =
        values.isDefault ? (kind == 0   ? "DLGCUSTITEM_DOTDEFAULT"
                            : kind == 1 ? "DLGCUSTITEM_LINEDEFAULT"
                                        : "DLGCUSTITEM_TRIDEFAULT")
                         : (kind == 0 ? "DLGCUSTITEM_SELECTEDDOTS" : "DLGCUSTITEM_SELECTEDLINES");
    setWindowTitle(LookupText(caption));

    // Rows: scheme, colour, opacity, style, size; hidden rows close up.
    const bool rowShown[5] = {values.isDefault, true, true, kind == 0, true};
    const char* labels[5] = {"DLGCUSTITEM_SCHEME", "DLGCUSTITEM_COLOR", "DLGCUSTITEM_OPACITY",
                             "DLGCUSTITEM_STYLE", "DLGCUSTITEM_SIZE"};
    // Each row's list index, or -1 for the colour button.
    const int listOfRow[5] = {0, -1, 1, 2, 3};
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int row = 0; row < 5; ++row) {
        QWidget* control;
        const int list = listOfRow[row];
        if (list < 0) {
            m_color = new ColorPickerButton(this);
            m_color->setObjectName(QStringLiteral("ItemColor"));
            control = m_color;
        } else {
            m_lists[list] = new QComboBox(this);
            m_lists[list]->setIconSize(QSize(16, 16));
            FillList(m_lists[list], Commands(list, kind),
                     list == 0   ? values.scheme
                     : list == 1 ? values.opacity
                     : list == 2 ? values.style
                                 : values.size);
            control = m_lists[list];
        }
        auto* label = new QLabel(LookupText(labels[row]), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every control is built even for a hidden row, so m_lists and m_color are never null; a
        // hidden row is simply not added to the form.
        label->setBuddy(control);
        if (!rowShown[row]) {
            label->hide();
            control->hide();
            continue;
        }
        form->addRow(label, control);
    }
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(form);
    column->addWidget(buttons);
    // The size is known before the dialog shows: without the hidden rows it is shorter.
    column->activate();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_color->setColor(values.color);
    // The mixed entry is offered only while the items really differ.
    for (int list = 1; list < 4; ++list) {
        QComboBox* combo = m_lists[list];
        if (combo->count() > 0 && combo->currentIndex() != 0) combo->removeItem(0);
    }
    if (values.isDefault) {
        // A morph's default is never automatic: no automatic colour, opacity, style or size.
        m_color->setShowAutomatic(false);
        // With the mixed entry gone, index 0 is the automatic entry, and it is removed here.
        for (int list = 1; list < 4; ++list)
            if (m_lists[list]->count() > 0) m_lists[list]->removeItem(0);
        // The colour applies only with the first scheme, the solid one; the check runs now and on
        // every scheme change.
        auto schemeChanged = [this] { m_color->setEnabled(m_lists[0]->currentIndex() == 0); };
        schemeChanged();
        connect(m_lists[0], &QComboBox::currentIndexChanged, this, schemeChanged);
    } else {
        m_color->setShowAutomatic(true, LookupText("EDIT_ITEMCOLOR_AUTO"));
    }
}

void CustomizeItemDialog::accept() {
    // A list with no selection leaves its value as it came in. This covers a value that no entry
    // carried and an empty list, such as the style list for lines.
    auto read = [](const QComboBox* list, int* value) {
        if (list->currentIndex() >= 0) *value = list->currentData().toInt();
    };
    read(m_lists[0], &m_values.scheme);
    read(m_lists[1], &m_values.opacity);
    read(m_lists[2], &m_values.style);
    read(m_lists[3], &m_values.size);
    m_values.color = m_color->color();
    QDialog::accept();
}

// The caller's values change only when the dialog is accepted.
bool RunCustomizeItemDialog(QWidget* parent, CustomizeItemValues* values) {
    CustomizeItemDialog dialog(*values, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *values = dialog.values();
    return true;
}

#include "moc_customize_item_dialog.cpp"
