/*
 * Checks that ShortenedName keeps a long name's start and end around one ellipsis, returns names
 * that already fit unchanged, and never cuts a surrogate pair.
 */
#include "ui/text/shortened_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortenedName, KeepsStartAndEndOfLongNames) {
    const QString longName = QStringLiteral("/home/u/") + QString(5000, QLatin1Char('a')) +
                             QStringLiteral("/last folder/my layout.tvl");
    const QString shortened = ShortenedName(longName, 80);
    // With 80, keep is 79, so the head gets 26 units and the tail 53, which with the ellipsis
    // makes exactly 80.
    EXPECT_EQ(shortened.size(), 80);
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home/u/aaa")));
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("aaa/last folder/my layout.tvl")));
    EXPECT_TRUE(shortened.contains(QChar(0x2026)));

    EXPECT_EQ(ShortenedName(QStringLiteral("/short.tvl"), 80), QStringLiteral("/short.tvl"));
    EXPECT_EQ(ShortenedName(QString(80, QLatin1Char('b')), 80), QString(80, QLatin1Char('b')));
}

// Characters outside the basic plane take two code units; a cut through one would show a
// broken character.
TEST(ShortenedName, NeverSplitsASurrogatePair) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    for (int maxChars : {9, 10, 11, 12}) {
        QString name;
        for (int i = 0; i < 20; ++i) name += clef;
        const QString shortened = ShortenedName(name, maxChars);
        // At most, not exactly: with 10, head is 3, but unit 2 is a pair's high surrogate, so head
        // drops to 2 and the result has 9 units.
        EXPECT_LE(shortened.size(), maxChars) << maxChars;
        EXPECT_FALSE(shortened.front().isLowSurrogate()) << maxChars;
        EXPECT_FALSE(shortened.back().isHighSurrogate()) << maxChars;
        const qsizetype cut = shortened.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 0) << maxChars;
        EXPECT_FALSE(shortened.at(cut - 1).isHighSurrogate()) << maxChars;
        EXPECT_FALSE(shortened.at(cut + 1).isLowSurrogate()) << maxChars;
    }
}

}  // namespace
