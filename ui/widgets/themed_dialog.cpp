/*
 * Frameless dialogs that draw their own frame for the visual style chosen when they are built, and
 * move and resize themselves from mouse drags. paintEvent draws a rounded, banded frame for XP,
 * 2003 and 2007, a caption strip for native and a double line otherwise. updateRegion clips the
 * rounded styles to their shape on each resize. A left press records the zone hitTest returns, the
 * start position and the geometry, and each move recomputes the geometry from those, kept on the
 * screen.
 */
#include "ui/widgets/themed_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/widgets/theme_colors.h"

namespace {

// The rounded corners use half of CornerDiameter as their radius; the corner and edge zones are
// the squares and strips that hitTest gives to resizing.
constexpr int CornerDiameter = 64;
constexpr int BandCount = 16;
constexpr int CornerZone = 32;
constexpr int EdgeZone = 16;

// t weights x: t 0 gives y, and t 0.25 gives a quarter of x and three quarters of y, truncated per
// channel.
QColor Blend(const QColor& x, const QColor& y, double t) {
    return QColor(int(t * x.red() + (1 - t) * y.red()), int(t * x.green() + (1 - t) * y.green()),
                  int(t * x.blue() + (1 - t) * y.blue()));
}

QColor Offset(const QColor& c, int dr, int dg, int db) {
    return QColor(std::clamp(c.red() + dr, 0, 255), std::clamp(c.green() + dg, 0, 255),
                  std::clamp(c.blue() + db, 0, 255));
}

// right and bottom are end coordinates, so the width is right - left.
QPainterPath Rounded(int left, int top, int right, int bottom) {
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), CornerDiameter / 2.0,
                        CornerDiameter / 2.0);
    return path;
}

}  // namespace

// The style is read once here, and m_style stays fixed afterwards.
ThemedDialog::ThemedDialog(QWidget* parent) : ThemedDialog(CurrentVisualStyle(), parent) {}

