#pragma once

#include <QColor>
#include <QImage>
#include <QMdiArea>
#include <array>

class QPainter;

// The colour table of the workspace texture for a tint: entry i of each component runs evenly
// from int(X * 0.55) at entry 0 to int(X * 0.825) at entry 255.
std::array<QRgb, 256> TintRamp(const QColor& tint);

// The 128 x 128 texture of 256 grey levels, coloured by the tint's ramp.
QImage BackgroundTexture(const QColor& tint);

// The tint of the current visual style (its toolbar face colour).
QColor CurrentBackgroundTint();

// Tiles the texture over the rectangle; the tiles start at the painter's origin whatever the
// rectangle's top left is, so neighbouring repaints line up.
void PaintWorkspaceBackground(QPainter& painter, const QRect& rect);

// The workspace without tabs: the MDI area painted with the tinted texture.
class MdiBackground : public QMdiArea {
    Q_OBJECT

public:
    explicit MdiBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb m_tint = 0;
};
