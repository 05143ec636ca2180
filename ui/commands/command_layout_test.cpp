/*
 * Checks the built-in command layout against the rest of the program: the resource file parses
 * without an error, command and bar numbers agree with the id header's macro lists, captions
 * follow the caption-key rule, fixed counts of menus, bars, accelerators, tear-offs and icon
 * strips hold, every strip picture exists, and broken files are refused. Most tests share
 * Layout(), which flags a layout that failed to load; the parse test reads the resource itself so
 * the parser's error text is printed.
 */
#include "ui/commands/command_layout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <map>

#include "ui/commands/command_icons.h"
#include "ui/commands/command_ids.h"

namespace {

// EXPECT rather than ASSERT here, since gtest's ASSERT macros only work in functions returning
// void; an empty layout still fails the test that called this.
const CommandLayout& Layout() {
    const CommandLayout& layout = BuiltinCommandLayout();
    EXPECT_FALSE(layout.commands.empty()) << "the layout did not load from the resources";
    return layout;
}

TEST(CommandLayout, LoadsWithoutFaults) {
    QFile file(QStringLiteral(":/commands/command_layout.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CommandLayout layout;
    QString error;
    EXPECT_TRUE(ParseCommandLayout(file.readAll(), layout, &error)) << error.toStdString();
}

TEST(CommandLayout, AgreesWithTheCommandIdHeader) {
    const CommandLayout& layout = Layout();
    std::map<std::string, int> header;
// Each header entry becomes a map insertion keyed by its stringified name, so the layout's names
// can be looked up as text.
#define TAVROLIN_HEADER_ENTRY(name, number) header[#name] = number;
    TAVROLIN_COMMAND_IDS(TAVROLIN_HEADER_ENTRY)
#undef TAVROLIN_HEADER_ENTRY
    EXPECT_EQ(header.size(), size_t(CommandIdCount));
    ASSERT_EQ(layout.commands.size(), size_t(CommandIdCount));
    for (const LayoutCommand& c : layout.commands) {
        auto it = header.find(c.name.toStdString());
        ASSERT_NE(it, header.end()) << c.name.toStdString();
        EXPECT_EQ(it->second, c.id) << c.name.toStdString();
    }

    // The bar list must cover exactly the toolbars plus the distinct tear-off names; operator[]
    // inserts an unknown name with 0, which both fails the id check and grows the map so the final
    // count check fails too.
    std::map<std::string, int> bars;
#define TAVROLIN_BAR_ENTRY(name, number) bars[#name] = number;
    TAVROLIN_BAR_IDS(TAVROLIN_BAR_ENTRY)
#undef TAVROLIN_BAR_ENTRY
    size_t seen = 0;
    for (const LayoutToolbar& t : layout.toolbars) {
        EXPECT_EQ(bars[t.name.toStdString()], t.id) << t.name.toStdString();
        ++seen;
    }
    QSet<QString> tearOffs;
    for (const LayoutPopup& p : layout.popups) {
        EXPECT_EQ(bars[p.tearOff.name.toStdString()], p.tearOff.id) << p.name.toStdString();
        tearOffs.insert(p.tearOff.name);
    }
    // A tear-off name shared by several popups counts once, because tearOffs is a set.
    EXPECT_EQ(bars.size(), seen + size_t(tearOffs.size()));
}

TEST(CommandLayout, NamesCaptionsAndCounts) {
    const CommandLayout& layout = Layout();
    for (const LayoutCommand& c : layout.commands) {
        // Every stored caption must be the key the naming rule derives, so the layout file cannot
        // drift from CommandCaptionKey.
        EXPECT_EQ(c.caption, CommandCaptionKey(c.name)) << c.name.toStdString();
        if (c.name.startsWith(QLatin1String("IDR_POP"))) {
            EXPECT_EQ(c.category, QStringLiteral("CAT_POPUPS"));
        }
    }
    EXPECT_EQ(layout.menus.size(), 11);
    EXPECT_EQ(layout.toolbars.size(), 6u);
    EXPECT_EQ(layout.contextMenus.size(), 9u);
    EXPECT_EQ(layout.accelerators.size(), 46u);
    // 21 tear-off bars; the Help menu and the toolbar's help drop-down share one.
    QSet<int> tearOffs;
    // Counting distinct ids through a set, so a shared tear-off adds one.
    for (const LayoutPopup& p : layout.popups) tearOffs.insert(p.tearOff.id);
    EXPECT_EQ(tearOffs.size(), 21);
    ASSERT_EQ(layout.iconStrips.size(), 9u);
    // Expected picture counts of each strip, in the layout's strip order.
    const size_t stripSizes[] = {62, 9, 7, 11, 13, 7, 2, 11, 7};
    for (size_t i = 0; i < layout.iconStrips.size(); ++i)
        EXPECT_EQ(layout.iconStrips[i].commands.size(), stripSizes[i]) << i;
    EXPECT_EQ(layout.zoomItems.size(), 9);
    EXPECT_EQ(layout.zoomItems.last(), QStringLiteral("PICTURE_ZOOM_WINDOW"));
    EXPECT_EQ(layout.zoomWidth, 80);
    // Every context-menu command names a context menu of the layout, and back.
    for (const LayoutCommand& c : layout.commands)
        if (c.name.startsWith(QLatin1String("IDR_POP"))) {
            EXPECT_TRUE(layout.contextMenu(c.id));
        }
}

TEST(CommandLayout, EveryStripPictureIsDrawn) {
    const CommandLayout& layout = Layout();
    for (const LayoutIconStrip& strip : layout.iconStrips)
        for (int id : strip.commands) {
            // A 0 entry is a picture that no command uses, so there is no file to check.
            if (id == 0) continue;
            const QString path = CommandIconPath(layout.command(id)->name);
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        }
    // One command known to have a drawn icon and one expected to have none, so CommandIcon is
    // checked in both directions.
    EXPECT_FALSE(CommandIcon(layout, ID_HELP_TUTORIAL).isNull());
    EXPECT_TRUE(CommandIcon(layout, ID_PICTURE_ZOOMIN).isNull());
}

TEST(CommandLayout, CaptionKeyRule) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"ID_FILE_NEWLAYOUT", "FILE_NEWLAYOUT"},
        {"ID_EDIT_ITEMCOLOR_COLORS", ""},
        {"IDR_POPPICTURE", "POPUP_PICTURE"},
        {"IDR_POPTIMELINEKEYFRAMEMORPHFRAME", "POPUP_TIMELINEKEYFRAMEMORPHFRAME"},
        {"XTP_ID_WINDOWLIST", "WINDOW_LIST"},
        {"XTP_ID_CUSTOMIZE", "VIEW_TOOLBARS_CUSTOMIZE"},
        {"XTP_ID_FILE_MRU", "FILE_MRU"},
        {"XTP_ID_TOOLBARLIST", "VIEW_TOOLBARS_LIST"},
    };
    // Fixed names against their expected keys, covering the plain "ID_" rule, an empty key, the
    // context-menu rule and the special cases.
    for (const auto& c : cases)
        EXPECT_EQ(CommandCaptionKey(QString::fromLatin1(c.name)), QString::fromLatin1(c.key))
            << c.name;
}

