#pragma once

#include <QFrame>
#include <functional>

#include "dialogs/picture_layout/picture_layout_geometry.h"

// The live preview of the picture layout dialog: the output frame and the picture placed on
// it, the part hanging over the frame shaded, with handles to drag the picture and its edges.
class PictureLayoutPreview : public QFrame {
    Q_OBJECT

public:
    explicit PictureLayoutPreview(QWidget* parent = nullptr);

    void setPicture(int morph, int side) {
        m_morph = morph;
        m_side = side;
    }
    // Where the dialog's fields stand; read on every paint and at the start of a drag.
    void setSource(std::function<PictureEdges()> edges, std::function<QSize()> frame) {
        m_edges = std::move(edges);
        m_frame = std::move(frame);
    }

    double paintedScale() const { return m_scale; }
    QRect paintedPicture() const { return m_picture; }
    int dragging() const { return m_drag; }

signals:
    // A drag moved the picture or an edge to these values.
    void edgesDragged(const PictureEdges& edges);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateCursor(QPoint point);
    void endDrag();

    int m_morph = 0;
    int m_side = 0;
    std::function<PictureEdges()> m_edges;
    std::function<QSize()> m_frame;
    QRect m_picture;
    double m_scale = 0.0;
    int m_drag = HitNone;
    QPoint m_dragStart;
    QPoint m_lastPoint;
    PictureEdges m_startEdges;
};
