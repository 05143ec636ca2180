#include "dialogs/item_dialogs/dv_format_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include "app/util/text_helpers.h"
#include "app/widgets/dialog_units.h"

namespace {

constexpr int StandardNtsc = 2000;
constexpr int FormatDvsd = 2007;
constexpr int ResolutionFull = 2012;

// Selects an item, or, when it is missing or disabled, the fallback.
void SelectItem(QComboBox* list, int item, int fallback) {
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    const bool usable = item >= 0 && item < list->count() && model->item(item)->isEnabled();
    list->setCurrentIndex(usable ? item : fallback);
}

void DisableItem(QComboBox* list, int item) {
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    model->item(item)->setEnabled(false);
}

}  // namespace

int DvFormatDialog::ResolutionItem(int videoStandard, int resolution) {
    return (resolution - ResolutionFull) + 4 * (videoStandard - StandardNtsc);
}

void DvFormatDialog::FromResolutionItem(int item, int* videoStandard, int* resolution) {
    *videoStandard = StandardNtsc + item / 4;
    *resolution = ResolutionFull + item % 4;
}

DvFormatDialog::DvFormatDialog(int videoStandard, int dvFormat, int resolution, QWidget* parent)
    : QDialog(parent), m_standard(videoStandard), m_format(dvFormat), m_resolution(resolution) {
    setObjectName(QStringLiteral("CDVFormatDlg"));
    setWindowTitle(LookupText("DLGDVCONFIG"));
    const DialogUnits du = DialogUnits::ForDialogs();
    setFixedSize(du.size(164, 57));
    m_resolutionList = new QComboBox(this);
    du.place(m_resolutionList, 68, 4, 92, 12);
    auto* resolutionLabel = new QLabel(LookupText("DLGDVCONFIG_RESOLUTION"), this);
    resolutionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    du.place(resolutionLabel, 4, 6, 60, 8);
    resolutionLabel->setBuddy(m_resolutionList);
    m_formatList = new QComboBox(this);
    du.place(m_formatList, 68, 20, 92, 12);
    auto* formatLabel = new QLabel(LookupText("DLGDVCONFIG_FORMAT"), this);
    formatLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    du.place(formatLabel, 4, 22, 60, 8);
    formatLabel->setBuddy(m_formatList);
    auto* ok = new QPushButton(LookupText("DLG_OK"), this);
    ok->setDefault(true);
    du.place(ok, 36, 36, 60, 16);
    auto* cancel = new QPushButton(LookupText("DLG_CANCEL"), this);
    du.place(cancel, 100, 36, 60, 16);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_resolutionList->addItems({"NTSC 720x480", "NTSC 360x240", "NTSC 180x120", "NTSC 88x60",
                                "PAL 720x576", "PAL 360x288", "PAL 180x144", "PAL 88x72"});
    m_formatList->addItems({"DVSD (25Mbps)", "DVHD (50Mbps)", "DVSL (12.5Mbps)"});
    // Only full-size DVSD can be written.
    for (int item : {1, 2, 3, 5, 6, 7}) DisableItem(m_resolutionList, item);
    for (int item : {1, 2}) DisableItem(m_formatList, item);
    const int item = ResolutionItem(videoStandard, resolution);
    // A smaller size of a known standard falls back to that standard's full size.
    SelectItem(m_resolutionList, item, videoStandard == StandardNtsc + 1 ? 4 : 0);
    SelectItem(m_formatList, dvFormat - FormatDvsd, 0);
}

void DvFormatDialog::accept() {
    FromResolutionItem(m_resolutionList->currentIndex(), &m_standard, &m_resolution);
    m_format = FormatDvsd + m_formatList->currentIndex();
    QDialog::accept();
}

bool RunDVFormatDialog(QWidget* parent, int* videoStandard, int* dvFormat, int* resolution) {
    DvFormatDialog dialog(*videoStandard, *dvFormat, *resolution, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *videoStandard = dialog.videoStandard();
    *dvFormat = dialog.dvFormat();
    *resolution = dialog.resolution();
    return true;
}

#include "moc_dv_format_dialog.cpp"