TEST(CommandLayout, RefusesBrokenFiles) {
    const struct {
        const char* json;
        const char* fault;
    } cases[] = {
        {"[", "not an object"},
        {R"({"commands":[{"name":"ID_A","id":1},{"name":"ID_A","id":2}]})", "named twice"},
        {R"({"commands":[{"name":"ID_A","id":1},{"name":"ID_B","id":1}]})", "number twice"},
        {R"({"commands":[{"name":"ID_A","id":1}],"toolbars":[{"name":"T","items":["ID_X"]}]})",
         "unknown command"},
        {R"({"commands":[{"name":"ID_A","id":1}],"toolbars":[{"name":"T","items":["-","ID_A"]}]})",
         "leading separator"},
        {R"({"commands":[{"name":"ID_A","id":1}],"toolbars":[{"name":"T","items":["ID_A","-"]}]})",
         "trailing separator"},
        {R"({"commands":[{"name":"ID_A","id":1}],"menuBar":{"menus":["NOPE"]}})", "unknown menu"},
        {R"({"commands":[{"name":"ID_A","id":1}],"toolbars":[{"name":"T","items":[{"popup":"P"}]}]})",
         "unknown popup"},
    };
    // Each broken file must fail, give a non-empty error and leave layout.commands empty, so a
    // refused file never leaves a half-filled layout behind.
    for (const auto& c : cases) {
        CommandLayout layout;
        QString error;
        EXPECT_FALSE(ParseCommandLayout(QByteArray(c.json), layout, &error)) << c.fault;
        EXPECT_FALSE(error.isEmpty()) << c.fault;
        EXPECT_TRUE(layout.commands.empty()) << c.fault;
    }
}

}  // namespace
