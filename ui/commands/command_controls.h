#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QWidgetAction>
#include <array>

#include "ui/commands/command_target.h"

class CommandRegistry;
class QMenu;

// The 40 colours of the colour grids, 0x00RRGGBB, row by row (8 columns).
const std::array<int, 40>& ItemGridColors();
QColor ColorFromRgbValue(int rgb);
int RgbValueFromColor(const QColor& color);

// An editable list whose text is confirmed by picking an entry or pressing Enter.
class ZoomBox : public QComboBox {
    Q_OBJECT

public:
    explicit ZoomBox(QWidget* parent = nullptr);

signals:
    void confirmed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_confirming = false;
};

// The zoom box of the picture commands: an editable list of zoom texts whose last entry is the
// fit-in-window text. Picking an entry or confirming typed text runs the command with the text;
// an update replaces the shown text unless the user is typing in the box.
class ZoomBoxAction : public QWidgetAction {
    Q_OBJECT

public:
    ZoomBoxAction(CommandRegistry& registry, int id, QObject* parent);
    void SetItems(const QStringList& texts, int width96);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    void OnUpdate(const CommandUpdate& update);
    CommandRegistry& m_registry;
    int m_id;
    QStringList m_items;
    int m_width96 = 80;
    QString m_text;
};

// The slider inside a command bar (input-movie frames, preview frames).
class CommandSlider : public QSlider {
    Q_OBJECT

public:
    explicit CommandSlider(QWidget* parent = nullptr);
    // Passes a tick frequency on only when it differs from the one passed last, so an update
    // pass that repeats it causes no redraw.
    void SetTickFrequency(int frequency);
    int tickChangesSent() const { return m_tickChangesSent; }
    // Sets range and position without running the command.
    void SetState(const SliderState& state);
    bool settingState() const { return m_settingState; }

private:
    int m_cachedTickFrequency = 0;
    int m_tickChangesSent = 0;
    bool m_settingState = false;
};

// The slider control: every thumb movement by mouse or keyboard runs the command with the
// new position. In a bar docked horizontally it is `length` by 30 pixels, in a vertical bar 34
// by `length`; the length follows the bar's button style (400 icons only, 300 captions only,
// 200 both).
class ToolbarSlider : public QWidgetAction {
    Q_OBJECT

public:
    ToolbarSlider(CommandRegistry& registry, int id, QObject* parent);
    static QSize ControlSize(Qt::Orientation orientation, Qt::ToolButtonStyle style);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    CommandRegistry& m_registry;
    int m_id;
};

// A text label in a command bar; its text comes from the update passes.
class CommandLabelAction : public QWidgetAction {
    Q_OBJECT

public:
    CommandLabelAction(CommandRegistry& registry, int id, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString m_text;
};

// The grid of the 40 standard colours; the selected one comes from the update passes. The
// highlight follows the mouse and the arrow keys; a click, Return or Space picks its colour.
class ColorGrid : public QWidget {
    Q_OBJECT

public:
    explicit ColorGrid(QWidget* parent = nullptr);
    void SetSelected(int rgb);
    int selected() const { return m_selected; }
    static constexpr int Cell = 18;

signals:
    void colorPicked(int rgb);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int CellAt(QPoint p) const;
    int SelectedCell() const;
    int m_selected = -1;
    int m_hover = -1;
};

// The colour grid control of the item colour popup: picking a colour runs the command with it.
class ColorGridAction : public QWidgetAction {
    Q_OBJECT

public:
    ColorGridAction(CommandRegistry& registry, int id, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    CommandRegistry& m_registry;
    int m_id;
    int m_selected = -1;
};

// The item colour button: a colour popup that opens from the whole button (no split part); the
// button shows the common colour of the items as a swatch, the automatic picture for the
// automatic colour and the more-colours picture for mixed colours.
class ColorPopupButton : public QObject {
    Q_OBJECT

public:
    ColorPopupButton(CommandRegistry& registry, int id, QObject* parent);
    int shownColor() const { return m_color; }

private:
    void OnUpdate(const CommandUpdate& update);
    CommandRegistry& m_registry;
    int m_id;
    QIcon m_base;
    int m_color = -3;  // none shown yet
};

// The colour picker button of the dialogs. Its popup shows only the standard colours (with an
// automatic-colour button above them when asked for), the current colour selected, every time
// it opens: nothing chosen before is added to it.
class ColorPickerButton : public QToolButton {
    Q_OBJECT

public:
    explicit ColorPickerButton(QWidget* parent = nullptr);
    void SetColor(int rgb);  // -1 automatic, below -1 none shown
    int color() const { return m_color; }
    void SetShowAutomatic(bool show, const QString& automaticText = QString());
    // Builds the popup as it opens; tests look at it without showing it.
    QMenu* BuildPopup();

signals:
    void colorChanged(int rgb);

private:
    void ShowPopup();
    void Choose(int rgb);
    void Repaint();
    int m_color = 0;
    bool m_showAutomatic = false;
    QString m_automaticText;
    QPointer<QMenu> m_popup;
};
