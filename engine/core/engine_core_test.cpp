/*
 * Tests pin down the engine core's small contracts: two-call text copy-out, rounding, result-code
 * keys, the bounded last message, repeated start and stop, movie closing at shutdown, callback
 * clearing and scratch-buffer growth. The tests that stop the engine start it again.
 */
#include "engine/core/engine_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/render_slot.h"
#include "engine/core/rounding.h"
#include "engine/core/text_out.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

// A null buffer only asks for the size: 'hello' needs 6 bytes with its terminator, and that
// capacity then takes it.
TEST(TextOutTest, SizeQueryThenFill) {
    int size = 0;
    EXPECT_EQ(CopyTextOut("hello", nullptr, &size), BufferTooSmall);
    EXPECT_EQ(size, 6);
    char buffer[6];
    EXPECT_EQ(CopyTextOut("hello", buffer, &size), Ok);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(size, 6);
}

TEST(TextOutTest, SmallNegativeOrNullCapacityWritesNothing) {
    char buffer[8] = "xxxxxxx";
    // A capacity one byte short, or negative, is refused with the buffer untouched and the need
    // still reported.
    for (int capacity : {5, -1, -100000}) {
        int size = capacity;
        EXPECT_EQ(CopyTextOut("hello", buffer, &size), BufferTooSmall) << capacity;
        EXPECT_EQ(size, 6);
        EXPECT_STREQ(buffer, "xxxxxxx");
    }
    int size = 100;
    EXPECT_EQ(CopyTextOut("hello", nullptr, &size), BufferTooSmall);
    EXPECT_EQ(size, 6);
}

TEST(RoundingTest, BiasedAwayFromZero) {
    struct Case {
        double in;
        double thousandth;
        int integer;
    } cases[] = {
        {2.5, 2.5, 3},      {-2.5, -2.5, -3},      {2.4998, 2.5, 2},       {2.49995, 2.5, 3},
        {1.2345, 1.235, 1}, {-1.2345, -1.235, -1}, {0.00049995, 0.001, 0}, {0.0004998, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RoundToThousandth(c.in), c.thousandth) << c.in;
        EXPECT_EQ(RoundToInt(c.in), c.integer) << c.in;
    }
}

