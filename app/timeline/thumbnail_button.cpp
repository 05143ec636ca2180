/*
 * Draws the timeline strip's buttons, and works out without a widget where a thumbnail sits and
 * what a column shows. paintEvent calls the free functions and caches the rendered image and the
 * unloaded-picture name. setColumn, setImageSize and refreshThumbnail clear that cache, and the
 * next paint fills it from the engine again. Hover comes from enter and leave events, and pressed
 * from being down or selected; together they choose the frame, shift and highlight in each visual
 * style.
 */
#include "app/timeline/thumbnail_button.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QPainter>
#include <QStyleOptionButton>

#include "app/timeline/timeline_rules.h"
#include "ui/bridge/engine_facade.h"
#include "ui/widgets/theme_colors.h"
#include "ui/widgets/unloaded_picture_name.h"

ThumbnailPlacement PlaceThumbnail(int style, QRect area, QSize thumbnail, bool pressed,
                                  bool hovered) {
    // Any style number other than Office XP, 2003 and 2007 counts as classic, so an unknown number
    // draws like Office 2000.
    const bool classic =
        style == StyleOffice2000 || style == StyleNative ||
        (style != StyleOfficeXP && style != StyleOffice2003 && style != StyleOffice2007);
    if (classic && pressed) area.translate(1, 1);
    ThumbnailPlacement place;
    // Integer halving drops the odd pixel: a 45-wide thumbnail in a 60-wide area at x 10 starts at
    // 10 + 15/2 = 17. A thumbnail larger than the area gets a negative offset and overhangs both
    // sides unscaled.
    place.image = QPoint(area.left() + (area.width() - thumbnail.width()) / 2,
                         area.top() + (area.height() - thumbnail.height()) / 2);
    // The shadow takes the centred position plus one before the image moves up and left, so they
    // end two pixels apart: centred at (17, 4) gives a shadow at (18, 5) and the image at (16, 3).
    if (style == StyleOfficeXP && hovered) {
        place.shadow = true;
        place.shadowRect = QRect(place.image + QPoint(1, 1), thumbnail);
        place.image -= QPoint(1, 1);
    }
    return place;
}

QImage RenderColumnThumbnail(EngineApi& engine, int column) {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr;
    if (column < 0 || engine.RenderTimelineThumbnail(column, &width, &height, &pixels) != 0 ||
        pixels == nullptr || width < 1 || height < 1)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        // The engine's rows run bottom to top, so image row 0 reads its last row; the offset is
        // computed in size_t so row times width cannot overflow int.
        const uint32_t* source = pixels + static_cast<size_t>(height - 1 - row) * width;
        auto* target = reinterpret_cast<uint32_t*>(image.scanLine(row));
        // The top byte is forced to 0xFF so every pixel is opaque, whatever the engine left there.
        for (int col = 0; col < width; ++col) target[col] = source[col] | 0xFF000000u;
    }
    return image;
}

QString ColumnUnloadedPictureName(EngineApi& engine, int column) {
    int morph = -1;
    int picture = -1;
    int location = 0;
    int frame = 0;
    // Only start (0) and end (1) picture columns can name an unloaded picture; frame and key-frame
    // columns give an empty string.
    if (column < 0 || engine.GetTimelineColumn(column, &morph, &picture, &location, &frame) != 0 ||
        (picture != 0 && picture != 1))
        return QString();
    return QFile::decodeName(UnloadedPictureName(engine, morph, picture).c_str());
}

ThumbnailButton::ThumbnailButton(QWidget* parent) : QAbstractButton(parent) {
    // Strong focus accepts both Tab and clicks; WA_Hover has Qt repaint the button as the pointer
    // enters and leaves.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void ThumbnailButton::setColumn(int column) {
    if (column == m_column) return;
    m_column = column;
    refreshThumbnail();
}

void ThumbnailButton::setImageSize(int side) {
    if (side == m_imageSize) return;
    m_imageSize = side;
    refreshThumbnail();
}

void ThumbnailButton::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void ThumbnailButton::refreshThumbnail() {
    // This only marks the cache stale; the engine is asked again lazily inside the next
    // paintEvent.
    m_thumbnailValid = false;
    m_thumbnail = QImage();
    m_unloadedName.clear();
    update();
}

