/*
 * Places one of a morph's two pictures inside the layout frame. The placement is given by its
 * left, top, right and bottom edges, and the dialog also edits the dot border. The edge spin edits
 * are the only store of the current placement: the width and height edits are derived from them,
 * and the preview reads them through edges() whenever it repaints. Edges can change through typed
 * or spun fields, a drag in the preview, a fit radio button, or one of the nine alignment buttons.
 * Each of these paths ends in setEdges, onEdgeChanged or onSizeChanged, which keep the pairs
 * consistent. accept() writes the clamped positions to the engine.
 */
#include "dialogs/picture_layout/picture_layout_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/picture_layout/picture_layout_preview.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"

namespace {

// Horizontal (0 centre, 1 left, 2 right) and vertical (0 centre, 1 top, 2 bottom) alignment of
// the buttons in grid order.
constexpr int AlignCodes[9][2] = {{1, 1}, {0, 1}, {2, 1}, {1, 0}, {0, 0},
                                  {2, 0}, {1, 2}, {0, 2}, {2, 2}};
// Indices into the 3x3 button grid, counted row by row: 1 is top middle, 3 middle left, 4 centre,
// 5 middle right, 7 bottom middle.
constexpr int GridTop = 1;
constexpr int GridLeft = 3;
constexpr int GridCentre = 4;
constexpr int GridRight = 5;
constexpr int GridBottom = 7;

// A frame with a small block at the alignment's place: which side the picture keeps to.
QIcon AlignmentIcon(int column, int row, const QPalette& palette) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawRect(1, 1, 13, 13);
    // Inside the 13-pixel frame at (1, 1), column 0, 1 or 2 puts the 4x4 block at x 3, 7 or 11,
    // and row works the same way for y.
    const int x = 3 + column * 4;
    const int y = 3 + row * 4;
    painter.fillRect(x, y, 4, 4, palette.color(QPalette::Highlight));
    return QIcon(pixmap);
}

}  // namespace

PictureLayoutDialog::PictureLayoutDialog(int morph, int side, QWidget* parent)
    : QDialog(parent), m_morph(morph), m_side(side) {
    setObjectName(QStringLiteral("CPictureLayoutDlg"));
    setWindowTitle(LookupText("DLGPICTURELAYOUT"));
    buildControls();

    EngineApi& engine = TheEngine();
    // The scale-in and scale-out fits are only offered when ComparePictureAspect returns nonzero.
    const bool aspectDiffers = engine.ComparePictureAspect(m_morph, m_side) != 0;
    m_fits[1]->setEnabled(aspectDiffers);
    m_fits[2]->setEnabled(aspectDiffers);
    // Fit 0 is selected, but what shows is the current placement.
    m_fits[0]->setChecked(true);
    PictureEdges e;
    engine.GetPictureBounds(m_morph, m_side, &e.x1, &e.y1, &e.x2, &e.y2);
    setEdges(e);
    int border = 0;
    engine.GetPictureDotBorder(m_morph, m_side, &border);
    m_fields[Border]->setValue(border);
    // 320 by 240 is kept if the engine leaves width and height unchanged.
    int width = 320, height = 240;
    engine.GetLayoutSize(&width, &height);
    m_frameSize = QSize(width, height);
    m_preview->setPicture(m_morph, m_side);
    // The preview calls back into the dialog, so it always draws the current field positions and
    // frame size. m_frameSize must be set before the preview first paints.
    m_preview->setSource([this] { return edges(); }, [this] { return m_frameSize; });
}

void PictureLayoutDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();

    auto* automatic = new QGroupBox(LookupText("DLGPICTURELAYOUT_AUTO"), this);
    auto* fitColumn = new QVBoxLayout;
    const char* fitKeys[4] = {"DLGPICTURELAYOUT_AUTO_ORIGSIZE", "DLGPICTURELAYOUT_AUTO_SCALEIN",
                              "DLGPICTURELAYOUT_AUTO_SCALEOUT", "DLGPICTURELAYOUT_AUTO_STRETCH"};
    auto* fits = new QButtonGroup(this);
    // The button ids are the fit numbers 0 to 3 that are passed to onFitClicked and to the engine.
    for (int fit = 0; fit < 4; ++fit) {
        m_fits[fit] = new QRadioButton(LookupText(fitKeys[fit]), this);
        fitColumn->addWidget(m_fits[fit]);
        fits->addButton(m_fits[fit], fit);
        connect(m_fits[fit], &QRadioButton::clicked, this, [this, fit] { onFitClicked(fit); });
    }
    auto* alignGrid = new QGridLayout;
    alignGrid->setSpacing(0);
    for (int i = 0; i < 9; ++i) {
        m_align[i] = new QToolButton(this);
        m_align[i]->setAutoRaise(true);
        // The icon column and row match the button's grid cell (i % 3, i / 3), so each icon shows
        // where its button aligns the picture.
        m_align[i]->setIcon(AlignmentIcon(i % 3, i / 3, palette()));
        m_align[i]->setIconSize(QSize(16, 16));
        // The buttons keep at least their picture's size.
        m_align[i]->setMinimumSize(std::max(du.x(16), 22), std::max(du.y(15), 22));
        alignGrid->addWidget(m_align[i], i / 3, i % 3);
        // A click re-runs the checked fit with this cell's alignment from AlignCodes. For example,
        // index 0 gives horizontal 1 and vertical 1, which is top left.
        connect(m_align[i], &QToolButton::clicked, this,
                [this, i] { applyFit(selectedFit(), AlignCodes[i][0], AlignCodes[i][1]); });
    }
    auto* automaticRow = new QHBoxLayout(automatic);
    automaticRow->addLayout(fitColumn, 1);
    automaticRow->addLayout(alignGrid);

    auto* manual = new QGroupBox(LookupText("DLGPICTURELAYOUT_MANUAL"), this);
    auto* manualGrid = new QGridLayout(manual);
    // One row per spin edit. A width or height must be at least 1, and the border label spans five
    // columns because it is alone on its row.
    const struct {
        Field field;
        const char* key;
        int row, column, labelColumns, lower, upper, chars;
    } fields[] = {
        {Left, "DLGPICTURELAYOUT_MANUAL_LEFT", 0, 0, 1, MinEdge, MaxEdge, 6},
        {Right, "DLGPICTURELAYOUT_MANUAL_RIGHT", 0, 2, 1, MinEdge, MaxEdge, 6},
        {Width, "DLGPICTURELAYOUT_MANUAL_WIDTH", 0, 4, 1, 1, MaxSize, 5},
        {Top, "DLGPICTURELAYOUT_MANUAL_TOP", 1, 0, 1, MinEdge, MaxEdge, 6},
        {Bottom, "DLGPICTURELAYOUT_MANUAL_BOTTOM", 1, 2, 1, MinEdge, MaxEdge, 6},
        {Height, "DLGPICTURELAYOUT_MANUAL_HEIGHT", 1, 4, 1, 1, MaxSize, 5},
        {Border, "DLGPICTURELAYOUT_MANUAL_DOTBORDER", 2, 0, 5, 0, MaxSize, 5},
    };
    for (const auto& f : fields) {
        auto* label = new QLabel(LookupText(f.key), this);
        manualGrid->addWidget(label, f.row, f.column, 1, f.labelColumns);
        SpinEdit* edit = new SpinEdit(this);
        // Skips the 24-character DLGPICTURELAYOUT_MANUAL_ prefix, so the object names become LEFT,
        // RIGHT, WIDTH, TOP, BOTTOM, HEIGHT and DOTBORDER.
        edit->setObjectName(QString::fromLatin1(f.key + 24));
        edit->setRange(f.lower, f.upper, f.chars);
        edit->setFixedWidth(du.x(60));
        manualGrid->addWidget(edit, f.row, f.column + f.labelColumns);
        label->setBuddy(edit);
        m_fields[f.field] = edit;
        // The border has no effect on the other fields, so it gets no change handler.
        if (f.field == Border) continue;
        const bool horizontal = f.field == Left || f.field == Right || f.field == Width;
        const bool size = f.field == Width || f.field == Height;
        // An edge edit recomputes the size from both edges, while a size edit moves the far edge.
        auto changed = [this, horizontal, size] {
            if (size)
                onSizeChanged(horizontal);
            else
                onEdgeChanged(horizontal);
        };
        connect(edit, &SpinEdit::committed, this, changed);
        connect(edit, &SpinEdit::spun, this, changed);
    }

    auto* note = new QLabel(LookupText("DLGPICTURELAYOUT_NOTE"), this);
    note->setWordWrap(true);
    m_preview = new PictureLayoutPreview(this);
    m_preview->setMinimumSize(du.size(284, 197));
    // A drag in the preview goes through setEdges, so the fields stay consistent and the preview
    // repaints.
    connect(m_preview, &PictureLayoutPreview::edgesDragged, this,
            [this](const PictureEdges& e) { setEdges(e); });

    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this, Qt::Vertical);

    auto* lower = new QGridLayout;
    lower->addWidget(note, 0, 0);
    lower->addWidget(m_preview, 1, 0);
    lower->addWidget(buttons, 1, 1, Qt::AlignBottom);
    lower->setColumnStretch(0, 1);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(automatic);
    column->addWidget(manual);
    column->addLayout(lower);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

