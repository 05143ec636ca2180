#include "ui/widgets/unloaded_picture_name.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/text/shown_file_name.h"
#include "ui/widgets/theme_colors.h"

namespace {

// Room between the plate's edge and the name, and between the plate and the area's edge.
constexpr int PlatePadding = 4;

}  // namespace

void DrawUnloadedPictureName(QPainter& painter, const QRect& area, const QString& given,
                             int style) {
    // A name from the layout: what would break, hide or reorder the text shows as an escape.
    const QString name = VisibleText(given);
    const QRect room =
        area.adjusted(PlatePadding * 2, PlatePadding * 2, -PlatePadding * 2, -PlatePadding * 2);
    if (name.isEmpty() || room.width() < 1 || room.height() < 1) return;
    const QFontMetrics metrics = painter.fontMetrics();
    const int flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    QString shown = name;
    QRect text = metrics.boundingRect(room, flags, shown);
    // Too tall even when wrapped: one line, cut in the middle so that the extension shows.
    if (text.height() > room.height() || text.width() > room.width()) {
        shown = metrics.elidedText(name, Qt::ElideMiddle, room.width());
        text = metrics.boundingRect(room, Qt::AlignCenter, shown);
    }
    if (shown.isEmpty()) return;
    painter.save();
    const QRect plate = text.adjusted(-PlatePadding, -PlatePadding, PlatePadding, PlatePadding);
    painter.fillRect(plate, ThemeColor(style, ThemeBase));
    painter.setPen(ThemeColor(style, ThemeButtonShadow));
    painter.drawRect(plate.adjusted(0, 0, -1, -1));
    painter.setPen(ThemeColor(style, ThemeButtonText));
    painter.drawText(text, shown == name ? flags : int(Qt::AlignCenter), shown);
    painter.restore();
}