// A 154-wide button with a 142 image side gives an area at x 6, y 4.
QRect ThumbnailButton::imageArea() const {
    // The picture sits above the caption, inside the border gap.
    return QRect((width() - m_imageSize) / 2, ButtonBorderGap, m_imageSize, m_imageSize);
}

QSize ThumbnailButton::sizeHint() const {
    // Width is the caption plus 12 pixels of gap and frame; height matches the morph row, 25 for a
    // 13-pixel font.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * ButtonBorderGap + 4,
                 MorphRowHeight(metrics.height()));
}

void ThumbnailButton::paintEvent(QPaintEvent*) {
    const int style = CurrentVisualStyle();
    // A selected button is drawn as pressed, and a button held down counts as hovered even after
    // the pointer leaves it.
    const bool pressed = isDown() || m_selected;
    const bool hovered = m_hovered || isDown();
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, ThemeColor(style, Theme3DFace));

    // The frame: the native style always the plain raised one; the Office styles a highlight
    // while hovered or selected; the classic style raised when hovered, sunken when pressed.
    const QColor light = ThemeColor(style, ThemeButtonHighlight);
    const QColor dark = ThemeColor(style, ThemeButtonShadow);
    auto bevel = [&](bool sunken) {
        painter.setPen(sunken ? dark : light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(sunken ? light : dark);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    if (style == StyleNative) {
        QStyleOptionButton option;
        option.initFrom(this);
        // The Qt style draws the native frame, sunken when pressed or selected, raised otherwise.
        option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (hovered) option.state |= QStyle::State_MouseOver;
        this->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    } else if (style == StyleOfficeXP || style == StyleOffice2003 || style == StyleOffice2007) {
        // A thin frame keeps neighbouring buttons apart; hover and selection highlight it.
        QColor frame = ThemeColor(style, ThemeButtonShadow);
        if (pressed || hovered) {
            QColor fill = ThemeColor(style, ThemeHighlight);
            // Pressed fills at alpha 90 and darkens the frame by 130, hover uses 45 and 110.
            fill.setAlpha(pressed ? 90 : 45);
            painter.fillRect(r.adjusted(1, 1, -1, -1), fill);
            frame = ThemeColor(style, ThemeHighlight).darker(pressed ? 130 : 110);
        }
        painter.setPen(frame);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (pressed) {
        bevel(true);
    } else if (hovered) {
        bevel(false);
    }

    QRect textRect =
        r.adjusted(ButtonBorderGap, ButtonBorderGap, -ButtonBorderGap, -ButtonBorderGap);
    if (m_column >= 0) {
        // Column buttons fetch their image and name once per cache fill; morph buttons, with a
        // negative column, never ask the engine.
        if (!m_thumbnailValid) {
            m_thumbnail = RenderColumnThumbnail(TheEngine(), m_column);
            m_unloadedName = ColumnUnloadedPictureName(TheEngine(), m_column);
            m_thumbnailValid = true;
        }
        if (!m_unloadedName.isEmpty()) {
            DrawUnloadedPictureName(painter, imageArea(), m_unloadedName, style);
        } else if (!m_thumbnail.isNull()) {
            const ThumbnailPlacement place =
                PlaceThumbnail(style, imageArea(), m_thumbnail.size(), pressed, hovered);
            if (place.shadow)
                painter.fillRect(place.shadowRect, ThemeColor(style, ThemeIconShadow));
            painter.drawImage(place.image, m_thumbnail);
        }
        // The caption moves below the image: with a 142 side its top is 4 + 142 + 4 = 150.
        textRect.setTop(ButtonBorderGap + m_imageSize + ButtonImageGap / 2);
    }
    // Classic and native captions shift with the pressed thumbnail; the Office styles keep them
    // still.
    if (pressed && style != StyleOfficeXP && style != StyleOffice2003 && style != StyleOffice2007)
        textRect.translate(1, 1);
    painter.setPen(ThemeColor(style, ThemeButtonText));
    const QString caption =
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(3, 3, -3, -3);
        this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void ThumbnailButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double-click is taken here and never reaches QAbstractButton's handler; other buttons
    // fall through to it.
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void ThumbnailButton::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu opens at the button.
    emit contextMenuRequested(event->reason() == QContextMenuEvent::Keyboard
                                  ? mapToGlobal(QPoint(0, 0))
                                  : event->globalPos());
}

void ThumbnailButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    emit focused();
}

void ThumbnailButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ThumbnailButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
