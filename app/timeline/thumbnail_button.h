#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class EngineApi;

// Where a thumbnail goes inside a button's image area in a visual style: centred (fractions
// dropped), one pixel down and right when pressed in the classic and native styles; in the
// Office XP style a hovered thumbnail lifts one pixel up and left over a shadow of its size one
// pixel down and right.
struct ThumbnailPlacement {
    QPoint image;
    bool shadow = false;
    QRect shadowRect;
};
ThumbnailPlacement PlaceThumbnail(int style, QRect area, QSize thumbnail, bool pressed,
                                  bool hovered);

// A timeline column's thumbnail as the engine draws it, top row first; null when it cannot be
// drawn (no picture, a morph that is gone).
QImage RenderColumnThumbnail(EngineApi& engine, int column);

// The file name a timeline column's empty picture place shows for a picture kept without its
// pixels; empty for other columns and loaded pictures.
QString ColumnUnloadedPictureName(EngineApi& engine, int column);

// A button of the timeline strip: a morph's name (no thumbnail) or a column's thumbnail above
// its caption, drawn in the program's visual style. It is selected like a checked button and
// tells its double-clicks and context-menu requests.
class ThumbnailButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ThumbnailButton(QWidget* parent = nullptr);

    // The column whose thumbnail the button shows; negative for none.
    int column() const { return m_column; }
    void setColumn(int column);
    void setImageSize(int side);
    int imageSize() const { return m_imageSize; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The thumbnail changed: draw it anew.
    void refreshThumbnail();
    // Whether the last paint drew a thumbnail.
    bool hasThumbnail() const { return m_thumbnailValid && !m_thumbnail.isNull(); }

    // The box the image is centred in, in button coordinates.
    QRect imageArea() const;
    QSize sizeHint() const override;

signals:
    void doubleClicked();
    void contextMenuRequested(QPoint globalPos);
    void focused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_column = -1;
    int m_imageSize = 0;
    bool m_selected = false;
    bool m_hovered = false;
    QImage m_thumbnail;
    QString m_unloadedName;
    bool m_thumbnailValid = false;
};
