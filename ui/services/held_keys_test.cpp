#include "ui/services/held_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

#include "ui/services/modal_test_support.h"
#include "ui/services/ui_services.h"

namespace {

// The X server's codes of the keys the tests press.
constexpr quint32 ReturnCode = 36;
constexpr quint32 EscapeCode = 9;
constexpr quint32 LetterYCode = 29;

struct Key {
    const char* name;
    Qt::Key key;
    quint32 code;
    const char* text;
};
constexpr Key Return{"Return", Qt::Key_Return, ReturnCode, "\r"};
constexpr Key Escape{"Escape", Qt::Key_Escape, EscapeCode, "\x1b"};
constexpr Key LetterY{"Y", Qt::Key_Y, LetterYCode, "y"};

// The keyboard as the filter asks it, and the filter installed on the application for the test.
class HeldKeysTest : public ::testing::Test {
protected:
    void SetUp() override { qApp->installEventFilter(&m_filter); }

    QSet<quint32> m_down;
    HeldKeyFilter m_filter{[this] { return m_down; }};
};

// A key's event as the window system hands it on: a press first offered to the focused widget as
// a shortcut override (a shortcut acts only where no widget takes the key as its own), then the
// event to the window, which gives it to its focused widget. Answers whether the override was
// taken.
bool Deliver(QWidget* window, QEvent::Type type, const Key& key, bool markedRepeat = false) {
    const QString text = QString::fromLatin1(key.text);
    bool overridden = false;
    if (type == QEvent::KeyPress) {
        QKeyEvent offer(QEvent::ShortcutOverride, key.key, Qt::NoModifier, key.code, 0, 0, text,
                        markedRepeat);
        offer.ignore();
        QSpontaneKeyEvent::setSpontaneous(&offer);
        QWidget* focus = window->focusWidget();
        QApplication::sendEvent(focus != nullptr ? focus : window, &offer);
        overridden = offer.isAccepted();
    }
    QKeyEvent event(type, key.key, Qt::NoModifier, key.code, 0, 0, text, markedRepeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(window->windowHandle(), &event);
    return overridden;
}

void PressAndLetGo(QWidget* window, const Key& key) {
    Deliver(window, QEvent::KeyPress, key);
    Deliver(window, QEvent::KeyRelease, key);
}

// A key held from before, as a server repeats it: a first press, then for each repeat a release
// and a press, which the toolkit cannot always tell from a new press, and a repeat it did mark.
void RepeatHeld(QWidget* window, const Key& key) {
    Deliver(window, QEvent::KeyPress, key);
    for (int repeat = 0; repeat < 3; ++repeat) {
        Deliver(window, QEvent::KeyRelease, key);
        Deliver(window, QEvent::KeyPress, key);
    }
    Deliver(window, QEvent::KeyPress, key, true);
}

TEST_F(HeldKeysTest, AQuestionShownWhileEnterIsHeldWaitsForEnterPressedAfresh) {
    m_down = {ReturnCode};
    bool upWhileHeld = false;
    bool upOnceLetGo = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        RepeatHeld(box, Return);
        upWhileHeld = box->isVisible();
        m_down.clear();
        Deliver(box, QEvent::KeyRelease, Return);
        upOnceLetGo = box->isVisible();
        PressAndLetGo(box, Return);
    });
    const MessageAnswer answer = ShowMessage(nullptr, QStringLiteral("Render it now?"),
                                             MessageKind::Question, MessageButtons::YesNo);
    EXPECT_TRUE(upWhileHeld) << "the held Enter answered the question";
    EXPECT_TRUE(upOnceLetGo) << "letting go of the held Enter answered the question";
    EXPECT_EQ(answer, MessageAnswer::No);
}

TEST_F(HeldKeysTest, AKeyPressedWhileAnotherIsHeldAnswersAtOnce) {
    struct Case {
        Key held;
        Key pressed;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {Return, Escape, MessageAnswer::No},
        {Return, LetterY, MessageAnswer::Yes},
        {LetterY, Return, MessageAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held.name) + " held, " + c.pressed.name + " pressed");
        m_down = {c.held.code};
        bool answeredAtOnce = false;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            RepeatHeld(box, c.held);
            Deliver(box, QEvent::KeyPress, c.pressed);
            answeredAtOnce = WaitFor([box] { return !box->isVisible(); });
            Deliver(box, QEvent::KeyRelease, c.pressed);
            if (!answeredAtOnce) box->reject();
        });
        EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Render it now?"), MessageKind::Question,
                              MessageButtons::YesNo),
                  c.answer);
        EXPECT_TRUE(answeredAtOnce);
    }
}

// A window that counts the presses of Enter that reach it.
class EnterCounter : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) ++presses;
    }
};

TEST_F(HeldKeysTest, AWindowTakesAHeldKeyOnlyWhenPressedAfterItWasLetGo) {
    // Where the key went up: seen in the window, seen in a window of the program shown before it
    // went down, or unseen, while another program had the keyboard (the window is activated
    // again after).
    enum class LetGo { Here, InAnotherWindow, Unseen };
    for (const LetGo letGo : {LetGo::Here, LetGo::InAnotherWindow, LetGo::Unseen}) {
        SCOPED_TRACE(static_cast<int>(letGo));
        m_down.clear();
        QWidget other;
        other.show();
        m_down = {ReturnCode};
        EnterCounter window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        RepeatHeld(&window, Return);
        EXPECT_TRUE(Deliver(&window, QEvent::KeyPress, Return))
            << "a shortcut could act on the held key";
        EXPECT_EQ(window.presses, 0) << "the held key reached a window shown after it went down";
        m_down.clear();
        if (letGo == LetGo::Here) Deliver(&window, QEvent::KeyRelease, Return);
        if (letGo == LetGo::InAnotherWindow) Deliver(&other, QEvent::KeyRelease, Return);
        if (letGo == LetGo::Unseen) {
            QEvent activated(QEvent::WindowActivate);
            QApplication::sendEvent(&window, &activated);
        }
        EXPECT_EQ(window.presses, 0);
        EXPECT_FALSE(Deliver(&window, QEvent::KeyPress, Return));
        Deliver(&window, QEvent::KeyRelease, Return);
        EXPECT_EQ(window.presses, 1) << "the first press after the key was let go did not reach it";
    }
}

// A name's completions, a list or a menu shows under the user's typing: a key held as it shows
// (BackSpace clearing a name) goes on acting.
TEST_F(HeldKeysTest, APopUpShownWhileAKeyIsHeldTakesItsRepeats) {
    m_down = {ReturnCode};
    EnterCounter popUp;
    popUp.setWindowFlags(Qt::Popup);
    popUp.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popUp));
    RepeatHeld(&popUp, Return);
    EXPECT_EQ(popUp.presses, 5);
}

}  // namespace
