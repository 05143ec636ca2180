/*
 * Tests the settings round trip against an INI file in a temporary folder made fresh for each
 * test, with MemoryPasswordStore receiving the passwords. The tests cover the defaults on a clean
 * start, the exact set of keys a write leaves, how passwords go to the store and come back through
 * ReadPasswords, how malformed values fall back to defaults, and the byte layout of a stored
 * rectangle.
 */
#include "ui/settings/app_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/settings/password_store.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Each call opens the same file again, so a store opened after an earlier one is destroyed
    // reads what that one wrote.
    QSettings openStore() const {
        return QSettings(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsTest, CleanStartGivesTheDefaults) {
    QSettings store = openStore();
    AppSettings values;
    ReadSettings(store, values);
    EXPECT_EQ(values.onStartup, 2);
    EXPECT_EQ(values.newLayout, 0);
    EXPECT_EQ(values.uploadType, (std::array<int, 3>{4, 1, 1}));
    EXPECT_EQ(values.uploadRememberPassword, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(values.viewStyle, 1072);
    EXPECT_EQ(values.viewTabs, 1362);
    EXPECT_EQ(values.beginnerMode, 1);
    // Rectangles are compared through EncodeRect, so the check is on the stored edges.
    EXPECT_EQ(EncodeRect(values.rectTimeline), EncodeRect(QRect(0, 0, 800, 231)));
    EXPECT_EQ(EncodeRect(values.rectPreview), EncodeRect(QRect(0, 0, 150, 231)));
    EXPECT_TRUE(store.allKeys().isEmpty());  // reading writes nothing
}

TEST_F(SettingsTest, WriteStoresEveryValueButTheLanguageFileAndNoPassword) {
    MemoryPasswordStore passwords;
    {
        QSettings store = openStore();
        AppSettings values;
        values.languageFile = "/somewhere/lang.txt";
        values.uploadPassword = {"secret0", "secret1", "secret2"};
        values.uploadRememberPassword = {1, 0, 1};
        values.rectPreview = QRect(10, 20, 300, 400);
        values.barState = QByteArray(12, '\x01');
        WriteSettings(store, values, &passwords);
    }
    QSettings store = openStore();
    QStringList expected = {"onstartup",       "newlayout",    "showtutorial",  "emailsent",
                            "dontaskforemail", "emailaddress", "uploadwebsite", "viewstyle",
                            "viewtabs",        "showtimeline", "docktimeline",  "showpreview",
                            "dockpreview",     "recttimeline", "rectpreview",   "beginnermode",
                            "barstate"};
    // Every per-index key is expected even for empty values, while no uploadpassword key and no
    // languagefile key may appear.
    for (int i = 0; i < 10; ++i) expected << QStringLiteral("emailaddress_to%1").arg(i);
    for (int i = 0; i < 3; ++i) {
        for (const char* name :
             {"uploadusername", "uploadanonymous", "uploadrememberpassword", "uploadtype"}) {
            expected << QString::fromLatin1(name) + QString::number(i);
        }
    }
    QStringList keys = store.allKeys();
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    // Only sites 0 and 2 remember their password, so the store ends with two entries; site 1 is
    // written as empty, which removes it.
    EXPECT_EQ(passwords.entries.size(), 2u);
    EXPECT_EQ(passwords.entries[UploadPasswordKey(0)], QStringLiteral("secret0"));
    EXPECT_EQ(passwords.entries.count(UploadPasswordKey(1)), 0u);  // not remembered

    AppSettings read;
    ReadSettings(store, read);
    EXPECT_EQ(read.rectPreview, QRect(10, 20, 300, 400));
    EXPECT_EQ(read.barState, QByteArray(12, '\x01'));
    EXPECT_TRUE(read.languageFile.isEmpty());
    // With a null owner the guard is null from the start, so every answer is dropped.
    ReadPasswords(passwords, read, nullptr);
    EXPECT_TRUE(read.uploadPassword[0].isEmpty());  // the owner is gone: nothing lands
    QObject owner;
    ReadPasswords(passwords, read, &owner);
    // Slot 2 is still empty after the first call, so this time the answer from the store is taken.
    EXPECT_EQ(read.uploadPassword[2], QStringLiteral("secret2"));
}

TEST_F(SettingsTest, MalformedValuesKeepTheirDefaults) {
    {
        QSettings store = openStore();
        // Each value is malformed in its own way: rectangles of the wrong length, text where a
        // number belongs, and a short bar state.
        store.setValue("recttimeline", QByteArray(12, '\x05'));
        store.setValue("rectpreview", QByteArray(20, '\x05'));
        store.setValue("onstartup", "not a number");
        store.setValue("barstate", QByteArray(8, '\x02'));
        store.setValue("languagefile", "/tmp/lang.txt");
    }
    QSettings store = openStore();
    AppSettings values;
    ReadSettings(store, values);
    EXPECT_EQ(values.rectTimeline, QRect(0, 0, 800, 231));
    EXPECT_EQ(values.rectPreview, QRect(0, 0, 150, 231));
    EXPECT_EQ(values.onStartup, 2);
    EXPECT_TRUE(values.barState.isEmpty());
    // languagefile is read even though WriteSettings never writes it.
    EXPECT_EQ(values.languageFile, QStringLiteral("/tmp/lang.txt"));
}

TEST(SettingsRect, SixteenBytesLittleEndianEdges) {
    const QByteArray bytes = EncodeRect(QRect(1, 2, 800, 231));
    ASSERT_EQ(bytes.size(), 16);
    // left 1, top 2, right 801, bottom 233
    EXPECT_EQ(bytes.toHex(), QByteArray("010000000200000021030000e9000000"));
    QRect back;
    EXPECT_TRUE(DecodeRect(bytes, &back));
    EXPECT_EQ(back, QRect(1, 2, 800, 231));
    // Twelve bytes are rejected by the exact-length check.
    EXPECT_FALSE(DecodeRect(bytes.left(12), &back));
}

}  // namespace
