#include "ui/text/shown_file_name.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Names up to the limit stay whole; longer ones keep their start and the larger end around an
// ellipsis, and never split a character that takes two code units.
TEST(ShownFileName, LongNamesKeepTheirStartAndEnd) {
    const QString folder = QStringLiteral("/home/user/pictures/");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7");  // two code units
    const auto of = [&](qsizetype length) {
        return folder + QString(length - folder.size() - 4, QLatin1Char('x')) + ".jpg";
    };
    struct Case {
        const char* name;
        QString path;
        bool whole;
    };
    const Case cases[] = {
        {"short", folder + "photo.jpg", true},
        {"at the limit", of(MaxShownFileNameLength), true},
        {"one past it", of(MaxShownFileNameLength + 1), false},
        {"four mebibytes", of(4 << 20), false},
        {"two-unit characters, even", folder + emoji.repeated(400) + ".jpg", false},
        {"two-unit characters, odd", "/" + folder + emoji.repeated(400) + "a.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = ShownFileName(c.path);
        if (c.whole) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        EXPECT_LE(shown.size(), MaxShownFileNameLength);
        EXPECT_GE(shown.size(), MaxShownFileNameLength - 2);
        EXPECT_TRUE(shown.isValidUtf16());
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 0);
        EXPECT_TRUE(c.path.startsWith(shown.left(cut)));
        EXPECT_TRUE(c.path.endsWith(shown.mid(cut + 1)));
        EXPECT_GT(shown.size() - cut, cut);
    }
}

}  // namespace
