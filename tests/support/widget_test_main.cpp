#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

// Widget tests need one QApplication for the whole binary; the offscreen platform keeps them
// off any display.
int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
