/*
 * Edits the layout's output settings in a fixed-size dialog of five groups. The constructor builds
 * the controls, then load fills them from the OutputSettingsStore and the stored codec text. Each
 * change to the format, to the file, HTML or end-quality boxes, or to the loop choice calls
 * updateControls, which enables controls from EnabledOutputControls. The frame-rate field is
 * normalized on Enter, on losing focus and on OK. The codec values wait in members between the
 * codec dialog and accept, which gathers every control into one OutputSettings and writes it to
 * the store before closing.
 */
#include "dialogs/timeline_options/timeline_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/codec/codec_dialog.h"
#include "dialogs/codec/codec_settings.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"

namespace {

const char* const kFrameRates[] = {"8.00",  "10.00", "12.00", "15.00",
                                   "24.00", "25.00", "29.97", "30.00"};

// The three values travel in a fixed order of quality, data rate and key frames; they and the
// identifier are written back only when the dialog is accepted.
bool RunCodecDialog(QWidget* parent, std::string* identifier, int values[3]) {
    CodecDialog dialog(parent);
    dialog.withPrompt = true;
    dialog.identifier = *identifier;
    dialog.quality = values[0];
    dialog.dataRate = values[1];
    dialog.keyFrames = values[2];
    if (dialog.exec() != QDialog::Accepted) return false;
    *identifier = dialog.identifier;
    values[0] = dialog.quality;
    values[1] = dialog.dataRate;
    values[2] = dialog.keyFrames;
    return true;
}

}  // namespace

