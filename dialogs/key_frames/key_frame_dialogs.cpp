#include "dialogs/key_frames/key_frame_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/bridge/engine_facade.h"
#include "app/util/text_helpers.h"
#include "app/widgets/dialog_units.h"
#include "app/widgets/spin_edit.h"

namespace {

constexpr int MorphTypeComposite = 3;

QPushButton* AddButtons(QDialog* dialog, const DialogUnits& du, int okX, int cancelX, int y) {
    auto* ok = new QPushButton(LookupText("DLG_OK"), dialog);
    ok->setDefault(true);
    du.place(ok, okX, y, 60, 16);
    auto* cancel = new QPushButton(LookupText("DLG_CANCEL"), dialog);
    du.place(cancel, cancelX, y, 60, 16);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

QLabel* AddLabel(QDialog* dialog, const DialogUnits& du, const char* key, int y, QWidget* buddy) {
    auto* label = new QLabel(LookupText(key), dialog);
    du.place(label, 4, y, 60, 8);
    label->setBuddy(buddy);
    return label;
}

QString PictureTitle(int morph, int side, int location) {
    EngineApi& engine = TheEngine();
    std::string title;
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
    const int first = engine.GetKeyFrameLocations(morph, side, &count, nullptr);
    if ((first != 0 && first != 3) || count <= 0) return {};
    std::vector<int> locations(static_cast<size_t>(count));
    if (engine.GetKeyFrameLocations(morph, side, &count, locations.data()) != 0) return {};
    locations.resize(static_cast<size_t>(count));
    return locations;
}

}  // namespace

InsertKeyFrameDialog::InsertKeyFrameDialog(int morph, QWidget* parent)
    : QDialog(parent), m_morph(morph) {
    setObjectName(QStringLiteral("CInsertKeyFrameDlg"));
    setWindowTitle(LookupText("DLGINSERTKEYFRAME"));
    const DialogUnits du = DialogUnits::ForDialogs();
    setFixedSize(du.size(164, 56));
    m_list = new QComboBox(this);
    du.place(m_list, 68, 4, 92, 12);
    AddLabel(this, du, "DLGINSERTKEYFRAME_MORPH", 6, m_list);
    m_edit = new DecimalSpinEdit(this);
    m_edit->SetRange(0.0, 100.0, 6);
    du.place(m_edit, 68, 20, 60, 12);
    AddLabel(this, du, "DLGINSERTKEYFRAME_LOCATION", 22, m_edit);
    m_ok = AddButtons(this, du, 36, 100, 36);

    EngineApi& engine = TheEngine();
    const int count = engine.GetMorphCount();
    for (int i = 0; i < count; ++i) {
        int type = 0;
        if (engine.GetMorphType(i, &type) != 0 || type == MorphTypeComposite) continue;
        std::string name;
        QueryEngineText(
            [&](char* buffer, int* size) { return engine.GetMorphName(i, buffer, size); }, &name);
        m_list->addItem(Utf8ToAnsi(name.c_str()), i);
        if (i == morph) m_list->setCurrentIndex(m_list->count() - 1);
    }
    if (m_list->currentIndex() < 0 && m_list->count() > 0) m_list->setCurrentIndex(0);
    // With every morph a photo mix there is nothing to insert into.
    m_ok->setEnabled(m_list->count() > 0);
    m_edit->SetValue(m_location);
}

void InsertKeyFrameDialog::accept() {
    m_morph = m_list->currentIndex() < 0 ? -1 : m_list->currentData().toInt();
    if (m_morph < 0) return;
    m_location = static_cast<float>(m_edit->position() * 0.01);
    QDialog::accept();
}

InterpolateDialog::InterpolateDialog(int morph, int side, int location, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CInterpolateDlg"));
    setWindowTitle(LookupText("DLGINTERPOLATE"));
    const DialogUnits du = DialogUnits::ForDialogs();
    setFixedSize(du.size(252, 56));
    m_fromList = new QComboBox(this);
    du.place(m_fromList, 68, 4, 180, 12);
    AddLabel(this, du, "DLGINTERPOLATE_PREV", 6, m_fromList);
    m_toList = new QComboBox(this);
    du.place(m_toList, 68, 20, 180, 12);
    AddLabel(this, du, "DLGINTERPOLATE_NEXT", 22, m_toList);
    AddButtons(this, du, 124, 188, 36);

    m_fromList->addItem(PictureTitle(morph, 0, -1), -1);
    for (int l : KeyFrameLocations(morph, side)) {
        if (l < location) m_fromList->addItem(PictureTitle(morph, side, l), l);
        if (l > location) m_toList->addItem(PictureTitle(morph, side, l), l);
    }
    m_toList->addItem(PictureTitle(morph, 1, -1), -1);
    m_fromList->setCurrentIndex(0);
    m_toList->setCurrentIndex(m_toList->count() - 1);
}

void InterpolateDialog::accept() {
    m_from = m_fromList->currentData().toInt();
    m_to = m_toList->currentData().toInt();
    QDialog::accept();
}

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
