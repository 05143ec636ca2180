#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <vector>

// Calls `step` every few milliseconds on the UI thread, inside whatever modal loop runs then,
// until it answers true or `scope` (when given) goes. A step that opens a modal window of its
// own is not called again meanwhile.
inline void PollUntil(std::function<bool()> step, QObject* scope = nullptr) {
    auto* timer = new QTimer(scope);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        timer->stop();
        if (step())
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start();
}

// Runs `act` once on the first modal window of type T, once its modal loop runs.
template <typename T>
void WhenModal(std::function<void(T*)> act, QObject* scope = nullptr) {
    PollUntil(
        [act = std::move(act)] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (window == nullptr) return false;
            act(window);
            return true;
        },
        scope);
}

// Runs events until `condition` holds or `limitMs` passed; answers whether it holds.
template <typename Condition>
bool WaitFor(Condition condition, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Presses Enter on the focused button of each message box that opens, as a user's key does, and
// notes what the box showed and which button answered. Each box is kept first as a screenshot in
// the build's screenshots/`folder` (opening a layout makes its folder the current one, so the
// build folder is named whole).
class EnterOnEveryBox {
public:
    struct Answer {
        // As the box shows it, without the places to wrap it adds.
        QString text;
        // Whether the box draws its text as plain text rather than as markup.
        bool plain = false;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
    };

    explicit EnterOnEveryBox(const QString& folder)
        : m_folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/") +
                   folder) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { press(); });
        m_timer.start();
    }
    std::vector<Answer> answers;

private:
    void press() {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        QDir().mkpath(m_folder);
        box->grab().save(m_folder + QStringLiteral("/%1.png").arg(++m_shown, 2, 10, QChar('0')));
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const Qt::TextFormat format = label != nullptr ? label->textFormat() : box->textFormat();
        const QString text = label != nullptr ? label->text() : box->text();
        const bool markup = format == Qt::RichText || format == Qt::MarkdownText ||
                            (format == Qt::AutoText && Qt::mightBeRichText(text));
        QWidget* focus = box->focusWidget() != nullptr ? box->focusWidget() : box.data();
        QTest::keyClick(focus, Qt::Key_Return);
        if (box == nullptr) return;
        answers.push_back({QString(text).remove(QChar(0x200B)), !markup,
                           box->standardButton(box->clickedButton())});
        // A box that Enter did not close would hold the test for ever.
        if (box->clickedButton() == nullptr) box->done(QMessageBox::NoButton);
    }

    QString m_folder;
    QTimer m_timer;
    int m_shown = 0;
};