TimelineOptionsDialog::TimelineOptionsDialog(OutputSettingsStore& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_codecEditor(RunCodecDialog) {
    setObjectName(QStringLiteral("CTimelineOptionsDlg"));
    setWindowTitle(LookupText("DLGTIMELINEOPTIONS"));
    // An empty separator text falls back to "." so frame rates still format and parse.
    m_decimalSeparator = LookupText("UNITS_DECSEP");
    if (m_decimalSeparator.isEmpty()) m_decimalSeparator = QStringLiteral(".");
    // The controls must exist before load fills them; m_codecEditor starts as RunCodecDialog, and
    // editCodec skips it when it is empty.
    buildControls();
    load();
}

void TimelineOptionsDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();
    // Each group's controls sit in a grid: a label, then its field, in columns 0 and 1 (and 2
    // and 3 for a second pair on the same row).
    QGridLayout* grid = nullptr;
    // Every helper below adds to grid, which group() replaces, so each control lands in the grid
    // of the group created most recently; the calls must stay in group order.
    auto group = [&](const char* key) {
        auto* box = new QGroupBox(LookupText(key), this);
        grid = new QGridLayout(box);
        return box;
    };
    auto label = [&](const char* key, int row, int column) {
        auto* text = new QLabel(LookupText(key), this);
        grid->addWidget(text, row, column);
        return text;
    };
    // w is a width in dialog units; lower, upper and chars set the SpinEdit's range and digit
    // count, and the label becomes the field's buddy so its mnemonic focuses the field.
    auto spin = [&](const char* name, QLabel* buddy, int row, int column, int w, int lower,
                    int upper, int chars) {
        auto* edit = new SpinEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setRange(lower, upper, chars);
        edit->setFixedWidth(du.x(w));
        grid->addWidget(edit, row, column, Qt::AlignLeft);
        buddy->setBuddy(edit);
        return edit;
    };
    // Check boxes start in column 0 and span the given number of columns.
    auto check = [&](const char* key, int row, int columns) {
        auto* box = new QCheckBox(LookupText(key), this);
        grid->addWidget(box, row, 0, 1, columns);
        return box;
    };
    auto list = [&](const char* name, QLabel* buddy, int row, int column) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        grid->addWidget(combo, row, column);
        buddy->setBuddy(combo);
        return combo;
    };

    QGroupBox* size = group("DLGTIMELINEOPTIONS_SIZE");
    // Width and height both accept 1 to 32767.
    m_width = spin("Width", label("DLGTIMELINEOPTIONS_SIZE_WIDTH", 0, 0), 0, 1, 60, 1, 32767, 5);
    m_height = spin("Height", label("DLGTIMELINEOPTIONS_SIZE_HEIGHT", 0, 2), 0, 3, 60, 1, 32767, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    QGroupBox* file = group("DLGTIMELINEOPTIONS_FILE");
    m_format = list("Format", label("DLGTIMELINEOPTIONS_FILE_FORMAT", 0, 0), 0, 1);
    m_codecButton = new QPushButton(LookupText("DLGTIMELINEOPTIONS_FILE_CODEC"), this);
    grid->addWidget(m_codecButton, 0, 2);
    m_useFile = check("DLGTIMELINEOPTIONS_FILE_USEFILE", 1, 3);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("File"));
    grid->addWidget(m_file, 2, 0, 1, 3);
    m_browse = new QPushButton(LookupText("DLGTIMELINEOPTIONS_FILE_BROWSE"), this);
    grid->addWidget(m_browse, 3, 2);
    m_makeHtml = check("DLGTIMELINEOPTIONS_FILE_MAKEHTML", 3, 2);
    m_openAfterRender = check("DLGTIMELINEOPTIONS_FILE_OPEN", 4, 2);
    grid->setColumnStretch(1, 1);

    QGroupBox* transparency = group("DLGTIMELINEOPTIONS_TRANSPARENCY");
    m_morphAlpha = check("DLGTIMELINEOPTIONS_TRANSPARENCY_USEALPHA", 0, 2);
    m_thresholdLabel = label("DLGTIMELINEOPTIONS_TRANSPARENCY_THRESHHOLD", 1, 0);
    m_threshold = spin("Threshold", m_thresholdLabel, 1, 1, 40, 0, 255, 3);
    grid->setColumnStretch(1, 1);

    QGroupBox* quality = group("DLGTIMELINEOPTIONS_QUALITY");
    m_qualityLabel = label("DLGTIMELINEOPTIONS_QUALITY_QUALITY", 0, 0);
    m_quality = spin("Quality", m_qualityLabel, 0, 1, 40, 1, 100, 3);
    m_useEndQuality = check("DLGTIMELINEOPTIONS_QUALITY_USEENDQUALITY", 1, 2);
    m_endQualityLabel = label("DLGTIMELINEOPTIONS_QUALITY_ENDQUALITY", 2, 0);
    m_endQuality = spin("EndQuality", m_endQualityLabel, 2, 1, 40, 1, 100, 3);
    m_speedLabel = label("DLGTIMELINEOPTIONS_QUALITY_RENDERSPEED", 3, 0);
    m_speed = spin("RenderSpeed", m_speedLabel, 3, 1, 40, 1, 15, 2);
    grid->setColumnStretch(1, 1);

    QGroupBox* playback = group("DLGTIMELINEOPTIONS_PLAYBACK");
    m_fpsLabel = label("DLGTIMELINEOPTIONS_PLAYBACK_FPS", 0, 0);
    m_fps = list("FramesPerSecond", m_fpsLabel, 0, 1);
    // Editable so any rate can be typed; NoInsert keeps typed values out of the preset list.
    m_fps->setEditable(true);
    m_fps->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kFrameRates)
        m_fps->addItem(QString::fromLatin1(rate).replace(QLatin1Char('.'), m_decimalSeparator));
    m_directionLabel = label("DLGTIMELINEOPTIONS_PLAYBACK_DIRECTION", 1, 0);
    m_direction = list("Direction", m_directionLabel, 1, 1);
    AddLocalizedComboItem(m_direction, "DLGTIMELINEOPTIONS_PLAYBACK_DIRECTION_FORWARD", 0);
    AddLocalizedComboItem(m_direction, "DLGTIMELINEOPTIONS_PLAYBACK_DIRECTION_BACKWARD", 1);
    AddLocalizedComboItem(m_direction, "DLGTIMELINEOPTIONS_PLAYBACK_DIRECTION_BOTH", 2);
    m_loopLabel = label("DLGTIMELINEOPTIONS_PLAYBACK_LOOP", 2, 0);
    m_loop = list("Loop", m_loopLabel, 2, 1);
    // Item indexes 0, 1 and 2 match LoopItem, which load, updateControls and accept rely on.
    AddLocalizedComboItem(m_loop, "DLGTIMELINEOPTIONS_PLAYBACK_LOOP_FOREVER", 0);
    AddLocalizedComboItem(m_loop, "DLGTIMELINEOPTIONS_PLAYBACK_LOOP_ONCE", 1);
    AddLocalizedComboItem(m_loop, "DLGTIMELINEOPTIONS_PLAYBACK_LOOP_MORE", 2);
    m_loopCountLabel = label("DLGTIMELINEOPTIONS_PLAYBACK_LOOPCOUNT", 3, 0);
    m_loopCount = spin("LoopCount", m_loopCountLabel, 3, 1, 48, 2, 32767, 5);
    m_waitForLoad = check("DLGTIMELINEOPTIONS_PLAYBACK_WAITLOAD", 4, 2);
    grid->setRowStretch(5, 1);

    auto* note = new QLabel(LookupText("DLGTIMELINEOPTIONS_NOTE"), this);
    note->setWordWrap(true);
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this);

    auto* left = new QVBoxLayout;
    left->addWidget(size);
    left->addWidget(file);
    left->addWidget(transparency);
    auto* right = new QVBoxLayout;
    right->addWidget(quality);
    right->addWidget(playback, 1);
    auto* groups = new QHBoxLayout;
    groups->addLayout(left, 3);
    groups->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(buttons);
    auto* column = new QVBoxLayout(this);
    // The dialog takes its layout's size hint and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(groups);
    column->addLayout(bottom);

    // Enter in a value field commits that field; it never closes the dialog.
    m_file->installEventFilter(this);
    m_fps->installEventFilter(this);
    // The editable combo's text is typed into its line edit, so that is filtered too.
    if (m_fps->lineEdit()) m_fps->lineEdit()->installEventFilter(this);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an item, so the setCurrentIndex in load does not
    // clear the file name.
    connect(m_format, &QComboBox::activated, this, &TimelineOptionsDialog::onFormatChosen);
    connect(m_useFile, &QCheckBox::toggled, this, &TimelineOptionsDialog::updateControls);
    connect(m_makeHtml, &QCheckBox::toggled, this, &TimelineOptionsDialog::updateControls);
    connect(m_useEndQuality, &QCheckBox::toggled, this, &TimelineOptionsDialog::updateControls);
    connect(m_loop, &QComboBox::currentIndexChanged, this, &TimelineOptionsDialog::updateControls);
    connect(m_codecButton, &QPushButton::clicked, this, &TimelineOptionsDialog::editCodec);
    connect(m_browse, &QPushButton::clicked, this, &TimelineOptionsDialog::browse);
}

