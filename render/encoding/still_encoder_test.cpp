#include "render/encoding/still_encoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// A finished job gives back what it holds (a frame copy) at once, while its result waits to be
// taken in turn behind an older job still running.
TEST(StillEncoderTest, AFinishedJobLetsGoOfWhatItHoldsBeforeItsResultIsTaken) {
    StillEncoder encoder(2, 4);
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    encoder.Queue(
        [open](std::shared_ptr<void>&) {
            open.wait();
            return 0;
        },
        nullptr);
    auto frame = std::make_shared<int>(7);
    std::weak_ptr<int> watched = frame;
    encoder.Queue([frame](std::shared_ptr<void>&) { return *frame == 7 ? 0 : 1; }, nullptr);
    frame.reset();

    StillEncoder::Result result;
    for (int i = 0; i < 2000 && !watched.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(encoder.TakeOldest(result, false));

    gate->set_value();
    ASSERT_TRUE(encoder.TakeOldest(result, true));
    ASSERT_TRUE(encoder.TakeOldest(result, true));
    EXPECT_EQ(result.code, 0);
}

}  // namespace
