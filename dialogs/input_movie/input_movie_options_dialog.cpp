/*
 * Runs the input-movie options dialog. The constructor reads the movie's current time, the morph's
 * frame count and frame rate, and the movie's length from the engine, builds the controls, then
 * moves to the stored start time. Every change ends in updateTo: a slider move, a committed time
 * field or a mode switch. updateTo sets the slider, its selection, both fields and the warnings,
 * moves the engine's movie to the slider position and repaints the preview. accept and reject both
 * restore the saved movie time first; only accept then stores a start time and ends the engine
 * edit.
 */
#include "dialogs/input_movie/input_movie_options_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/common/frame_time.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"
#include "ui/widgets/theme_colors.h"
#include "ui/widgets/themed_controls.h"
#include "ui/widgets/time_edit.h"

namespace {

// Converts hundredths of a second to seconds for FormatTimeText; 200 becomes 2.0, which the dialog
// shows as 0:02.00.
QString TimeText(int hundredths) {
    return FormatTimeText(hundredths / 100.0, false, false);
}

}  // namespace

MovieFramePreview::MovieFramePreview(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The paint event fills the whole contents rectangle itself, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MovieFramePreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    QPainter painter(this);
    painter.fillRect(client, palette().color(QPalette::Base));
    int width = client.width();
    int height = client.height();
    const uint32_t* pixels = nullptr;
    // width and height go in as the space available and come back as the picture's size. A failed
    // call, no pixels or an empty size leaves only the base fill.
    if (width < 1 || height < 1 ||
        TheEngine().RenderPicturePreview(m_morph, m_side, &width, &height, true, &pixels) != 0 ||
        pixels == nullptr || width < 1 || height < 1)
        return;
    // The QImage wraps the engine's buffer without copying it, four bytes per pixel in each row,
    // so it is used only within this call.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                       QImage::Format_RGB32);
    // Centred in the contents rectangle: a 4x4 picture in a 200x150 area lands at offset (98, 73).
    // The rows are drawn flipped top to bottom.
    painter.drawImage(client.left() + (client.width() - width) / 2,
                      client.top() + (client.height() - height) / 2, image.mirrored(false, true));
}

InputMovieOptionsDialog::InputMovieOptionsDialog(int morph, int side, QWidget* parent)
    : QDialog(parent), m_morph(morph), m_side(side) {
    setObjectName(QStringLiteral("CInputMovieOptionsDlg"));
    setWindowTitle(LookupText("DLGINPUTMOVIEOPTIONS"));
    // The themed texts and the slider sit on the style's face colour; so does the dialog.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ThemeColor(CurrentVisualStyle(), Theme3DFace));
    setPalette(colors);
    buildControls();

    EngineApi& engine = TheEngine();
    // The movie's time before the dialog moves it; accept and reject both put it back.
    engine.GetInputMovieTime(m_morph, m_side, &m_savedTime);
    // These defaults hold if the engine leaves the outputs untouched; with no frames the morph
    // length is 0.
    float fps = 15.0f;
    int frames = 0;
    engine.GetFrameRate(&fps);
    engine.GetMorphFrames(m_morph, &frames);
    // Both lengths are in hundredths of a second: 30 frames at 15 fps is 2 s, so 200.
    m_morphLength = RoundedHundredths(SecondsFromFrames(frames, fps));
    m_movieLength = RoundedHundredths(engine.GetInputMovieLength(m_morph, m_side));

    // Checking the start mode fires onModeChanged(true), which sets the fields' enabled state and
    // then returns early because m_inStartMode is already true.
    m_startMode->setChecked(true);
    m_startEdit->setEnabled(true);
    m_endEdit->setEnabled(false);
    m_durations->setText(
        LookupText("DLGINPUTMOVIEOPTIONS_DURATION_MORPH") + TimeText(m_morphLength) +
        LookupText("DLGINPUTMOVIEOPTIONS_DURATION_MOVIE") + TimeText(m_movieLength));
    // The range must be set before updateTo, since setValue clamps to it. The tick interval gives
    // about ten ticks: a movie of 1000 gets a tick every 101.
    m_slider->setRange(0, m_movieLength);
    m_slider->setTickInterval(m_movieLength / 10 + 1);
    m_preview->setPicture(m_morph, m_side);
    float start = 0.0f;
    engine.GetInputMovieStartTime(m_morph, m_side, &start);
    // Start mode is on, so the slider position is the start time: 1.234 s becomes 123.
    updateTo(HundredthsFromSeconds(start));
}