void TimelineOptionsDialog::load() {
    const OutputSettings s = m_store.read();
    for (const auto& [label, type] : m_store.outputTypes())
        if (type != ToInt(OutputType::OutputQuickTime)) m_format->addItem(label, type);
    m_width->setValue(s.width);
    m_height->setValue(s.height);
    const int index = m_format->findData(s.output);
    m_format->setCurrentIndex(index >= 0 ? index : 0);

    const CodecValues codec = ParseCodecSettings(s.codec);
    m_codecIdentifier = codec.identifier;
    for (int i = 0; i < 3; ++i) m_codecValues[i] = codec.values[i];

    // The use-file box follows whether a file name is stored; m_readFile keeps the stored bytes so
    // accept can write them back unchanged.
    m_useFile->setChecked(!s.file.empty());
    m_readFile = s.file;
    m_file->setText(QFile::decodeName(s.file.c_str()));
    m_makeHtml->setChecked(s.makehtml != 0);
    m_openAfterRender->setChecked(s.open_after_render != 0);
    m_morphAlpha->setChecked(s.morph_alpha != 0);
    m_threshold->setValue(s.treshhold);
    m_quality->setValue(s.quality);
    m_useEndQuality->setChecked(s.endquality != 0);
    // With end quality off (0), the field starts from the quality value.
    m_endQuality->setValue(s.endquality != 0 ? s.endquality : s.quality);
    m_speed->setValue(s.render_speed);
    m_fps->setEditText(FormatFrameRate(s.fps, m_decimalSeparator));
    m_direction->setCurrentIndex(s.direction >= 0 && s.direction <= 2 ? s.direction : 0);
    // Stored loop values 0 and 1 select their items; any other value, for example 5, selects the
    // count item with 5 in the count field.
    m_loop->setCurrentIndex(s.loop == 0 || s.loop == 1 ? s.loop : LoopCountItem);
    m_loopCount->setValue(s.loop);
    m_waitForLoad->setChecked(s.waitload != 0);
    // Makes the enabling match the loaded state even where setChecked changed nothing and so
    // emitted no signal.
    updateControls();
}

int TimelineOptionsDialog::selectedType() const {
    // 0 when the format list has no current item.
    return m_format->currentIndex() >= 0 ? m_format->currentData().toInt() : 0;
}

void TimelineOptionsDialog::updateControls() {
    const OutputControls c =
        EnabledOutputControls(selectedType(), m_useFile->isChecked(), m_makeHtml->isChecked(),
                              m_useEndQuality->isChecked(), m_loop->currentIndex());
    m_codecButton->setEnabled(c.codec);
    m_useFile->setEnabled(c.useFile);
    m_file->setEnabled(c.file);
    m_browse->setEnabled(c.file);
    m_qualityLabel->setEnabled(c.quality);
    m_quality->setEnabled(c.quality);
    // The use-end-quality box follows quality, while the end-quality field also needs that box
    // ticked.
    m_useEndQuality->setEnabled(c.quality);
    m_endQualityLabel->setEnabled(c.endQuality);
    m_endQuality->setEnabled(c.endQuality);
    m_fpsLabel->setEnabled(c.playback);
    m_fps->setEnabled(c.playback);
    m_directionLabel->setEnabled(c.playback);
    m_direction->setEnabled(c.playback);
    m_loopLabel->setEnabled(c.loop);
    m_loop->setEnabled(c.loop);
    m_loopCountLabel->setEnabled(c.loopCount);
    m_loopCount->setEnabled(c.loopCount);
    m_waitForLoad->setEnabled(c.waitForLoad);
}

