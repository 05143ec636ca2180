#pragma once

#include <QDialog>

class DecimalSpinEdit;
class QComboBox;
class QPushButton;

// "Insert Key Frame": which morph (not a photo mix) and where along it, in percent. It only
// collects the values; the command that opens it creates the key frame.
class InsertKeyFrameDialog : public QDialog {
    Q_OBJECT

public:
    // morph: the morph to preselect (the first listed one when it is not listed).
    InsertKeyFrameDialog(int morph, QWidget* parent = nullptr);

    // After OK: the chosen morph (-1 when none is listed) and location in percent.
    int morph() const { return m_morph; }
    float location() const { return m_location; }

    QComboBox* morphList() const { return m_list; }
    DecimalSpinEdit* locationEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;

private:
    int m_morph;
    float m_location = 50.0f;
    QComboBox* m_list = nullptr;
    DecimalSpinEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};

// "Interpolate Selected Dots": between which two states the dots of a key frame are to be
// interpolated: the first picture or an earlier key frame, and a later key frame or the second
// picture. It only collects the choice; the command interpolates.
class InterpolateDialog : public QDialog {
    Q_OBJECT

public:
    // side: -1 the morph's own key frames, 0 or 1 those of an input movie; location: the key
    // frame being edited, in hundredths of a percent.
    InterpolateDialog(int morph, int side, int location, QWidget* parent = nullptr);

    // After OK: -1 for the first (from) or second (to) picture, else a key-frame location.
    int from() const { return m_from; }
    int to() const { return m_to; }

    QComboBox* fromList() const { return m_fromList; }
    QComboBox* toList() const { return m_toList; }

    void accept() override;

private:
    int m_from = 0;
    int m_to = 0;
    QComboBox* m_fromList = nullptr;
    QComboBox* m_toList = nullptr;
};

// Runs the insert dialog; *morph is the morph to preselect and, after OK, the chosen one;
// *percent the chosen location. True on OK with a morph chosen.
bool RunInsertKeyFrameDialog(QWidget* parent, int* morph, float* percent);
// Runs the interpolate dialog for the key frame (morph, side, location); after OK *from and
// *to hold the chosen states (-1 the pictures). True on OK.
bool RunInterpolateDialog(QWidget* parent, int morph, int side, int location, int* from, int* to);
