/*
 * Checks resource naming, reading the settings texts stored under :/skins, and parsing section
 * colours from an inline sample; the reading test depends on NormalBlue.ini and Office2007Blue.ini
 * being among those resources.
 */
#include "ui/theme/skin_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinReaderTest, ResourceNames) {
    EXPECT_EQ(SkinResourceName(QStringLiteral("NormalBlue.ini")), QStringLiteral("NormalBlue_ini"));
    EXPECT_EQ(SkinResourceName(QStringLiteral("Office\\Blue.ini")),
              QStringLiteral("Office_Blue_ini"));
}

TEST(SkinReaderTest, ReadsTheProgramsSettingsTexts) {
    TextFileSkinReader reader;
    // Matched without regard to case; the byte-order mark is not part of the text.
    ASSERT_TRUE(reader.open(QStringLiteral(":/skins"), QStringLiteral("NormalBlue.ini")));
    EXPECT_TRUE(reader.text().startsWith(QLatin1Char('[')));
    EXPECT_FALSE(reader.open(QStringLiteral(":/skins"), QStringLiteral("Missing.ini")));
    const QHash<QString, QColor> globals =
        ResourceSkinColors(QStringLiteral("NormalBlue.ini"), QStringLiteral("Globals"));
    EXPECT_EQ(globals.value(QStringLiteral("Window")), QColor(214, 228, 245));
    const QHash<QString, QColor> bars =
        ResourceSkinColors(QStringLiteral("Office2007Blue.ini"), QStringLiteral("CommandBars"));
    EXPECT_EQ(bars.value(QStringLiteral("ToolbarFace")), QColor(191, 219, 255));
}

TEST(SkinReaderTest, SectionColourLines) {
    // Trimming removes the CRLF endings; Bad has two numbers and Big exceeds 255, so Globals keeps
    // only Window, and the Window of SysMetrics stays separate.
    const QString text = QStringLiteral(
        "[Globals]\r\nWindow = 1 2 3\r\nBad = 1 2\r\nBig = 1 2 300\r\n; note\r\n"
        "[SysMetrics]\r\nWindow = 9 9 9\r\n");
    const QHash<QString, QColor> globals = SkinSectionColors(text, QStringLiteral("globals"));
    EXPECT_EQ(globals.size(), 1);
    EXPECT_EQ(globals.value(QStringLiteral("Window")), QColor(1, 2, 3));
    EXPECT_EQ(SkinSectionColors(text, QStringLiteral("SysMetrics")).value("Window"),
              QColor(9, 9, 9));
}

}  // namespace