void TimelineOptionsDialog::onFormatChosen() {
    // A name of the old type would not fit the new one.
    m_file->clear();
    updateControls();
}

void TimelineOptionsDialog::normalizeFrameRateField() {
    m_fps->setEditText(FormatFrameRate(NormalizeFrameRate(m_fps->currentText(), m_decimalSeparator),
                                       m_decimalSeparator));
}

bool TimelineOptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool fps = watched == m_fps || (m_fps && watched == m_fps->lineEdit());
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed in both the file field and the frame-rate field so it never reaches
        // the OK button; only the frame-rate field is normalized.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (fps) normalizeFrameRateField();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && fps) {
        normalizeFrameRateField();
    }
    return QDialog::eventFilter(watched, event);
}

void TimelineOptionsDialog::editCodec() {
    // Works on copies so a cancelled codec dialog leaves the stored identifier and values
    // untouched.
    std::string identifier = m_codecIdentifier;
    int values[3] = {m_codecValues[0], m_codecValues[1], m_codecValues[2]};
    if (!m_codecEditor || !m_codecEditor(this, &identifier, values)) return;
    m_codecIdentifier = identifier;
    for (int i = 0; i < 3; ++i) m_codecValues[i] = values[i];
}

void TimelineOptionsDialog::browse() {
    FileDialogRequest request;
    request.save = true;
    request.caption = LookupText("DLGTIMELINEOPTIONS_FILE_USEFILE");
    // The filter comes from the format selected now; no overwrite question is asked here, and an
    // empty path leaves the field as it was.
    request.filter = m_store.outputTypeFilter(selectedType());
    request.fileName = m_file->text();
    request.overwritePrompt = false;
    const FileDialogChoice choice = TheFileDialogs().choose(this, request);
    if (!choice.path.isEmpty()) m_file->setText(choice.path);
}

void TimelineOptionsDialog::accept() {
    // A rate typed and confirmed without leaving the field is taken as leaving it would.
    normalizeFrameRateField();
    OutputSettings s;
    s.output = selectedType();
    // Only AVI stores codec text; other types leave s.codec empty.
    if (s.output == ToInt(OutputType::OutputAvi)) {
        CodecValues codec;
        codec.identifier = m_codecIdentifier;
        for (int i = 0; i < 3; ++i) codec.values[i] = m_codecValues[i];
        s.codec = FormatStoredCodec(codec);
    }
    if (m_useFile->isChecked()) {
        const QString file = m_file->text();
        // If the text still equals the decoded stored name, the stored bytes are written back
        // rather than re-encoded; an unticked box writes an empty name.
        s.file = file == QFile::decodeName(m_readFile.c_str())
                     ? m_readFile
                     : QFile::encodeName(file).toStdString();
    }
    s.makehtml = m_makeHtml->isChecked() ? 1 : 0;
    s.open_after_render = m_openAfterRender->isChecked() ? 1 : 0;
    s.width = m_width->position();
    s.height = m_height->position();
    s.morph_alpha = m_morphAlpha->isChecked() ? 1 : 0;
    s.treshhold = m_threshold->position();
    s.quality = m_quality->position();
    // 0 stores end quality as off, which load reads back as an unticked box.
    s.endquality = m_useEndQuality->isChecked() ? m_endQuality->position() : 0;
    s.render_speed = m_speed->position();
    // Read again from the text, so the stored rate is above 0 and at most 99.99, or 15.
    s.fps = static_cast<float>(NormalizeFrameRate(m_fps->currentText(), m_decimalSeparator));
    s.direction = std::max(0, m_direction->currentIndex());
    const int loop = m_loop->currentIndex();
    // The count item stores the count field's value; otherwise the index 0 or 1 is stored, with
    // max turning -1 (no current item) into 0.
    s.loop = loop == LoopCountItem ? m_loopCount->position() : std::max(0, loop);
    s.waitload = m_waitForLoad->isChecked() ? 1 : 0;
    // The store gets every field at once, before the dialog closes.
    m_store.write(s);
    QDialog::accept();
}

bool RunTimelineOptionsDialog(QWidget* parent) {
    // True when the user closed with OK, after the settings were written.
    TimelineOptionsDialog dialog(LayoutOutputSettings(), parent);
    return dialog.exec() == QDialog::Accepted;
}
