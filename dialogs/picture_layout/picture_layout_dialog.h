#pragma once

#include <QDialog>

#include "dialogs/picture_layout/picture_layout_geometry.h"

class PictureLayoutPreview;
class SpinEdit;
class QRadioButton;
class QToolButton;

// The "Picture Layout" dialog: where one picture of a morph lies on the output frame (its
// rectangle, which may reach outside the frame) and the dot border around it. The placement
// comes from an automatic fit with an alignment, from the typed edges or sizes, or from
// dragging in the live preview. OK writes the rectangle and the border as one undo step;
// Cancel writes nothing.
class PictureLayoutDialog : public QDialog {
    Q_OBJECT

public:
    enum Field { Left, Right, Width, Top, Bottom, Height, Border, FieldCount };

    PictureLayoutDialog(int morph, int side, QWidget* parent = nullptr);

    SpinEdit* field(Field f) const { return m_fields[f]; }
    QRadioButton* fitButton(int fit) const { return m_fits[fit]; }
    // Alignment buttons in grid order: top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right.
    QToolButton* alignButton(int index) const { return m_align[index]; }
    PictureLayoutPreview* preview() const { return m_preview; }

    PictureEdges edges() const;
    QSize frameSize() const { return m_frameSize; }

    void accept() override;

private:
    void buildControls();
    void setEdges(const PictureEdges& edges);
    void onEdgeChanged(bool horizontal);
    void onSizeChanged(bool horizontal);
    void onFitClicked(int fit);
    void applyFit(int fit, int hAlign, int vAlign);
    int selectedFit() const;

    int m_morph;
    int m_side;
    QSize m_frameSize;
    SpinEdit* m_fields[FieldCount] = {};
    QRadioButton* m_fits[4] = {};
    QToolButton* m_align[9] = {};
    PictureLayoutPreview* m_preview = nullptr;
};

// Runs the dialog for picture `side` (0, 1) of a morph (the picture window's or the timeline's
// picture-layout command); true when OK wrote the layout.
bool RunPictureLayoutDialog(QWidget* parent, int morph, int side);
