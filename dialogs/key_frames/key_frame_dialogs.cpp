/*
 * Builds two engine-backed dialogs for key frames. One picks a morph and a position at which to
 * insert a key frame; the other picks the key frames on either side of a location to interpolate
 * between. Both lay out a label-and-field form over OK and Cancel with LayOut and fill their lists
 * from TheEngine. Each list entry carries the engine's morph index or key frame location as item
 * data, which accept reads back. The Run functions show a dialog modally and write to the caller
 * only after OK.
 */
#include "dialogs/key_frames/key_frame_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "ui/bridge/engine_facade.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"

namespace {

constexpr int MorphTypeComposite = 3;

// The label and field rows above the OK and Cancel buttons; OK.
QPushButton* LayOut(QDialog* dialog, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
    auto* form = new QFormLayout;
    for (const auto& [key, field] : rows) {
        auto* label = new QLabel(LookupText(key), dialog);
        label->setBuddy(field);
        form->addRow(label, field);
    }
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(dialog);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(form);
    column->addWidget(buttons);
    // The OK button is returned so that the caller can disable it when there is nothing to choose.
    return ok;
}

QString PictureTitle(int morph, int side, int location) {
    EngineApi& engine = TheEngine();
    std::string title;
    // QueryEngineText calls the lambda with a buffer and a size and leaves the resulting text in
    // title.
    QueryEngineText(
        [&](char* buffer, int* size) {
            return engine.GetPictureTitleLong(morph, side, location, buffer, size);
        },
        &title);
    return PictureTitleToAnsi(title);
}

std::vector<int> KeyFrameLocations(int morph, int side) {
    EngineApi& engine = TheEngine();
    int count = 0;
    // The first call has no buffer and only reports the count; results 0 and 3 are the ones let
    // through.
    const int first = engine.GetKeyFrameLocations(morph, side, &count, nullptr);
    if ((first != 0 && first != 3) || count <= 0) return {};
    std::vector<int> locations(static_cast<size_t>(count));
    if (engine.GetKeyFrameLocations(morph, side, &count, locations.data()) != 0) return {};
    // The vector is cut to the count that the filling call reports.
    locations.resize(static_cast<size_t>(count));
    return locations;
}

}  // namespace

InsertKeyFrameDialog::InsertKeyFrameDialog(int morph, QWidget* parent)
    : QDialog(parent), m_morph(morph) {
    setObjectName(QStringLiteral("CInsertKeyFrameDlg"));
    setWindowTitle(LookupText("DLGINSERTKEYFRAME"));
    m_list = new QComboBox(this);
    m_edit = new DecimalSpinEdit(this);
    m_edit->setRange(0.0, 100.0, 6);
    m_ok =
        LayOut(this, {{"DLGINSERTKEYFRAME_MORPH", m_list}, {"DLGINSERTKEYFRAME_LOCATION", m_edit}});

    EngineApi& engine = TheEngine();
    const int count = engine.GetMorphCount();
    for (int i = 0; i < count; ++i) {
        int type = 0;
        // Composite morphs, and morphs whose type cannot be read, are left out, so list positions
        // and morph indices can differ: with morph 1 composite, entries 0 and 1 carry morphs 0 and
        // 2.
        if (engine.GetMorphType(i, &type) != 0 || type == MorphTypeComposite) continue;
        std::string name;
        QueryEngineText(
            [&](char* buffer, int* size) { return engine.GetMorphName(i, buffer, size); }, &name);
        m_list->addItem(Utf8ToAnsi(name.c_str()), i);
        if (i == morph) m_list->setCurrentIndex(m_list->count() - 1);
    }
    // When the requested morph was skipped or does not exist, the first entry is selected instead.
    if (m_list->currentIndex() < 0 && m_list->count() > 0) m_list->setCurrentIndex(0);
    // With every morph a photo mix there is nothing to insert into.
    m_ok->setEnabled(m_list->count() > 0);
    m_edit->setValue(m_location);
}

void InsertKeyFrameDialog::accept() {
    // The item data, not the list position, is the morph index.
    m_morph = m_list->currentIndex() < 0 ? -1 : m_list->currentData().toInt();
    if (m_morph < 0) return;
    // The edit shows a percentage and the stored location is a fraction: 25 becomes 0.25.
    m_location = static_cast<float>(m_edit->position() * 0.01);
    QDialog::accept();
}

InterpolateDialog::InterpolateDialog(int morph, int side, int location, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CInterpolateDlg"));
    setWindowTitle(LookupText("DLGINTERPOLATE"));
    m_fromList = new QComboBox(this);
    m_toList = new QComboBox(this);
    LayOut(this, {{"DLGINTERPOLATE_PREV", m_fromList}, {"DLGINTERPOLATE_NEXT", m_toList}});

    // The first entry is the side-0 picture, with location -1, for whichever side was passed.
    m_fromList->addItem(PictureTitle(morph, 0, -1), -1);
    for (int l : KeyFrameLocations(morph, side)) {
        // A key frame exactly at location goes into neither list. Example: locations 10, 40 and 70
        // with location 40 give From = start picture, 10 and To = 70, end picture.
        if (l < location) m_fromList->addItem(PictureTitle(morph, side, l), l);
        if (l > location) m_toList->addItem(PictureTitle(morph, side, l), l);
    }
    m_toList->addItem(PictureTitle(morph, 1, -1), -1);
    // The defaults span the widest range, from the start picture to the end picture.
    m_fromList->setCurrentIndex(0);
    m_toList->setCurrentIndex(m_toList->count() - 1);
}

void InterpolateDialog::accept() {
    m_from = m_fromList->currentData().toInt();
    m_to = m_toList->currentData().toInt();
    QDialog::accept();
}

// percent receives the fraction that accept stored, not a 0 to 100 value.
bool RunInsertKeyFrameDialog(QWidget* parent, int* morph, float* percent) {
    InsertKeyFrameDialog dialog(*morph, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.morph() < 0) return false;
    *morph = dialog.morph();
    *percent = dialog.location();
    return true;
}

bool RunInterpolateDialog(QWidget* parent, int morph, int side, int location, int* from, int* to) {
    InterpolateDialog dialog(morph, side, location, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *from = dialog.from();
    *to = dialog.to();
    return true;
}

#include "moc_key_frame_dialogs.cpp"
