#pragma once

#include <QDialog>
#include <QFrame>

class SelectionSlider;
class ThemedLabel;
class TimeEdit;
class QRadioButton;

// The frame of an input movie under the dialog's slider, scaled to fit and centred.
class MovieFramePreview : public QFrame {
    Q_OBJECT

public:
    explicit MovieFramePreview(QWidget* parent = nullptr);
    void setPicture(int morph, int side) {
        m_morph = morph;
        m_side = side;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_morph = 0;
    int m_side = 0;
};

// The "Input Movie Options" dialog: which part of an input movie plays during its morph, set by
// its start or its end time (the other follows from the morph's length), with a slider over the
// whole movie, the frame under the slider and warnings when the morph runs past either end of
// the movie. While it is open the movie shows the frame under the slider; closing it in any way
// puts the movie back where it was, and OK then stores the new start time as one undo step.
class InputMovieOptionsDialog : public QDialog {
    Q_OBJECT

public:
    InputMovieOptionsDialog(int morph, int side, QWidget* parent = nullptr);

    TimeEdit* startEdit() const { return m_startEdit; }
    TimeEdit* endEdit() const { return m_endEdit; }
    QRadioButton* startMode() const { return m_startMode; }
    QRadioButton* endMode() const { return m_endMode; }
    SelectionSlider* slider() const { return m_slider; }
    ThemedLabel* durations() const { return m_durations; }
    ThemedLabel* warning(int i) const { return m_warnings[i]; }
    int morphLength() const { return m_morphLength; }
    int movieLength() const { return m_movieLength; }

    // Moves to slider position p (hundredths of a second).
    void updateTo(int p);

    void accept() override;
    void reject() override;

private:
    void buildControls();
    void onFieldCommitted(bool startField);
    void onModeChanged(bool startMode);

    int m_morph;
    int m_side;
    int m_morphLength = 0;
    int m_movieLength = 0;
    bool m_inStartMode = true;
    double m_savedTime = 0.0;
    bool m_updating = false;
    TimeEdit* m_startEdit = nullptr;
    TimeEdit* m_endEdit = nullptr;
    QRadioButton* m_startMode = nullptr;
    QRadioButton* m_endMode = nullptr;
    ThemedLabel* m_durations = nullptr;
    SelectionSlider* m_slider = nullptr;
    ThemedLabel* m_warnings[2] = {};
    MovieFramePreview* m_preview = nullptr;
};

// Runs the dialog for input-movie picture `side` (0, 1) of a morph (the picture window's
// input-movie command); true when OK stored a start time.
bool RunInputMovieOptionsDialog(QWidget* parent, int morph, int side);
