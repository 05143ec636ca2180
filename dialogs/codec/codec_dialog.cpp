/*
 * A dialog for choosing the movie compressor and its quality, data rate and key-frame settings.
 * The caller sets the public identifier, quality, dataRate and keyFrames fields. The first exec()
 * fills the encoder list and maps those values into the controls, and accept() writes the chosen
 * values back into the same fields. updateControls enables each control from the selected entry's
 * capability flags and, for DV, shows a notice comparing the timeline with the DV output. The DV
 * format values are held in m_dv. ChooseRenderCodec wraps the whole round trip through a settings
 * string.
 */
#include "dialogs/codec/codec_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>

#include "dialogs/codec/codec_settings.h"
#include "dialogs/item_dialogs/dv_format_dialog.h"
#include "media/movie_writer.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"

namespace {

// These values fill the spin edits when the stored value is 0 or the compressor lacks that
// capability.
constexpr int kDefaultQuality = 75;
constexpr int kDefaultDataRate = 750;
constexpr int kDefaultKeyFrames = 15;

QString RateText(double fps) {
    return QString::number(fps, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

}  // namespace

CodecDialog::CodecDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CCodecDlg"));
    setWindowTitle(LookupText("DLGCODEC"));
    EngineApi& engine = TheEngine();
    // The timeline figures are read only when a layout is open; the DV notice is the only place
    // that uses them.
    if (engine.IsLayoutOpen()) {
        engine.GetLayoutSize(&timeline.width, &timeline.height);
        engine.GetFrameRate(&timeline.fps);
        timeline.frames = engine.GetTotalFrameCount();
    }
    buildControls();
}

void CodecDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();