TEST(RoundingTest, NonFiniteAndHugeValuesStayDefined) {
    // NaN gives 0, and out-of-range values clamp to the int limits.
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
    EXPECT_EQ(RoundToInt(1e300), 2147483647);
    EXPECT_EQ(RoundToInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(RoundToThousandth(std::nan("")), 0.0);
    EXPECT_DOUBLE_EQ(RoundToThousandth(5000000.0), 5000000.0);
}

TEST(EngineResultTest, EveryCodeHasItsKey) {
    EXPECT_STREQ(EngineResultKey(NoMemory), "ERR_NOMEM");
    EXPECT_STREQ(EngineResultKey(XmlSyntaxError), "ERR_XML_PARSEERROR");
    EXPECT_STREQ(EngineResultKey(Cancelled), "WARN_CANCEL");
    EXPECT_EQ(EngineResultKey(Ok), nullptr);
    EXPECT_STREQ(EngineResultKey(TooManyDots), "ERR_DOTS_TOOMANY");
    // 10 lies between TooManyDots (9) and FileOpenFailed (101), so it has no key.
    EXPECT_EQ(EngineResultKey(10), nullptr);
}

using EngineCoreTest = EngineTest;

TEST_F(EngineCoreTest, LastEngineMessageIsBoundedAndReplaced) {
    StoreFreeImageMessage(0, "first message");
    StoreFreeImageMessage(0, "second");
    EXPECT_STREQ(LastEngineMessage(), "second");
    std::string longText(2000, 'a');
    // The cut starts at 511 bytes; byte 511 is a continuation byte, so the cut steps back to 510,
    // where the lead byte is, keeping 510 'a's.
    longText[510] = '\xC3';  // a two-byte character straddling the limit
    longText[511] = '\xA9';
    SetLastEngineMessage(longText);
    EXPECT_EQ(std::strlen(LastEngineMessage()), 510u);
}

TEST_F(EngineCoreTest, InitAndShutdownRepeat) {
    for (int i = 0; i < 3; ++i) {
        ShutdownEngine();
        EXPECT_EQ(InitEngine(), 0);
        EXPECT_EQ(CurrentLayout(), nullptr);
    }
}

TEST_F(EngineCoreTest, ShutdownClosesTheLayoutsInputMovies) {
    // The callbacks were emptied first, so the layout's movies were never closed.
    static std::vector<MovieHandle> closed;
    // Static so the capture-free lambda can reach it; cleared because it outlives each run.
    closed.clear();
    SetCloseMovieCallback([](MovieHandle movie) { closed.push_back(movie); });
    LayoutBuilder builder;
    builder.AddMorph().AddMorph();
    Engine().CurrentLayout = builder.Build();
    // Small integers act as distinct movie handles that the callback only records; morph 0's first
    // picture is given none and gets no call.
    const auto handle = [](int n) { return reinterpret_cast<MovieHandle>(std::intptr_t{n}); };
    CurrentLayout()->morphs[0]->Pictures[1].Movie = handle(1);
    CurrentLayout()->morphs[1]->Pictures[0].Movie = handle(2);
    CurrentLayout()->morphs[1]->Pictures[1].Movie = handle(3);
    ShutdownEngine();
    EXPECT_EQ(closed, (std::vector<MovieHandle>{handle(1), handle(2), handle(3)}));
    EXPECT_EQ(InitEngine(), 0);
}

TEST_F(EngineCoreTest, ClearEngineCallbacksEmptiesEverySlot) {
    {
        RecordingCallbacks host;
        SetInPictureLoadFailurePrompt(true);
        NotifyRefreshViews(ViewRefreshKind::PictureViews, -1, -1, -1);
        EXPECT_EQ(host.calls.size(), 1u);
        // After clearing, the same notification reaches no host and the prompt flag is reset.
        EXPECT_EQ(ClearEngineCallbacks(), 0);
        NotifyRefreshViews(ViewRefreshKind::PictureViews, -1, -1, -1);
        EXPECT_EQ(host.calls.size(), 1u);
        EXPECT_FALSE(InPictureLoadFailurePrompt());
    }
    // With the host gone the slot stays empty, and the edit-mode query answers 0.
    EXPECT_EQ(Callbacks().RefreshViews, nullptr);
    EXPECT_EQ(QueryEditMode(), 0);
}

TEST_F(EngineCoreTest, ScratchBufferGrowsInGranulesAndRefusesHugeRequests) {
    // Growth is in 256 KiB steps: 100 bytes takes one step, 1000 bytes fits so the pointer stays,
    // and one byte past 256 KiB takes two steps.
    EXPECT_EQ(EnsureScratchBuffer(0, 100), 0);
    EXPECT_EQ(GetRenderSlot(0).capacityBytes, 256u * 1024);
    uint32_t* before = GetRenderSlot(0).pixels;
    EXPECT_EQ(EnsureScratchBuffer(0, 1000), 0);
    EXPECT_EQ(GetRenderSlot(0).pixels, before);
    EXPECT_EQ(EnsureScratchBuffer(0, 256 * 1024 + 1), 0);
    EXPECT_EQ(GetRenderSlot(0).capacityBytes, 512u * 1024);
    // Oversized requests are refused with 1 and leave no buffer: slot 0 even drops its earlier 512
    // KiB to 0.
    EXPECT_EQ(EnsureScratchBuffer(1, 0xFFFF0001ull), 1);
    EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);
    EXPECT_EQ(EnsureScratchBuffer(0, 1ull << 40), 1);
    EXPECT_EQ(GetRenderSlot(0).capacityBytes, 0u);
}
