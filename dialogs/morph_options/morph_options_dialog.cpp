#include "dialogs/morph_options/morph_options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/bridge/engine_facade.h"
#include "app/commands/command_controls.h"
#include "app/util/text_helpers.h"
#include "app/widgets/dialog_units.h"
#include "app/widgets/spin_edit.h"
#include "app/widgets/time_edit.h"
#include "dialogs/common/frame_time.h"

namespace {

constexpr int MaxFrames = 10000;
constexpr int MorphTypeComposite = 3;

}  // namespace

MorphOptionsDialog::MorphOptionsDialog(int morph, QWidget* parent)
    : QDialog(parent), m_morph(morph) {
    setObjectName(QStringLiteral("CMorphOptionsDlg"));
    setWindowTitle(LookupText("DLGMORPHOPTIONS"));
    BuildControls();
    Load();
}

void MorphOptionsDialog::BuildControls() {
    const DialogUnits du = DialogUnits::ForDialogs();
    setFixedSize(du.size(412, 165));

    m_framesGroup = new QGroupBox(LookupText("DLGMORPHOPTIONS_FRAMESTIME"), this);
    du.place(m_framesGroup, 4, 4, 404, 76);
    const char* framesKeys[3] = {"DLGMORPHOPTIONS_FRAMESTIME_FRAMES",
                                 "DLGMORPHOPTIONS_FRAMESTIME_FRAMESSTART",
                                 "DLGMORPHOPTIONS_FRAMESTIME_FRAMESEND"};
    const char* timeKeys[3] = {"DLGMORPHOPTIONS_FRAMESTIME_TIME",
                               "DLGMORPHOPTIONS_FRAMESTIME_TIMESTART",
                               "DLGMORPHOPTIONS_FRAMESTIME_TIMEEND"};
    for (int pair = 0; pair < 3; ++pair) {
        const int y = 16 + 16 * pair;
        auto* framesLabel = new QLabel(LookupText(framesKeys[pair]), this);
        du.place(framesLabel, 12, y + 2, 130, 8);
        m_frames[pair] = new SpinEdit(this);
        m_frames[pair]->setObjectName(QStringLiteral("Frames%1").arg(pair));
        m_frames[pair]->SetRange(pair == 0 ? 1 : 0, MaxFrames, 5);
        du.place(m_frames[pair], 144, y, 60, 12);
        framesLabel->setBuddy(m_frames[pair]);
        auto* timeLabel = new QLabel(LookupText(timeKeys[pair]), this);
        du.place(timeLabel, 208, y + 2, 130, 8);
        m_times[pair] = new TimeEdit(this);
        m_times[pair]->setObjectName(QStringLiteral("Time%1").arg(pair));
        du.place(m_times[pair], 340, y, 60, 12);
        timeLabel->setBuddy(m_times[pair]);
        m_framesLabels.push_back(framesLabel);
        m_framesLabels.push_back(timeLabel);

        connect(m_frames[pair], &SpinEdit::committed, this, [this, pair] { FramesToTime(pair); });
        connect(m_frames[pair], &SpinEdit::spun, this, [this, pair] { FramesToTime(pair); });
        connect(m_times[pair], &TimeEdit::committed, this, [this, pair] { TimeToFrames(pair); });
    }
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    du.place(m_note, 12, 64, 388, 10);

    auto* render = new QGroupBox(LookupText("DLGMORPHOPTIONS_RENDER"), this);
    du.place(render, 4, 84, 132, 76);
    auto check = [&](const char* key, int x, int y, int w) {
        auto* box = new QCheckBox(LookupText(key), this);
        du.place(box, x, y, w, 10);
        return box;
    };
    m_drawPicture[0] = check("DLGMORPHOPTIONS_RENDER_STARTPIC", 12, 96, 120);
    m_drawPicture[1] = check("DLGMORPHOPTIONS_RENDER_ENDPIC", 12, 108, 120);
    m_drawDots = check("DLGMORPHOPTIONS_RENDER_DOTS", 12, 120, 120);
    m_drawLines = check("DLGMORPHOPTIONS_RENDER_LINES", 12, 132, 120);
    m_drawTriangles = check("DLGMORPHOPTIONS_RENDER_TRIS", 12, 144, 120);

    auto* options = new QGroupBox(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS"), this);
    du.place(options, 140, 84, 204, 76);
    auto* colorLabel =
        new QLabel(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS_BACKGROUNDCOLOR"), this);
    du.place(colorLabel, 148, 98, 86, 8);
    m_color = new ColorPickerButton(this);
    m_color->setObjectName(QStringLiteral("BackgroundColor"));
    du.place(m_color, 236, 96, 100, 12);
    colorLabel->setBuddy(m_color);
    m_smooth = check("DLGMORPHOPTIONS_RENDEROPTIONS_SMOOTHPIXELS", 148, 112, 192);
    m_hideCornerDots = check("DLGMORPHOPTIONS_RENDEROPTIONS_HIDECORNERDOTS", 148, 124, 192);
    m_amountLabel = new QLabel(LookupText("DLGMORPHOPTIONS_RENDEROPTIONS_COMPOSITEAMOUNT"), this);
    du.place(m_amountLabel, 148, 142, 126, 8);
    m_amount = new DecimalSpinEdit(this);
    m_amount->setObjectName(QStringLiteral("CompositeAmount"));
    m_amount->SetRange(0.0, 100.0, 6);
    du.place(m_amount, 276, 140, 60, 12);
    m_amountLabel->setBuddy(m_amount);

    auto* ok = new QPushButton(LookupText("DLG_OK"), this);
    ok->setDefault(true);
    du.place(ok, 348, 124, 60, 16);
    auto* cancel = new QPushButton(LookupText("DLG_CANCEL"), this);
    du.place(cancel, 348, 144, 60, 16);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MorphOptionsDialog::Load() {
    EngineApi& engine = TheEngine();
    engine.GetFrameRate(&m_frameRate);
    m_note->setText(LookupText("DLGMORPHOPTIONS_FRAMESTIME_FPSMSG1") +
                    QString::asprintf("%.2f", static_cast<double>(m_frameRate))
                        .replace(QLatin1Char('.'), LookupText("UNITS_DECSEP")) +
                    LookupText("DLGMORPHOPTIONS_FRAMESTIME_FPSMSG2"));

    int frames = 0;
    engine.GetMorphFrames(m_morph, &frames);
    m_frames[0]->SetValue(frames);
    for (int side = 0; side < 2; ++side) {
        int hold = 0;
        engine.GetMorphHoldFrames(m_morph, side, &hold);
        m_frames[1 + side]->SetValue(hold);
    }
    for (int pair = 0; pair < 3; ++pair) FramesToTime(pair);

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
    m_color->SetColor(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
    on = 0;
    engine.GetMorphSmooth(m_morph, &on);
    m_smooth->setChecked(on != 0);
    on = 0;
    engine.GetMorphHideCornerDots(m_morph, &on);
    m_hideCornerDots->setChecked(on != 0);
    float amount = 50.0f;
    engine.GetMorphCompositeAmount(m_morph, &amount);
    m_amount->SetValue(amount);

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
    m_amountLabel->setEnabled(composite);
    m_amount->setEnabled(composite);
}

void MorphOptionsDialog::FramesToTime(int pair) {
    m_times[pair]->setSeconds(SecondsFromFrames(m_frames[pair]->position(), m_frameRate));
}

void MorphOptionsDialog::TimeToFrames(int pair) {
    SpinEdit* frames = m_frames[pair];
    frames->SetValue(
        FramesFromSeconds(m_times[pair]->seconds(), m_frameRate, frames->lower(), frames->upper()));
    // The time snaps to the whole frames actually set.
    FramesToTime(pair);
}

void MorphOptionsDialog::accept() {
    // A time typed into the field that still has the focus (OK by its shortcut) counts too.
    for (int pair = 0; pair < 3; ++pair)
        if (m_times[pair]->hasFocus() && m_times[pair]->isEnabled()) TimeToFrames(pair);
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
    engine.SetMorphBackgroundColor(m_morph, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    engine.SetMorphSmooth(m_morph, m_smooth->isChecked() ? 1 : 0);
    engine.SetMorphHideCornerDots(m_morph, m_hideCornerDots->isChecked() ? 1 : 0);
    engine.SetMorphCompositeAmount(m_morph, static_cast<float>(m_amount->position() * 0.01));
    engine.EndEdit();
    QDialog::accept();
}

bool RunMorphOptionsDialog(QWidget* parent, int morph) {
    MorphOptionsDialog dialog(morph, parent);
    return dialog.exec() == QDialog::Accepted;
}

#include "moc_morph_options_dialog.cpp"