    auto* listLabel = new QLabel(LookupText("DLGCODEC_CODEC"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Compressors"));
    m_list->setMinimumSize(du.size(160, 140));
    listLabel->setBuddy(m_list);

    m_options = new QGroupBox(LookupText("DLGCODEC_OPTIONS"), this);
    auto* grid = new QGridLayout(m_options);
    // These helpers capture grid and du by reference, so they are used only within this function.
    // Every widget they create is parented to the dialog.
    auto rightLabel = [&](const char* key, int row) {
        auto* label = new QLabel(LookupText(key), this);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        return label;
    };
    auto spin = [&](const char* name, int row, int lower, int upper, int chars) {
        auto* edit = new SpinEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setRange(lower, upper, chars);
        edit->setFixedWidth(du.x(44));
        grid->addWidget(edit, row, 1);
        return edit;
    };
    auto check = [&](const char* key, int row) {
        auto* box = new QCheckBox(LookupText(key), this);
        grid->addWidget(box, row, 0, 1, 2);
        // Toggling either check box runs updateControls again, so the spin edit below it is
        // enabled or disabled to match.
        connect(box, &QCheckBox::toggled, this, &CodecDialog::updateControls);
        return box;
    };
    m_qualityLabel = rightLabel("DLGCODEC_OPTIONS_QUALITY", 0);
    m_quality = spin("Quality", 0, 0, 100, 3);
    m_qualityLabel->setBuddy(m_quality);
    m_useDataRate = check("DLGCODEC_OPTIONS_USEDATARATE", 1);
    m_dataRateLabel = rightLabel("DLGCODEC_OPTIONS_DATARATE", 2);
    m_dataRate = spin("DataRate", 2, 1, 32767, 5);
    m_dataRateLabel->setBuddy(m_dataRate);
    m_useKeyFrames = check("DLGCODEC_OPTIONS_USEKEYFRAME", 3);
    m_keyFramesLabel = rightLabel("DLGCODEC_OPTIONS_KEYFRAME", 4);
    m_keyFrames = spin("KeyFrames", 4, 1, 100, 3);
    m_keyFramesLabel->setBuddy(m_keyFrames);

    // Of FFmpeg's encoders only DV has settings of its own to show (its format dialog).
    m_configure = new QPushButton(LookupText("DLGCODEC_OPTIONS_CONFIG"), this);
    m_configure->setObjectName(QStringLiteral("Configure"));
    m_configure->setEnabled(false);
    // The button acts only for a DV encoder. updateControls runs afterwards so the notice reflects
    // the new m_dv values.
    connect(m_configure, &QPushButton::clicked, this, [this] {
        if (selectedFlags() & CodecIsDvEncoder) {
            RunDVFormatDialog(this, &m_dv[0], &m_dv[1], &m_dv[2]);
            updateControls();
        }
    });
    m_about = new QPushButton(LookupText("DLGCODEC_OPTIONS_ABOUT"), this);
    m_about->setEnabled(false);
    auto* optionButtons = new QHBoxLayout;
    optionButtons->addStretch();
    optionButtons->addWidget(m_configure);
    optionButtons->addWidget(m_about);
    grid->addLayout(optionButtons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    const OkCancelButtons okCancel = MakeOkCancelButtons(this);
    m_ok = okCancel.ok;
    QPushButton* cancel = okCancel.cancel;
    QDialogButtonBox* buttons = okCancel.box;

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(m_list, 1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(m_options, 1);
    rightColumn->addWidget(buttons);
    auto* row = new QHBoxLayout;
    row->addLayout(listColumn);
    row->addLayout(rightColumn);
    auto* page = new QVBoxLayout(this);
    // A fixed size constraint keeps the dialog at its size hint, so it grows or shrinks as the DV
    // notice is shown or hidden.
    page->setSizeConstraint(QLayout::SetFixedSize);
    page->addLayout(row);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &CodecDialog::updateControls);

    m_dvNotice = new QLabel(this);
    m_dvNotice->setObjectName(QStringLiteral("DvNotice"));
    m_dvNotice->setWordWrap(true);
    m_dvNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    page->addWidget(m_dvNotice);
    // The notice stays hidden until updateControls finds a DV encoder and a DV output to report.
    m_dvNotice->hide();
}

int CodecDialog::exec() {
    // Loading happens on the first exec only. Later calls keep the list and the control values
    // left by the previous run, whatever the fields hold by then.
    if (!m_loaded) load();
    return QDialog::exec();
}

void CodecDialog::load() {
    m_loaded = true;
    // The encoder list is built only once per dialog; withPrompt is passed through to
    // FillCodecList.
    if (m_entries.empty())
        m_entries = FillCodecList(withPrompt, LookupText("DLGCODEC_CODEC_RAW").toStdString(),
                                  LookupText("DLGCODEC_CODEC_PROMPT").toStdString());
    m_list->clear();
    for (const CodecEntry& entry : m_entries)
        m_list->addItem(QString::fromUtf8(entry.displayName.c_str()));
    // Wide enough for the longest encoder name, with room for the scroll bar.
    m_list->setMinimumWidth(
        std::max(m_list->minimumWidth(), m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() +
                                             m_list->verticalScrollBar()->sizeHint().width()));

    // Layouts written elsewhere name compressors their own way; the table in media/ maps them.
    std::string wanted = identifier;
    // When the stored identifier maps to a known compressor, the search uses that compressor's
    // identifier instead.
    if (const CodecEntry* known = FindCompressor(identifier)) wanted = known->identifier;
    int selected = -1;
    // The first entry with a matching identifier wins.
    for (size_t i = 0; i < m_entries.size() && selected < 0; ++i)
        if (m_entries[i].identifier == wanted) selected = static_cast<int>(i);
    // A stored compressor that is not in the list gives flags 0, so every control below shows its
    // default.
    int flags = selected >= 0 ? m_entries[static_cast<size_t>(selected)].capabilities : 0;
    // A layout that names no compressor, or one this machine lacks, gets the preferred one with
    // its defaults: OK always stores a compressor the user sees selected.
    if (selected < 0 && !m_entries.empty())
        selected = static_cast<int>(PreferredCodecEntry(m_entries));

    // A stored quality of 0 counts as unset and shows 75.
    m_quality->setValue((flags & CodecCanQuality) && quality != 0 ? quality : kDefaultQuality);
    // A data rate or key-frame value of 0 means the feature is off. Its box is unchecked, but the
    // spin edit still shows the default, so checking the box offers a value.
    const int rate = (flags & CodecCanDataRate) ? dataRate : 0;
    m_useDataRate->setChecked(rate != 0);
    m_dataRate->setValue(rate != 0 ? rate : kDefaultDataRate);
    const int keys = (flags & CodecCanKeyFrame) ? keyFrames : 0;
    m_useKeyFrames->setChecked(keys != 0);
    m_keyFrames->setValue(keys != 0 ? keys : kDefaultKeyFrames);
    // For DV, the three stored numbers are the DV format values rather than the quality, rate and
    // key-frame settings.
    if (flags & CodecIsDvEncoder) {
        m_dv[0] = quality;
        m_dv[1] = dataRate;
        m_dv[2] = keyFrames;
    } else {
        for (int i = 0; i < 3; ++i) m_dv[i] = kDvDefaults[i];
    }
    // selected stays -1 only when the list is empty; updateControls then disables OK.
    m_list->setCurrentRow(selected);
    updateControls();
}

int CodecDialog::selectedFlags() const {
    const int row = m_list->currentRow();
    // With no row selected the flags are 0, which is what updateControls and the Configure button
    // test against.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return 0;
    return m_entries[static_cast<size_t>(row)].capabilities;
}

void CodecDialog::updateControls() {
    const CodecControls c = EnabledCodecControls(selectedFlags(), m_useDataRate->isChecked(),
                                                 m_useKeyFrames->isChecked());
    m_options->setEnabled(c.options);
    m_qualityLabel->setEnabled(c.quality);
    m_quality->setEnabled(c.quality);
    m_useDataRate->setEnabled(c.dataRateBox);
    m_dataRateLabel->setEnabled(c.dataRate);
    m_dataRate->setEnabled(c.dataRate);
    m_useKeyFrames->setEnabled(c.keyFrameBox);
    m_keyFramesLabel->setEnabled(c.keyFrame);
    m_keyFrames->setEnabled(c.keyFrame);
    m_configure->setEnabled((selectedFlags() & CodecIsDvEncoder) != 0);
    m_ok->setEnabled(m_list->currentRow() >= 0);

    // DV silently changes the movie's size, rate and frame count; say so before OK.
    DvOutput dv;
    // The notice needs a DV encoder, an open layout (width above 0) and a successful DvOutputOf.
    // Otherwise it is hidden and its old text is left untouched.
    const bool notice = (selectedFlags() & CodecIsDvEncoder) != 0 && timeline.width > 0 &&
                        DvOutputOf(timeline.height, timeline.fps, timeline.frames, m_dv, &dv);
    if (notice) {
        m_dvNotice->setText(LookupText("DLGCODEC_DVNOTICE")
                                .arg(dv.width)
                                .arg(dv.height)
                                .arg(RateText(dv.fps))
                                .arg(timeline.width)
                                .arg(timeline.height)
                                .arg(RateText(timeline.fps))
                                .arg(timeline.frames)
                                .arg(dv.frames));
    }
    m_dvNotice->setVisible(notice);
}

void CodecDialog::accept() {
    const int row = m_list->currentRow();
    // With no valid row the dialog stays open and the fields are left unchanged.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return;
    const int flags = m_entries[static_cast<size_t>(row)].capabilities;
    const bool dv = (flags & CodecIsDvEncoder) != 0;
    identifier = m_entries[static_cast<size_t>(row)].identifier;
    // Each field mirrors load: a capable compressor takes the control's value, with 0 for an
    // unchecked box. A DV encoder takes its m_dv value, and any other compressor takes 0.
    quality = (flags & CodecCanQuality) ? m_quality->position() : dv ? m_dv[0] : 0;
    dataRate = (flags & CodecCanDataRate)
                   ? (m_useDataRate->isChecked() ? m_dataRate->position() : 0)
               : dv ? m_dv[1]
                    : 0;
    keyFrames = (flags & CodecCanKeyFrame)
                    ? (m_useKeyFrames->isChecked() ? m_keyFrames->position() : 0)
                : dv ? m_dv[2]
                     : 0;
    QDialog::accept();
}

// Cancelling returns false and leaves *codec untouched. On OK the four chosen values are formatted
// back into a settings string.
bool ChooseRenderCodec(QWidget* parent, const std::string& stored, std::string* codec) {
    CodecDialog dialog(parent);
    const CodecValues values = ParseCodecSettings(stored);
    dialog.identifier = values.identifier;
    dialog.quality = values.values[0];
    dialog.dataRate = values.values[1];
    dialog.keyFrames = values.values[2];
    if (dialog.exec() != QDialog::Accepted) return false;
    CodecValues chosen;
    chosen.identifier = dialog.identifier;
    chosen.values[0] = dialog.quality;
    chosen.values[1] = dialog.dataRate;
    chosen.values[2] = dialog.keyFrames;
    *codec = FormatCodecSettings(chosen);
    return true;
}
