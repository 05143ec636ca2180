#pragma once

#include <QDialog>
#include <vector>

class DecimalSpinEdit;
class SpinEdit;
class TimeEdit;
class ColorPickerButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The "Morph Options" dialog of one morph: its transition and hold frames (each also shown as a
// time at the layout's frame rate), what is drawn, the background colour, smoothing, corner
// triangles and a photo mix's amount. It reads the morph when it opens; OK writes every option
// back, changed or not, as one undo step; Cancel writes nothing.
class MorphOptionsDialog : public QDialog {
    Q_OBJECT

public:
    MorphOptionsDialog(int morph, QWidget* parent = nullptr);

    // The three frames-and-time pairs: 0 transition, 1 start hold, 2 end hold.
    SpinEdit* framesEdit(int pair) const { return m_frames[pair]; }
    TimeEdit* timeEdit(int pair) const { return m_times[pair]; }
    QCheckBox* drawPicture(int side) const { return m_drawPicture[side]; }
    QCheckBox* drawDots() const { return m_drawDots; }
    QCheckBox* drawLines() const { return m_drawLines; }
    QCheckBox* drawTriangles() const { return m_drawTriangles; }
    QCheckBox* smooth() const { return m_smooth; }
    QCheckBox* hideCornerDots() const { return m_hideCornerDots; }
    ColorPickerButton* backgroundColor() const { return m_color; }
    DecimalSpinEdit* compositeAmount() const { return m_amount; }
    QLabel* frameRateNote() const { return m_note; }

    void accept() override;

private:
    void buildControls();
    void load();
    void framesToTime(int pair);
    void timeToFrames(int pair);

    int m_morph;
    float m_frameRate = 15.0f;
    QGroupBox* m_framesGroup = nullptr;
    std::vector<QLabel*> m_framesLabels;
    SpinEdit* m_frames[3] = {};
    TimeEdit* m_times[3] = {};
    QLabel* m_note = nullptr;
    QCheckBox* m_drawPicture[2] = {};
    QCheckBox* m_drawDots = nullptr;
    QCheckBox* m_drawLines = nullptr;
    QCheckBox* m_drawTriangles = nullptr;
    ColorPickerButton* m_color = nullptr;
    QCheckBox* m_smooth = nullptr;
    QCheckBox* m_hideCornerDots = nullptr;
    QLabel* m_amountLabel = nullptr;
    DecimalSpinEdit* m_amount = nullptr;
};

// Runs the dialog for a morph (the picture window's or the timeline's morph-options command);
// true when OK wrote the options.
bool RunMorphOptionsDialog(QWidget* parent, int morph);
