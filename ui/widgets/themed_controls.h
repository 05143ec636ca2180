#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QSlider>

// An edit on the style's background: the window colour while it can be edited, the 3D face
// colour when it is disabled or read-only.
class ThemedEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ThemedEdit(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
};

// A static text on the style's 3D face colour, in the style's text colour.
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ThemedLabel(const QString& text = QString(), QWidget* parent = nullptr);
};

// A slider that shows its selection range as a bar in the highlight colour inside its channel
// (the part of an input movie a morph uses).
class SelectionSlider : public QSlider {
    Q_OBJECT

public:
    explicit SelectionSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setSelection(int start, int end);
    void clearSelection();
    bool hasSelection() const { return m_hasSelection; }
    int selectionStart() const { return m_start; }
    int selectionEnd() const { return m_end; }

    // The bar inside a channel: inset 6 pixels left and right and 3 top and bottom, narrowed
    // to the selection; empty when there is no selection or the range is empty.
    static QRect selectionBar(const QRect& channel, int minimum, int maximum, int start, int end);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hasSelection = false;
    int m_start = 0;
    int m_end = 0;
};