ThemedDialog::ThemedDialog(int visualStyle, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_style(visualStyle) {
    setAttribute(Qt::WA_StyledBackground, false);
}

ThemedDialogColors ThemedDialog::colorsForStyle(int style) {
    ThemedDialogColors colors;
    switch (style) {
        case StyleOfficeXP:
            colors.base = ThemeColor(style, ThemeBase);
            colors.shadow = ThemeColor(style, ThemeButtonShadow);
            colors.frame = ThemeColor(style, ThemeFrameAlt);
            colors.background = ThemeColor(style, ThemeBackgroundAlt);
            break;
        case StyleOffice2003:
        case StyleOffice2007: {
            const QColor a = ThemeColor(style, ThemeBase);
            const QColor b = ThemeColor(style, ThemeDarkBase);
            // Half the difference per channel, signed, fraction dropped.
            const int dr = (a.red() - b.red()) / 2;
            const int dg = (a.green() - b.green()) / 2;
            const int db = (a.blue() - b.blue()) / 2;
            // Example with 200 in a base channel and 120 in the dark base: the half difference is
            // 40, giving base 240, shadow 160, frame 80 and background 40, each clamped to 0..255.
            colors.base = Offset(a, dr, dg, db);
            colors.shadow = Offset(b, dr, dg, db);
            colors.frame = Offset(b, -dr, -dg, -db);
            colors.background = Offset(b, -2 * dr, -2 * dg, -2 * db);
            break;
        }
        default:
            colors.base = ThemeColor(style, ThemeBase);
            colors.shadow = ThemeColor(style, ThemeButtonShadow);
            colors.frame = ThemeColor(style, ThemeWindowFrame);
            colors.background = ThemeColor(style, ThemeBase);
            break;
    }
    return colors;
}

ThemedDialogHit ThemedDialog::hitTest(const QSize& size, const QPoint& p) {
    const int w = size.width();
    const int h = size.height();
    // Corners are 32-pixel squares and edges are 16-pixel strips; everything else drags the
    // dialog. In a 200x100 dialog, (100,10) is Top, (100,20) is Caption and (5,50) is Left.
    if (p.y() < CornerZone) {
        if (p.x() < CornerZone) return ThemedDialogHit::TopLeft;
        if (p.x() >= w - CornerZone) return ThemedDialogHit::TopRight;
        if (p.y() < EdgeZone) return ThemedDialogHit::Top;
        return ThemedDialogHit::Caption;
    }
    if (p.y() >= h - CornerZone) {
        if (p.x() < CornerZone) return ThemedDialogHit::BottomLeft;
        if (p.x() >= w - CornerZone) return ThemedDialogHit::BottomRight;
        if (p.y() >= h - EdgeZone) return ThemedDialogHit::Bottom;
        return ThemedDialogHit::Caption;
    }
    if (p.x() < EdgeZone) return ThemedDialogHit::Left;
    if (p.x() >= w - EdgeZone) return ThemedDialogHit::Right;
    return ThemedDialogHit::Caption;
}

QRect ThemedDialog::keepMovedInside(const QRect& rect, const QRect& area) {
    // The rect is shifted, never resized. When it is larger than the area, the right and bottom
    // checks run last, so its left or top edge ends up outside.
    QRect moved = rect;
    if (moved.left() < area.left()) moved.moveLeft(area.left());
    if (moved.top() < area.top()) moved.moveTop(area.top());
    if (moved.right() > area.right()) moved.moveRight(area.right());
    if (moved.bottom() > area.bottom()) moved.moveBottom(area.bottom());
    return moved;
}

QRect ThemedDialog::keepSizedInside(const QRect& rect, const QRect& area) {
    // The edges are cut to the area. A rect lying outside it comes out empty or inverted, and the
    // minimum size in mouseMoveEvent then enlarges it.
    return QRect(
        QPoint(std::max(rect.left(), area.left()), std::max(rect.top(), area.top())),
        QPoint(std::min(rect.right(), area.right()), std::min(rect.bottom(), area.bottom())));
}

QRect ThemedDialog::screenArea() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the area is so large that neither clamp moves the dialog.
    if (screen == nullptr) return QRect(-100000, -100000, 200000, 200000);
    const QRect virtualArea = screen->virtualGeometry();
    // The virtual geometry spans every screen of the virtual desktop.
    return virtualArea.isEmpty() ? screen->geometry() : virtualArea;
}

void ThemedDialog::applyThemeToChildren() {
    const QColor text = ThemeColor(m_style, ThemeStaticText);
    // Only direct child labels change. Turning off auto-fill lets the painted background show
    // behind them.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, text);
        label->setPalette(colors);
        label->setAutoFillBackground(false);
    }
}

