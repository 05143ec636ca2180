#include "ui/services/qt_helper_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "tests/support/address_space_limit.h"

namespace {

// Long enough for what is done here; waiting for a thread that never started ends the child
// with SIGALRM instead of hanging the test.
constexpr unsigned kWorkSeconds = 20;

// Where memory has run short once the program is up, so that no thread can be started any
// more: a large paint still finishes and the session bus still answers. In a process of its
// own, whose thread pool holds no threads from other tests.
TEST(QtHelperThreadsTest, PaintingAndTheSessionBusAnswerWhenNoThreadCanBeStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kWorkSeconds);
            StartQtHelperThreads();
            QImage image(1200, 1200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                // Less than one thread's stack.
                const AddressSpaceLimit limit(int64_t{4} << 20);
                {
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setBrush(QColor(40, 120, 200, 160));
                    painter.drawEllipse(0, 0, 1200, 1200);
                }
                QDBusConnection::sessionBus();
            }
            std::exit(image.pixelColor(600, 600) != QColor(Qt::white) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
