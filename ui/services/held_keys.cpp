#include "ui/services/held_keys.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

QSet<quint32> KeysHeldOnDisplay() {
    QSet<quint32> held;
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return held;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!keymap) return held;
    // One bit for each key code, the lowest bit of the first byte for code 0.
    constexpr int BitsPerByte = 8;
    for (int byte = 0; byte < int(sizeof keymap->keys); ++byte)
        for (int bit = 0; bit < BitsPerByte; ++bit)
            if ((keymap->keys[byte] >> bit) & 1) held.insert(quint32(byte * BitsPerByte + bit));
#endif
    return held;
}

HeldKeyFilter::HeldKeyFilter(HeldKeysQuery heldKeys, QObject* parent)
    : QObject(parent), m_heldKeys(std::move(heldKeys)) {}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // Shown by the program, not brought back by the window system.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
                !event->spontaneous())
                noteShown(static_cast<QWidget*>(watched));
            break;
        case QEvent::WindowActivate:
            if (watched->isWidgetType()) noteActivated(static_cast<QWidget*>(watched));
            break;
        case QEvent::Hide:
            if (watched->isWidgetType()) m_heldSinceShown.remove(static_cast<QWidget*>(watched));
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return dropsKeyOfHeld(watched, static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease: {
            const bool dropped = dropsKeyOfHeld(watched, static_cast<QKeyEvent*>(event));
            forgetLetGo(static_cast<QKeyEvent*>(event)->nativeScanCode());
            return dropped;
        }
        default:
            break;
    }
    return false;
}

void HeldKeyFilter::noteShown(QWidget* window) {
    // A tip takes no keys: the server is not asked each time one shows. A pop-up (a name's
    // completions, a list, a menu) shows while the user types on in the window under it: a key
    // held there goes on acting in it.
    if (window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup) return;
    QSet<quint32> held = m_heldKeys();
    if (held.isEmpty()) {
        m_heldSinceShown.remove(window);
    } else {
        m_heldSinceShown.insert(window, std::move(held));
    }
}

void HeldKeyFilter::noteActivated(QWidget* window) {
    const auto shown = m_heldSinceShown.find(window);
    if (shown == m_heldSinceShown.end()) return;
    // A key let go while another program had the keyboard was never seen going up here.
    shown->intersect(m_heldKeys());
    if (shown->isEmpty()) m_heldSinceShown.erase(shown);
}

void HeldKeyFilter::forgetLetGo(quint32 code) {
    bool held = false;
    for (const QSet<quint32>& keys : std::as_const(m_heldSinceShown))
        held = held || keys.contains(code);
    // A server that repeats a key sends a release before each press, which the toolkit does not
    // always mark as a repeat: only the keyboard itself tells that the key was let go.
    if (!held || m_heldKeys().contains(code)) return;
    for (auto window = m_heldSinceShown.begin(); window != m_heldSinceShown.end();) {
        window->remove(code);
        window = window->isEmpty() ? m_heldSinceShown.erase(window) : std::next(window);
    }
}

const QWidget* HeldKeyFilter::windowOf(QObject* receiver) const {
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window();
    // A window without a focused widget takes the key itself, shortcuts included.
    if (!receiver->isWindowType()) return nullptr;
    for (auto shown = m_heldSinceShown.keyBegin(); shown != m_heldSinceShown.keyEnd(); ++shown)
        if ((*shown)->windowHandle() == receiver) return *shown;
    return nullptr;
}

bool HeldKeyFilter::dropsKeyOfHeld(QObject* receiver, QKeyEvent* key) {
    if (m_heldSinceShown.isEmpty()) return false;
    const auto window = m_heldSinceShown.constFind(windowOf(receiver));
    if (window == m_heldSinceShown.constEnd() || !window->contains(key->nativeScanCode()))
        return false;
    // Taken as the window's own, so that no shortcut acts on it either, and dropped.
    key->accept();
    return true;
}
