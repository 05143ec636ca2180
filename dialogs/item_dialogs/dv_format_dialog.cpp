/*
 * Lets the user choose the DV encoder's video standard, resolution and format from two drop-down
 * lists, and hands the three codec values back. resolutionItem and fromResolutionItem convert
 * between values and list positions, and the format position is the format value less FormatDvsd.
 * The constructor disables every entry except full-size NTSC, full-size PAL and DVSD, then selects
 * the entries for the incoming values, or a fallback when that entry is out of range or disabled.
 * accept turns the chosen positions back into values, and RunDVFormatDialog copies them out only
 * after OK.
 */
#include "dialogs/item_dialogs/dv_format_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"

namespace {

constexpr int StandardNtsc = 2000;
constexpr int FormatDvsd = 2007;
constexpr int ResolutionFull = 2012;

// Selects an item, or, when it is missing or disabled, the fallback.
void SelectItem(QComboBox* list, int item, int fallback) {
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    // The range test runs before model->item, so no row that does not exist is ever asked for; a
    // negative index from unknown values therefore goes to the fallback.
    const bool usable = item >= 0 && item < list->count() && model->item(item)->isEnabled();
    list->setCurrentIndex(usable ? item : fallback);
}

void DisableItem(QComboBox* list, int item) {
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    model->item(item)->setEnabled(false);
}

}  // namespace

int DvFormatDialog::resolutionItem(int videoStandard, int resolution) {
    // Example: PAL (2001) at 180x144 (2014) gives 2 + 4 x 1 = 6; NTSC at 720x480 gives 0.
    return (resolution - ResolutionFull) + 4 * (videoStandard - StandardNtsc);
}

void DvFormatDialog::fromResolutionItem(int item, int* videoStandard, int* resolution) {
    *videoStandard = StandardNtsc + item / 4;
    *resolution = ResolutionFull + item % 4;
}

DvFormatDialog::DvFormatDialog(int videoStandard, int dvFormat, int resolution, QWidget* parent)
    : QDialog(parent), m_standard(videoStandard), m_format(dvFormat), m_resolution(resolution) {
    setObjectName(QStringLiteral("CDVFormatDlg"));
    setWindowTitle(LookupText("DLGDVCONFIG"));
    m_resolutionList = new QComboBox(this);
    auto* resolutionLabel = new QLabel(LookupText("DLGDVCONFIG_RESOLUTION"), this);
    resolutionLabel->setBuddy(m_resolutionList);
    m_formatList = new QComboBox(this);
    auto* formatLabel = new QLabel(LookupText("DLGDVCONFIG_FORMAT"), this);
    formatLabel->setBuddy(m_formatList);
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(resolutionLabel, m_resolutionList);
    form->addRow(formatLabel, m_formatList);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_resolutionList->addItems({"NTSC 720x480", "NTSC 360x240", "NTSC 180x120", "NTSC 88x60",
                                "PAL 720x576", "PAL 360x288", "PAL 180x144", "PAL 88x72"});
    m_formatList->addItems({"DVSD (25Mbps)", "DVHD (50Mbps)", "DVSL (12.5Mbps)"});
    // Only full-size DVSD can be written.
    for (int item : {1, 2, 3, 5, 6, 7}) DisableItem(m_resolutionList, item);
    for (int item : {1, 2}) DisableItem(m_formatList, item);
    const int item = resolutionItem(videoStandard, resolution);
    // A smaller size of a known standard falls back to that standard's full size.
    SelectItem(m_resolutionList, item, videoStandard == StandardNtsc + 1 ? 4 : 0);
    // A format of 2008 gives item 1, which is disabled, so DVSD at 0 is chosen; a value below 2007
    // gives a negative item and also falls back.
    SelectItem(m_formatList, dvFormat - FormatDvsd, 0);
}

void DvFormatDialog::accept() {
    // Example: item 4 comes back as standard 2001 and resolution 2012.
    fromResolutionItem(m_resolutionList->currentIndex(), &m_standard, &m_resolution);
    m_format = FormatDvsd + m_formatList->currentIndex();
    QDialog::accept();
}

bool RunDVFormatDialog(QWidget* parent, int* videoStandard, int* dvFormat, int* resolution) {
    DvFormatDialog dialog(*videoStandard, *dvFormat, *resolution, parent);
    // On Cancel the caller's three values are left as they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    *videoStandard = dialog.videoStandard();
    *dvFormat = dialog.dvFormat();
    *resolution = dialog.resolution();
    return true;
}

#include "moc_dv_format_dialog.cpp"
