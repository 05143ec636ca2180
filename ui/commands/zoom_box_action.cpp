/*
 * Builds the zoom combo boxes this action places in toolbars and keeps them in step. Each new box
 * takes the stored entries, the last shown text and a width fitted to that text. setItems refills
 * every box already made and keeps what it shows. A registry update for this command's id changes
 * the text of every box the user is not typing in. Text confirmed in any box runs the command with
 * that text.
 */
#include "ui/commands/zoom_box_action.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "ui/commands/command_registry.h"
#include "ui/commands/zoom_box.h"

namespace {

int ScaledWidth(QWidget* w, int width96) {
    // With no screen yet, 96 dots per inch is assumed, so the width is not scaled; at 144 dots per
    // inch a width of 80 becomes 120.
    const qreal dpi = w->screen() ? w->screen()->logicalDotsPerInchX() : 96.0;
    return int(width96 * dpi / 96.0);
}

// The box is its width at 96 dots per inch, or wider where its longest entry needs it.
void FitZoomBox(QComboBox* box, int width96) {
    int text = 0;
    for (int i = 0; i < box->count(); ++i)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    // The style adds its frame and arrow to the widest entry's text, so the entries are not cut
    // off.
    const QSize needed = box->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(text, box->fontMetrics().height()), box);
    const int width = std::max(ScaledWidth(box, width96), needed.width());
    box->setFixedWidth(width);
    // The drop-down list is at least as wide as the box.
    box->view()->setMinimumWidth(width);
}

}  // namespace

ZoomBoxAction::ZoomBoxAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent), m_registry(registry), m_id(id) {
    connect(&registry, &CommandRegistry::commandUpdated, this, &ZoomBoxAction::onUpdate);
}

void ZoomBoxAction::setItems(const QStringList& texts, int width96) {
    m_items = texts;
    m_width96 = width96;
    for (QWidget* w : createdWidgets()) {
        auto* box = static_cast<QComboBox*>(w);
        // clear() empties the edit text as well, so it is saved first and put back after the
        // refill.
        const QString text = box->currentText();
        box->clear();
        box->addItems(m_items);
        box->setEditText(text);
        FitZoomBox(box, m_width96);
    }
}

QWidget* ZoomBoxAction::createWidget(QWidget* parent) {
    auto* box = new ZoomBox(parent);
    box->setObjectName(QStringLiteral("zoomBox"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Not a stop of the keyboard focus: the tool keys must reach the window at start.
    box->setFocusPolicy(Qt::ClickFocus);
    box->addItems(m_items);
    box->setEditText(m_text);
    box->setToolTip(toolTip());
    box->setStatusTip(statusTip());
    FitZoomBox(box, m_width96);
    connect(box, &ZoomBox::confirmed, this, [this](const QString& text) {
        m_registry.execute(m_id, CommandArgs{0, -1, text});
    });
    return box;
}

void ZoomBoxAction::onUpdate(const CommandUpdate& update) {
    if (update.id != m_id || !update.text) return;
    m_text = *update.text;
    for (QWidget* w : createdWidgets()) {
        auto* box = static_cast<QComboBox*>(w);
        // A box whose line edit has focus is being typed in; replacing its text would overwrite
        // what the user typed.
        if (box->lineEdit()->hasFocus()) continue;
        if (box->currentText() != m_text) box->setEditText(m_text);
    }
}