void InputMovieOptionsDialog::buildControls() {
    const DialogUnits du = DialogUnits::forDialogs();
    auto* note = new ThemedLabel(LookupText("DLGINPUTMOVIEOPTIONS_NOTE"), this);
    note->setWordWrap(true);
    m_startMode = new QRadioButton(LookupText("DLGINPUTMOVIEOPTIONS_STARTTIME"), this);
    m_startEdit = new TimeEdit(this);
    m_startEdit->setObjectName(QStringLiteral("StartTime"));
    m_startEdit->setFixedWidth(du.x(60));
    m_endMode = new QRadioButton(LookupText("DLGINPUTMOVIEOPTIONS_ENDTIME"), this);
    m_endEdit = new TimeEdit(this);
    m_endEdit->setObjectName(QStringLiteral("EndTime"));
    m_endEdit->setFixedWidth(du.x(60));
    m_durations = new ThemedLabel(QString(), this);
    m_slider = new SelectionSlider(Qt::Horizontal, this);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setMinimumHeight(du.y(24));
    for (int i = 0; i < 2; ++i) {
        m_warnings[i] = new ThemedLabel(QString(), this);
        // A warning comes and goes as the slider moves; its line stays so nothing jumps.
        m_warnings[i]->setMinimumHeight(m_warnings[i]->fontMetrics().height());
    }
    m_preview = new MovieFramePreview(this);
    m_preview->setMinimumSize(du.size(216, 150));
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this, Qt::Vertical);

    auto* times = new QHBoxLayout;
    times->addWidget(m_startMode);
    times->addWidget(m_startEdit);
    times->addStretch();
    times->addWidget(m_endMode);
    times->addWidget(m_endEdit);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_preview, 1);
    lower->addWidget(buttons, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout(this);
    // With a fixed-size constraint the dialog stays at its layout's size hint and cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(note);
    column->addLayout(times);
    column->addWidget(m_durations);
    column->addWidget(m_slider);
    column->addWidget(m_warnings[0]);
    column->addWidget(m_warnings[1]);
    column->addLayout(lower);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // updateTo sets the slider again, which emits valueChanged once more; m_updating stops that
    // second call.
    connect(m_slider, &QSlider::valueChanged, this, [this](int p) { updateTo(p); });
    connect(m_startEdit, &TimeEdit::committed, this, [this] { onFieldCommitted(true); });
    connect(m_endEdit, &TimeEdit::committed, this, [this] { onFieldCommitted(false); });
    // toggled fires both for the button being unchecked and for the one being checked; only the
    // checked one is acted on.
    connect(m_startMode, &QRadioButton::toggled, this, [this](bool on) {
        if (on) onModeChanged(true);
    });
    connect(m_endMode, &QRadioButton::toggled, this, [this](bool on) {
        if (on) onModeChanged(false);
    });
}

