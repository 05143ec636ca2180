#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>

class QKeyEvent;
class QWidget;

// The keys held down now, by the key codes of the window system (what a key event's
// nativeScanCode names).
using HeldKeysQuery = std::function<QSet<quint32>()>;

// The keys the X server holds down now; none on another window system.
QSet<quint32> KeysHeldOnDisplay();

// Installed on the application: a key that is held down as one of the program's windows shows
// does nothing in that window until it has been let go. A key still down from before (the Enter
// that answered the last box, or one that a program driving the keyboard left pressed, repeating
// for as long as the display runs) would otherwise answer a question the moment it shows, before
// anyone has read it, and act in a window that was not there when it was pressed.
class HeldKeyFilter final : public QObject {
    Q_OBJECT

public:
    explicit HeldKeyFilter(HeldKeysQuery heldKeys = KeysHeldOnDisplay, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteShown(QWidget* window);
    void noteActivated(QWidget* window);
    // Takes a key off every window once the keyboard has it up.
    void forgetLetGo(quint32 code);
    // The shown window a key event's receiver (a widget or the window system's window) is in.
    const QWidget* windowOf(QObject* receiver) const;
    bool dropsKeyOfHeld(QObject* receiver, QKeyEvent* key);

    HeldKeysQuery m_heldKeys;
    // For each window shown with keys down, those of them not let go since.
    QHash<const QWidget*, QSet<quint32>> m_heldSinceShown;
};
