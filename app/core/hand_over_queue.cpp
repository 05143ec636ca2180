/*
 * Queues handed-over texts and opens them one at a time through the HandOverServer. serve runs
 * from the event loop in arrival order and polls on a single-shot timer while the server's gate is
 * shut. m_opening marks the text being opened, so duplicate checks and mayQuit still see it.
 * Declined texts stay in the status text until a layout opens or a new text arrives. Quitting and
 * ending forward to SingleInstance.
 */
#include "app/core/hand_over_queue.h"

#include <QStringList>

#include "app/core/command_line.h"
#include "app/core/single_instance.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// How often a waiting text looks again for the server to be free.
constexpr int RetryMs = 100;

const char* WaitKey(HandOverWait wait) {
    switch (wait) {
        case HandOverWait::Render:
            return "HANDOVER_WAIT_RENDER";
        case HandOverWait::Dialog:
            return "HANDOVER_WAIT_DIALOG";
        case HandOverWait::Menu:
            return "HANDOVER_WAIT_MENU";
        case HandOverWait::Busy:
            return "HANDOVER_WAIT_BUSY";
        case HandOverWait::None:
            break;
    }
    return nullptr;
}

}  // namespace

QString HandedOverNames(const QList<QByteArray>& texts) {
    QStringList names;
    for (const QByteArray& text : texts) {
        // A text starting with '*' is shown as untitled. Otherwise the part after the last '/' is
        // shown, so "/a/b.lay" gives "b.lay". A text without '/' gives index -1, and mid(0) keeps
        // it whole.
        names << (text.startsWith('*') ? LookupText("_FILENAME_UNTITLED")
                                       : VisibleName(text.mid(text.lastIndexOf('/') + 1)));
    }
    return names.join(QStringLiteral(", "));
}

HandOverQueue::HandOverQueue(SingleInstance* instance, QObject* parent)
    : QObject(parent), m_instance(instance) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &HandOverQueue::serve);
}

bool HandOverQueue::opens(const QByteArray& text) {
    return !text.isEmpty() && IsAcceptableHandOverText(text);
}

void HandOverQueue::add(const QByteArray& text) {
    if (!IsAcceptableHandOverText(text)) return;
    // The window comes forward even for the empty or duplicate text that the next line turns away.
    if (m_server != nullptr) m_server->bringToFront();
    if (text.isEmpty() || m_waiting.contains(text) || m_opening == text) return;
    // Any new text clears the declined names, so the status stops naming them.
    m_declined.clear();
    m_waiting << text;
    emit textArrived(text);
    serveSoon();
}

void HandOverQueue::serveWith(HandOverServer* server) {
    m_server = server;
    serveSoon();
}

void HandOverQueue::serveSoon() {
    // Queued, so serve never runs inside the caller's signal or inside serveWith.
    QMetaObject::invokeMethod(this, &HandOverQueue::serve, Qt::QueuedConnection);
}

void HandOverQueue::serve() {
    if (m_server == nullptr) return;
    // An open under way (its save question, say) finishes first; what came meanwhile is said.
    if (m_opening) {
        showWait(m_waiting.isEmpty() ? HandOverWait::None : HandOverWait::Busy);
        return;
    }
    while (!m_waiting.isEmpty()) {
        const HandOverWait wait = m_server->handOverWait();
        if (wait != HandOverWait::None) {
            showWait(wait);
            m_retry.start();
            return;
        }
        const QByteArray text = m_waiting.takeFirst();
        showWait(m_waiting.isEmpty() ? HandOverWait::None : HandOverWait::Busy);
        // Set across the call, so holds() and hasWaiting() still see the text after it left
        // m_waiting.
        m_opening = text;
        const bool opened = m_server->openHandedOver(text);
        m_opening.reset();
        if (!opened) noteDeclined(text);
        emit textServed(text);
    }
    showWait(HandOverWait::None);
}

void HandOverQueue::showWait(HandOverWait wait) {
    if (m_server == nullptr) return;
    const char* key = WaitKey(wait);
    const QString menu = wait == HandOverWait::Menu ? m_server->openMenuName() : QString();
    // A Menu wait whose menu has a title gets the named message. Without a title, it uses the
    // plain Menu key.
    if (!menu.isEmpty() && !m_waiting.isEmpty()) {
        m_server->showHandOverWait(
            LookupText("HANDOVER_WAIT_NAMED_MENU").arg(menu, HandedOverNames(m_waiting)));
    } else if (key != nullptr && !m_waiting.isEmpty()) {
        m_server->showHandOverWait(LookupText(key).arg(HandedOverNames(m_waiting)));
    } else if (!m_declined.isEmpty()) {
        m_server->showHandOverWait(
            LookupText("HANDOVER_NOT_OPENED").arg(HandedOverNames(m_declined)));
    } else {
        m_server->showHandOverWait(QString());
    }
}

void HandOverQueue::layoutOpened() {
    if (m_declined.isEmpty()) return;
    m_declined.clear();
    if (m_waiting.isEmpty()) showWait(HandOverWait::None);
}

void HandOverQueue::noteDeclined(const QByteArray& text) {
    // Removing the text first moves a repeated decline to the end without listing it twice.
    m_declined.removeAll(text);
    m_declined << text;
}

bool HandOverQueue::mayQuit() {
    // hasWaiting is checked only after listening stops, so it also sees texts that arrived while
    // stopListening heard out senders already told Ready.
    if (m_instance != nullptr) m_instance->stopListening();
    if (hasWaiting()) {
        if (m_instance != nullptr) m_instance->listenAgain();
        serveSoon();
        return false;
    }
    return true;
}

void HandOverQueue::quit() {
    if (m_instance != nullptr) m_instance->release();
}

void HandOverQueue::hearOutAsTheCopyEnds() {
    m_retry.stop();
    if (m_instance != nullptr) m_instance->stopListening();
}
