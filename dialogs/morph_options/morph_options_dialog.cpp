/*
 * Edits one morph's options: the transition and hold frame counts, each paired with a time at the
 * layout's frame rate, plus the drawing flags, the background colour, smoothing, hiding corner
 * dots and a photo mix's amount. The constructor builds the widgets and then load() fills them
 * from the engine. Each frames edit and its time edit stay in step through framesToTime and
 * timeToFrames, both of which use m_frameRate as read in load(). accept() writes every value back
 * and then calls EndEdit. Cancel goes straight to QDialog::reject and writes nothing.
 */
#include "dialogs/morph_options/morph_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/common/frame_time.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/color_picker_button.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/spin_edit.h"
#include "ui/widgets/time_edit.h"

namespace {

// Upper bound of all three frame edits. At 15 fps it caps any typed time at 10000 frames, shown as
// 11:06.67.
constexpr int MaxFrames = 10000;
// The engine's type code for a photo mix. load() compares the morph's type against it to choose
// which controls are enabled.
constexpr int MorphTypeComposite = 3;

}  // namespace

MorphOptionsDialog::MorphOptionsDialog(int morph, QWidget* parent)
    : QDialog(parent), m_morph(morph) {
    setObjectName(QStringLiteral("CMorphOptionsDlg"));
    setWindowTitle(LookupText("DLGMORPHOPTIONS"));
    buildControls();
    load();
}

void MorphOptionsDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();

    m_framesGroup = new QGroupBox(LookupText("DLGMORPHOPTIONS_FRAMESTIME"), this);
    auto* framesGrid = new QGridLayout(m_framesGroup);
    const char* framesKeys[3] = {"DLGMORPHOPTIONS_FRAMESTIME_FRAMES",
                                 "DLGMORPHOPTIONS_FRAMESTIME_FRAMESSTART",
                                 "DLGMORPHOPTIONS_FRAMESTIME_FRAMESEND"};
    const char* timeKeys[3] = {"DLGMORPHOPTIONS_FRAMESTIME_TIME",
                               "DLGMORPHOPTIONS_FRAMESTIME_TIMESTART",
                               "DLGMORPHOPTIONS_FRAMESTIME_TIMEEND"};
    // Three rows: 0 transition, 1 start hold, 2 end hold. Frames sit in column 1 and times in
    // column 4, and column 2 is a stretching gap between them.
    for (int pair = 0; pair < 3; ++pair) {
        auto* framesLabel = new QLabel(LookupText(framesKeys[pair]), this);
        framesGrid->addWidget(framesLabel, pair, 0);
        m_frames[pair] = new SpinEdit(this);
        m_frames[pair]->setObjectName(QStringLiteral("Frames%1").arg(pair));
        // A transition needs at least one frame, so a typed time of 0 ends up as 1 frame, while
        // holds may be 0.
        m_frames[pair]->setRange(pair == 0 ? 1 : 0, MaxFrames, 5);
        m_frames[pair]->setFixedWidth(du.x(60));
        framesGrid->addWidget(m_frames[pair], pair, 1);
        framesLabel->setBuddy(m_frames[pair]);
        auto* timeLabel = new QLabel(LookupText(timeKeys[pair]), this);
        framesGrid->addWidget(timeLabel, pair, 3);
        m_times[pair] = new TimeEdit(this);
        m_times[pair]->setObjectName(QStringLiteral("Time%1").arg(pair));
        m_times[pair]->setFixedWidth(du.x(60));
        framesGrid->addWidget(m_times[pair], pair, 4);
        timeLabel->setBuddy(m_times[pair]);
        // The labels are kept so that load() can disable them together with their edits for a
        // photo mix.
        m_framesLabels.push_back(framesLabel);
        m_framesLabels.push_back(timeLabel);

        // Frames update the time both when committed and when spun by a step. A time only converts
        // when committed, because timeToFrames also rewrites the time itself.
        connect(m_frames[pair], &SpinEdit::committed, this, [this, pair] { framesToTime(pair); });
        connect(m_frames[pair], &SpinEdit::spun, this, [this, pair] { framesToTime(pair); });
        connect(m_times[pair], &TimeEdit::committed, this, [this, pair] { timeToFrames(pair); });
    }
    // The gap column keeps a minimum width and takes all extra width, so the frames block stays at
    // the left and the times block at the right.
    framesGrid->setColumnMinimumWidth(2, du.x(8));
    framesGrid->setColumnStretch(2, 1);
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_note->setWordWrap(true);
    // The frame-rate note spans all five columns below the three rows. Its text is only set in
    // load(), once the rate is known.
    framesGrid->addWidget(m_note, 3, 0, 1, 5);

    auto* render = new QGroupBox(LookupText("DLGMORPHOPTIONS_RENDER"), this);
    auto* renderColumn = new QVBoxLayout(render);
    // Each call adds a checkbox to the given column. The [&] capture is used only while
    // buildControls runs.
    auto check = [&](const char* key, QBoxLayout* column) {
        auto* box = new QCheckBox(LookupText(key), this);
        column->addWidget(box);
        return box;
    };
    m_drawPicture[0] = check("DLGMORPHOPTIONS_RENDER_STARTPIC", renderColumn);
    m_drawPicture[1] = check("DLGMORPHOPTIONS_RENDER_ENDPIC", renderColumn);
    m_drawDots = check("DLGMORPHOPTIONS_RENDER_DOTS", renderColumn);
    m_drawLines = check("DLGMORPHOPTIONS_RENDER_LINES", renderColumn);
    m_drawTriangles = check("DLGMORPHOPTIONS_RENDER_TRIS", renderColumn);
    renderColumn->addStretch();

    auto* options = new QGroupBox(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS"), this);
    auto* optionsGrid = new QGridLayout(options);
    auto* colorLabel =
        new QLabel(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS_BACKGROUNDCOLOR"), this);
    optionsGrid->addWidget(colorLabel, 0, 0);
    m_color = new ColorPickerButton(this);
    m_color->setObjectName(QStringLiteral("BackgroundColor"));
    m_color->setFixedSize(du.size(100, 12));
    optionsGrid->addWidget(m_color, 0, 1);
    colorLabel->setBuddy(m_color);
    auto* optionChecks = new QVBoxLayout;
    optionsGrid->addLayout(optionChecks, 1, 0, 1, 2);
    m_smooth = check("DLGMORPHOPTIONS_RENDEROPTIONS_SMOOTHPIXELS", optionChecks);
    m_hideCornerDots = check("DLGMORPHOPTIONS_RENDEROPTIONS_HIDECORNERDOTS", optionChecks);
    m_amountLabel = new QLabel(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS_COMPOSITEAMOUNT"), this);
    optionsGrid->addWidget(m_amountLabel, 2, 0);
    m_amount = new DecimalSpinEdit(this);
    m_amount->setObjectName(QStringLiteral("CompositeAmount"));
    m_amount->setRange(0.0, 100.0, 6);
    m_amount->setFixedWidth(du.x(60));
    optionsGrid->addWidget(m_amount, 2, 1);
    m_amountLabel->setBuddy(m_amount);
    optionsGrid->setRowStretch(3, 1);

    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this, Qt::Vertical);

    auto* lower = new QHBoxLayout;
    lower->addWidget(render);
    lower->addWidget(options, 1);
    lower->addWidget(buttons, 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    // A fixed-size layout makes the dialog take its layout's size and keeps the user from resizing
    // it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(m_framesGroup);
    column->addLayout(lower);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MorphOptionsDialog::load() {
    EngineApi& engine = TheEngine();
    engine.GetFrameRate(&m_frameRate);
    // Turns the rate into two decimals and swaps the '.' for the localised separator, so 15 fps
    // shows as 15.00 when the separator is '.'.
    m_note->setText(LookupText("DLGMORPHOPTIONS_FRAMESTIME_FPSMSG1") +
                    QString::asprintf("%.2f", static_cast<double>(m_frameRate))
                        .replace(QLatin1Char('.'), LookupText("UNITS_DECSEP")) +
                    LookupText("DLGMORPHOPTIONS_FRAMESTIME_FPSMSG2"));

    int frames = 0;
    engine.GetMorphFrames(m_morph, &frames);
    // The frame edits must be filled before the framesToTime loop below, which derives every time
    // from them.
    m_frames[0]->setValue(frames);
    for (int side = 0; side < 2; ++side) {
        int hold = 0;
        engine.GetMorphHoldFrames(m_morph, side, &hold);
        m_frames[1 + side]->setValue(hold);
    }
    // Times are derived from the loaded frame counts rather than read from the engine.
    for (int pair = 0; pair < 3; ++pair) framesToTime(pair);

    for (int side = 0; side < 2; ++side) {
        int on = 0;
        engine.GetMorphDrawPicture(m_morph, side, &on);
        m_drawPicture[side]->setChecked(on != 0);
    }
    int on = 0;
    engine.GetMorphDrawDots(m_morph, &on);
    m_drawDots->setChecked(on != 0);
    on = 0;
    engine.GetMorphDrawLines(m_morph, &on);
    m_drawLines->setChecked(on != 0);
    on = 0;
    engine.GetMorphDrawTriangles(m_morph, &on);
    m_drawTriangles->setChecked(on != 0);

    int r = 0, g = 0, b = 0;
    engine.GetMorphBackgroundColor(m_morph, &r, &g, &b);
    // Packs the three channels as 0xRRGGBB, masking each to 8 bits. For example r 0x10, g 0x20 and
    // b 0x30 give 0x102030. accept() unpacks it in the same order.
    m_color->setColor(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
    on = 0;
    engine.GetMorphSmooth(m_morph, &on);
    m_smooth->setChecked(on != 0);
    on = 0;
    engine.GetMorphHideCornerDots(m_morph, &on);
    m_hideCornerDots->setChecked(on != 0);
    // 50 is kept if the engine call leaves amount untouched.
    float amount = 50.0f;
    engine.GetMorphCompositeAmount(m_morph, &amount);
    m_amount->setValue(amount);

    int type = 0;
    engine.GetMorphType(m_morph, &type);
    const bool composite = type == MorphTypeComposite;
    // A photo mix is a single frame, so its frames and times mean nothing.
    m_framesGroup->setEnabled(!composite);
    for (QLabel* label : m_framesLabels) label->setEnabled(!composite);
    for (int pair = 0; pair < 3; ++pair) {
        m_frames[pair]->setEnabled(!composite);
        m_times[pair]->setEnabled(!composite);
    }
    m_note->setEnabled(!composite);
    // The amount is the only control that is enabled for a photo mix and disabled otherwise.
    m_amountLabel->setEnabled(composite);
    m_amount->setEnabled(composite);
}

void MorphOptionsDialog::framesToTime(int pair) {
    // Reads position(), the clamped spin value, not the typed text.
    m_times[pair]->setSeconds(SecondsFromFrames(m_frames[pair]->position(), m_frameRate));
}

void MorphOptionsDialog::timeToFrames(int pair) {
    SpinEdit* frames = m_frames[pair];
    // Seconds become frames kept within the edit's own bounds. At 15 fps, 1.5 s gives 23 frames,
    // 1000 s is capped at 10000, and -5 s in a hold gives 0.
    frames->setValue(
        FramesFromSeconds(m_times[pair]->seconds(), m_frameRate, frames->lower(), frames->upper()));
    // The time snaps to the whole frames actually set.
    framesToTime(pair);
}

void MorphOptionsDialog::accept() {
    // A time typed into the field that still has the focus (OK by its shortcut) counts too.
    for (int pair = 0; pair < 3; ++pair)
        if (m_times[pair]->hasFocus() && m_times[pair]->isEnabled()) timeToFrames(pair);
    EngineApi& engine = TheEngine();
    // The spin positions are already clamped to their ranges, whatever the texts say.
    engine.SetMorphFrames(m_morph, m_frames[0]->position());
    engine.SetMorphHoldFrames(m_morph, 0, m_frames[1]->position());
    engine.SetMorphHoldFrames(m_morph, 1, m_frames[2]->position());
    engine.SetMorphDrawPicture(m_morph, 0, m_drawPicture[0]->isChecked() ? 1 : 0);
    engine.SetMorphDrawPicture(m_morph, 1, m_drawPicture[1]->isChecked() ? 1 : 0);
    engine.SetMorphDrawDots(m_morph, m_drawDots->isChecked() ? 1 : 0);
    engine.SetMorphDrawLines(m_morph, m_drawLines->isChecked() ? 1 : 0);
    engine.SetMorphDrawTriangles(m_morph, m_drawTriangles->isChecked() ? 1 : 0);
    const int rgb = m_color->color();
    // Unpacks the 0xRRGGBB value from the picker into separate channels, the reverse of load().
    engine.SetMorphBackgroundColor(m_morph, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    engine.SetMorphSmooth(m_morph, m_smooth->isChecked() ? 1 : 0);
    engine.SetMorphHideCornerDots(m_morph, m_hideCornerDots->isChecked() ? 1 : 0);
    // The amount is passed scaled by 0.01, so 25.5 in the edit is sent as 0.255.
    engine.SetMorphCompositeAmount(m_morph, static_cast<float>(m_amount->position() * 0.01));
    // Comes after all the setters. The tests show that one OK, even with nothing changed, adds
    // exactly one undo step.
    engine.EndEdit();
    QDialog::accept();
}

// Runs the dialog modally. It returns true only when accept() ran, which means the options were
// written.
bool RunMorphOptionsDialog(QWidget* parent, int morph) {
    MorphOptionsDialog dialog(morph, parent);
    return dialog.exec() == QDialog::Accepted;
}

#include "moc_morph_options_dialog.cpp"