void ThemedDialog::updateRegion() {
    if (m_style == StyleOfficeXP || m_style == StyleOffice2003 || m_style == StyleOffice2007) {
        // One pixel is added on the right and bottom so the shape reaches the last row and column.
        // The mask is a polygon, so its edge is not antialiased.
        const QPainterPath path = Rounded(0, 0, width() + 1, height() + 1);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void ThemedDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updateRegion();
    update();
}

void ThemedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemedDialogColors colors = colorsForStyle(m_style);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), colors.background);
    switch (m_style) {
        case StyleOfficeXP:
        case StyleOffice2003:
        case StyleOffice2007: {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // XP uses flat colours; 2003 and 2007 use vertical gradients down the full height.
            const bool gradient = m_style != StyleOfficeXP;
            // Each band is a two-pixel ring that steps in by one pixel, so neighbouring bands
            // overlap. t runs from 0 to 15/16 and weights the first colour of each Blend, so the
            // outer ring takes the second colour and the inner rings approach the first.
            for (int i = 0; i < BandCount; ++i) {
                const double t = double(i) / BandCount;
                const QPainterPath band =
                    Rounded(i + 2, i + 2, w - i - 1, h - i - 1)
                        .subtracted(Rounded(i + 4, i + 4, w - i - 3, h - i - 3));
                if (gradient) {
                    QLinearGradient fill(0, 0, 0, h);
                    fill.setColorAt(0, Blend(colors.base, colors.shadow, t));
                    fill.setColorAt(1, Blend(colors.shadow, colors.frame, t));
                    painter.setBrush(fill);
                } else {
                    painter.setBrush(Blend(colors.base, colors.shadow, t));
                }
                painter.drawPath(band);
            }
            const QPainterPath inner =
                Rounded(BandCount + 2, BandCount + 2, w - BandCount - 1, h - BandCount - 1);
            if (gradient) {
                QLinearGradient fill(0, 0, 0, h);
                fill.setColorAt(0, colors.base);
                fill.setColorAt(1, colors.shadow);
                painter.setBrush(fill);
            } else {
                painter.setBrush(colors.base);
            }
            painter.drawPath(inner);
            break;
        }
        case StyleNative: {
            // The caption strip is EdgeZone pixels high and uses the highlight colour while the
            // dialog is active; changeEvent repaints on activation changes.
            const QColor caption = isActiveWindow()
                                       ? palette().color(QPalette::Active, QPalette::Highlight)
                                       : palette().color(QPalette::Inactive, QPalette::Mid);
            painter.fillRect(QRect(0, 0, w, EdgeZone), caption);
            painter.setPen(palette().color(QPalette::Dark));
            // The rect is shrunk by one so the one-pixel outline stays inside the widget.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            break;
        }
        default:
            painter.setPen(colors.frame);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            painter.setPen(colors.shadow);
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
            break;
    }
}

void ThemedDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragHit = hitTest(size(), event->position().toPoint());
    // Moves are measured from this press point and geometry rather than from the last move, so
    // rounding never accumulates.
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = geometry();
    event->accept();
}

void ThemedDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    const QRect area = screenArea();
    if (m_dragHit == ThemedDialogHit::Caption) {
        setGeometry(keepMovedInside(m_pressGeometry.translated(delta), area));
        return;
    }
    QRect sized = m_pressGeometry;
    switch (m_dragHit) {
        case ThemedDialogHit::Left:
            sized.setLeft(sized.left() + delta.x());
            break;
        case ThemedDialogHit::Right:
            sized.setRight(sized.right() + delta.x());
            break;
        case ThemedDialogHit::Top:
            sized.setTop(sized.top() + delta.y());
            break;
        case ThemedDialogHit::Bottom:
            sized.setBottom(sized.bottom() + delta.y());
            break;
        case ThemedDialogHit::TopLeft:
            sized.setTopLeft(sized.topLeft() + delta);
            break;
        case ThemedDialogHit::TopRight:
            sized.setTop(sized.top() + delta.y());
            sized.setRight(sized.right() + delta.x());
            break;
        case ThemedDialogHit::BottomLeft:
            sized.setBottom(sized.bottom() + delta.y());
            sized.setLeft(sized.left() + delta.x());
            break;
        case ThemedDialogHit::BottomRight:
            sized.setBottomRight(sized.bottomRight() + delta);
            break;
        case ThemedDialogHit::Caption:
            break;
    }
    sized = keepSizedInside(sized, area);
    // The size is then raised to the minimum size hint and to at least 64x64, keeping the top-left
    // corner. Dragging the left edge of a 300-wide dialog 260 pixels right leaves a width of 40,
    // which becomes at least 64 from the new left edge.
    sized.setSize(sized.size().expandedTo(minimumSizeHint()).expandedTo(QSize(64, 64)));
    setGeometry(sized);
}

void ThemedDialog::mouseReleaseEvent(QMouseEvent* event) {
    // A release ends the drag for any button, including presses that went to QDialog.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void ThemedDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Repaints so the native caption switches between its active and inactive colours.
    if (event->type() == QEvent::ActivationChange) update();
}
