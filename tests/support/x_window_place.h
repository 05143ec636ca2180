#pragma once

#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

// Where a top-level window stands as the X server and its window manager have it, read with
// xwininfo and xprop (x11-utils) rather than asked of Qt, in the server's pixels.
struct XWindowPlace {
    bool viewable = false;
    QRect window;
    // The frame the window manager put around it (_NET_FRAME_EXTENTS); none before it framed it.
    std::optional<QMargins> frame;
    // The part of the screen for windows (_NET_WORKAREA), else the whole screen.
    QRect workArea;

    QRect framed() const { return frame ? window.marginsAdded(*frame) : window; }
};

namespace x_window_place {

inline QString Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The number after `label` on a line of xwininfo's output, or -1.
inline int Field(const QString& output, const QString& label) {
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QRegularExpression::escape(label)),
            QRegularExpression::MultilineOption)
            .match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first four numbers of a CARDINAL property as xprop prints it, or none.
inline std::optional<QList<int>> FourCardinals(const QString& output) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(output);
    if (!match.hasMatch()) return std::nullopt;
    return QList<int>{match.captured(1).toInt(), match.captured(2).toInt(),
                      match.captured(3).toInt(), match.captured(4).toInt()};
}

}  // namespace x_window_place

inline XWindowPlace ReadXWindowPlace(const QWidget& window) {
    using namespace x_window_place;
    const QString id = QStringLiteral("0x") + QString::number(window.winId(), 16);
    XWindowPlace place;
    const QString info = Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    place.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    place.window =
        QRect(Field(info, QStringLiteral("Absolute upper-left X")),
              Field(info, QStringLiteral("Absolute upper-left Y")),
              Field(info, QStringLiteral("Width")), Field(info, QStringLiteral("Height")));
    // Given as left, right, top, bottom.
    if (const auto extents =
            FourCardinals(Output(QStringLiteral("xprop"), {QStringLiteral("-id"), id,
                                                           QStringLiteral("_NET_FRAME_EXTENTS")})))
        place.frame = QMargins((*extents)[0], (*extents)[2], (*extents)[1], (*extents)[3]);
    if (const auto area = FourCardinals(Output(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}))) {
        place.workArea = QRect((*area)[0], (*area)[1], (*area)[2], (*area)[3]);
    } else {
        const QString root = Output(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
        place.workArea = QRect(0, 0, Field(root, QStringLiteral("Width")),
                               Field(root, QStringLiteral("Height")));
    }
    return place;
}