PictureEdges PictureLayoutDialog::edges() const {
    // The order is left, top, right, bottom, matching the x1, y1, x2, y2 members used by setEdges
    // and by the engine calls.
    return {m_fields[Left]->position(), m_fields[Top]->position(), m_fields[Right]->position(),
            m_fields[Bottom]->position()};
}

// Each axis sets both of its edges before onEdgeChanged runs. Checking after only one edge would
// order the new edge against a stale one.
void PictureLayoutDialog::setEdges(const PictureEdges& e) {
    m_fields[Left]->setValue(e.x1);
    m_fields[Right]->setValue(e.x2);
    onEdgeChanged(true);
    m_fields[Top]->setValue(e.y1);
    m_fields[Bottom]->setValue(e.y2);
    onEdgeChanged(false);
}

void PictureLayoutDialog::onEdgeChanged(bool horizontal) {
    SpinEdit* first = m_fields[horizontal ? Left : Top];
    SpinEdit* second = m_fields[horizontal ? Right : Bottom];
    int end = second->position();
    // KeepOrdered gets the second edge by pointer and may change it. Its result becomes the width
    // or height.
    const int size = KeepOrdered(first->position(), &end);
    // The second edge is rewritten when KeepOrdered moved it or when its text no longer reads as
    // its position, so the field shows the value that counts.
    if (end != second->position() || second->text() != QString::number(end)) second->setValue(end);
    m_fields[horizontal ? Width : Height]->setValue(size);
    m_preview->update();
}

void PictureLayoutDialog::onSizeChanged(bool horizontal) {
    SpinEdit* first = m_fields[horizontal ? Left : Top];
    // The sum is done in long long so that an edge plus a size cannot overflow int. For example,
    // left 10 with width 100 gives right 109, and any result past MaxEdge is capped at MaxEdge.
    const long long end = static_cast<long long>(first->position()) +
                          m_fields[horizontal ? Width : Height]->position() - 1;
    m_fields[horizontal ? Right : Bottom]->setValue(
        static_cast<int>(std::min<long long>(end, MaxEdge)));
    m_preview->update();
}

// Falls back to fit 0 when no button is checked.
int PictureLayoutDialog::selectedFit() const {
    for (int fit = 0; fit < 4; ++fit)
        if (m_fits[fit]->isChecked()) return fit;
    return 0;
}

void PictureLayoutDialog::onFitClicked(int fit) {
    const int aspect = TheEngine().ComparePictureAspect(m_morph, m_side);
    bool enabled[9] = {};
    enabled[GridCentre] = true;
    // Original size leaves every alignment usable.
    if (fit == 0) {
        for (bool& e : enabled) e = true;
    } else if (fit == 1 || fit == 2) {
        // Scaling inside a wider frame leaves room above and below; filling it, at the sides.
        const bool vertical = (fit == 1) == (aspect == 1);
        const bool horizontal = (fit == 1) == (aspect == -1);
        enabled[GridTop] = enabled[GridBottom] = aspect != 0 && vertical;
        enabled[GridLeft] = enabled[GridRight] = aspect != 0 && horizontal;
    }
    for (int i = 0; i < 9; ++i) m_align[i]->setEnabled(enabled[i]);
    // Applies the fit centred (0, 0) straight away, so choosing a fit moves the picture even
    // before an alignment is picked.
    applyFit(fit, 0, 0);
}

void PictureLayoutDialog::applyFit(int fit, int hAlign, int vAlign) {
    PictureEdges e;
    // When the engine returns nonzero the fields are left unchanged.
    if (TheEngine().GetPictureFitRect(m_morph, m_side, fit, hAlign, vAlign, &e.x1, &e.y1, &e.x2,
                                      &e.y2) != 0)
        return;
    setEdges(e);
}

void PictureLayoutDialog::accept() {
    EngineApi& engine = TheEngine();
    // The spin positions, clamped to their ranges, not whatever the texts hold.
    const PictureEdges e = edges();
    // Writes both edges, derived sizes aside, followed by the border, and then calls EndEdit.
    engine.SetPictureBounds(m_morph, m_side, e.x1, e.y1, e.x2, e.y2);
    engine.SetPictureDotBorder(m_morph, m_side, m_fields[Border]->position());
    engine.EndEdit();
    QDialog::accept();
}

// Runs the dialog modally and returns true only when accept() wrote the placement.
bool RunPictureLayoutDialog(QWidget* parent, int morph, int side) {
    PictureLayoutDialog dialog(morph, side, parent);
    return dialog.exec() == QDialog::Accepted;
}

#include "moc_picture_layout_dialog.cpp"