void InputMovieOptionsDialog::updateTo(int p) {
    // Re-entry guard: setValue below emits valueChanged, which would call updateTo again.
    if (m_updating) return;
    m_updating = true;
    // Computed in long long so that p plus the morph length cannot overflow int. In start mode p
    // is the start; in end mode it is the end. For example, end mode with p 700 and a morph of 200
    // gives 500..700.
    const long long start = m_inStartMode ? p : static_cast<long long>(p) - m_morphLength;
    const long long end = m_inStartMode ? static_cast<long long>(p) + m_morphLength : p;
    // setValue clamps p to 0..movie length, but start and end still follow the unclamped p.
    m_slider->setValue(p);
    m_slider->setSelection(static_cast<int>(start), static_cast<int>(end));
    m_startEdit->setSeconds(start / 100.0);
    m_endEdit->setSeconds(end / 100.0);

    // There are up to two warnings, the beginning one first; a single warning goes in the first
    // label. For example, a movie of 150 with start 0 and a morph of 200 gives an end of 200,
    // which is 50 past the end and is shown as 0:00.50.
    QStringList warnings;
    if (start < 0)
        warnings << LookupText("DLGINPUTMOVIEOPTIONS_WARNING_BEGINNING") +
                        FormatTimeText(-start / 100.0, false, false);
    if (end > m_movieLength)
        warnings << LookupText("DLGINPUTMOVIEOPTIONS_WARNING_LAST") +
                        FormatTimeText((end - m_movieLength) / 100.0, false, false);
    for (int i = 0; i < 2; ++i) {
        // Updates are off while the text changes; re-enabling them schedules one repaint.
        m_warnings[i]->setUpdatesEnabled(false);
        m_warnings[i]->setText(i < warnings.size() ? warnings[i] : QString());
        m_warnings[i]->setUpdatesEnabled(true);
    }
    // The movie is moved to the slider position and the preview is repainted at once, so it shows
    // that frame.
    TheEngine().SetInputMovieTime(m_morph, m_side, p / 100.0);
    m_preview->repaint();
    m_updating = false;
}

void InputMovieOptionsDialog::onFieldCommitted(bool startField) {
    // Only the field of the current mode drives the slider; a commit from the other field is
    // ignored.
    if (startField != m_inStartMode) return;
    const TimeEdit* edit = startField ? m_startEdit : m_endEdit;
    updateTo(HundredthsFromSeconds(edit->seconds()));
}

void InputMovieOptionsDialog::onModeChanged(bool startMode) {
    // The enabled fields are set even when the mode is unchanged, as happens on the constructor's
    // first check.
    m_startEdit->setEnabled(startMode);
    m_endEdit->setEnabled(!startMode);
    if (startMode == m_inStartMode) return;
    m_inStartMode = startMode;
    // The same part of the movie stays chosen; the slider now drives its other end.
    const long long p =
        startMode
            ? static_cast<long long>(HundredthsFromSeconds(m_endEdit->seconds())) - m_morphLength
            : static_cast<long long>(HundredthsFromSeconds(m_startEdit->seconds())) + m_morphLength;
    // Clamped so the cast to int cannot wrap. For example, a start of 123 switching to end mode
    // gives p = 323.
    updateTo(static_cast<int>(std::clamp<long long>(p, -MaxHundredths, MaxHundredths)));
}

void InputMovieOptionsDialog::accept() {
    EngineApi& engine = TheEngine();
    // The movie goes back first; what is stored is the start time, not the slider position.
    engine.SetInputMovieTime(m_morph, m_side, m_savedTime);
    // In end mode the start is the end minus the morph's length: 9 s - 2 s = 7 s.
    const double start =
        m_inStartMode ? m_startEdit->seconds() : m_endEdit->seconds() - m_morphLength / 100.0;
    engine.SetInputMovieStartTime(m_morph, m_side, static_cast<float>(start));
    // Only accept reaches EndEdit; reject, and every close that goes through it, never does.
    engine.EndEdit();
    QDialog::accept();
}

void InputMovieOptionsDialog::reject() {
    // Escape and closing the window come here too: the movie goes back to where it was.
    TheEngine().SetInputMovieTime(m_morph, m_side, m_savedTime);
    QDialog::reject();
}

// Modal; the dialog lives on the stack for the length of the call.
bool RunInputMovieOptionsDialog(QWidget* parent, int morph, int side) {
    InputMovieOptionsDialog dialog(morph, side, parent);
    return dialog.exec() == QDialog::Accepted;
}

#include "moc_input_movie_options_dialog.cpp"
