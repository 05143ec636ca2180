#include "render/writers/compressed_avi_writer.h"

#include <unistd.h>

#include <climits>
#include <sstream>

#include "engine/core/engine_result.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/recording_callbacks.h"

namespace {

// The file an open descriptor of this process names.
std::string FileOfDescriptor(int fd) {
    char name[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), name, sizeof name - 1);
    return size > 0 ? std::string(name, static_cast<size_t>(size)) : std::string();
}

class CompressedAviTest : public WriterTest {
protected:
    std::unique_ptr<CompressedAviWriter> MakeWriter(int frames) {
        auto writer = std::make_unique<CompressedAviWriter>(1);
        writer->Init(dir + "movie.avi", "codec|1|2|3", frames);
        return writer;
    }
};

}  // namespace

TEST_F(CompressedAviTest, DrivesTheHostMovieWriterInOrder) {
    RecordingCallbacks host;
    host.InstallMovieWriter();
    host.movieCanRepeat = 1;
    Settings().width = 4;
    Settings().height = 2;
    Settings().morph_alpha = 1;
    Settings().loop = 2;
    Settings().fps = 12.5f;
    {
        auto writer = MakeWriter(6);
        ASSERT_EQ(writer->Open(), Ok);
        EXPECT_TRUE(writer->CanRepeatFrames());
        // The host is handed the new file beside the movie, open, which takes the movie's name
        // only when the render has succeeded; the movie's name is only for its messages.
        const std::string newFile = FileOfDescriptor(host.movieDescriptor);
        ASSERT_EQ(newFile.rfind(dir + ".movie.avi.", 0), 0u) << newFile;
        EXPECT_EQ(newFile.substr(newFile.size() - 4), ".tmp");
        ASSERT_EQ(::write(host.movieDescriptor, "the movie", 9), 9);
        const auto frame = MakeFrame(4, 2, 1);
        ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 3, true), Ok);
        ASSERT_EQ(writer->RepeatFrames(0, 3), Ok);
        // The host writes the file it was given before it finishes.
        ASSERT_FALSE(host.calls.empty());
        const std::string opened = host.calls.front();
        { std::ofstream(opened.substr(18, opened.find(',', 18) - 18)) << "the movie"; }
        ASSERT_EQ(writer->Finish(), Ok);
        std::ostringstream body;
        writer->WriteHtmlBody(body);
        EXPECT_EQ(body.str(), "<embed>\r\n");
        const std::vector<std::string> expected = {
            "OpenMovieWriter(1," + dir + "movie.avi,codec|1|2|3,6,4,2,1,2,12.5)",
            "WriteMovieFrame(1," + std::to_string(frame[0]) + ",0,3)",
            "RepeatMovieFrames(1,0,3)",
            "FinishMovieWriter(1)",
            "BuildMovieEmbedHtml(1,,movie.avi,0)",
            "BuildMovieEmbedHtml(1,,movie.avi,1)",
        };
        EXPECT_EQ(host.calls, expected);
        host.Clear();
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        EXPECT_EQ(ReadText(dir + "movie.avi"), "the movie");
    }
    EXPECT_EQ(host.calls, std::vector<std::string>{"DeleteMovieWriter(1)"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(CompressedAviTest, HostFailuresAndMissingSlots) {
    {
        // No movie writer registered: every operation that has a result answers 7.
        auto writer = MakeWriter(1);
        EXPECT_EQ(writer->Open(), InvalidParam);
        const auto frame = MakeFrame(Settings().width, Settings().height, 0);
        EXPECT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), InvalidParam);
        EXPECT_EQ(writer->RepeatFrames(0, 1), InvalidParam);
        EXPECT_EQ(writer->Finish(), InvalidParam);
        std::ostringstream body;
        writer->WriteHtmlBody(body);
        EXPECT_TRUE(body.str().empty());
    }
    RecordingCallbacks host;
    host.InstallMovieWriter();
    {
        // The host cannot build its graph: its code comes back, the file that was there
        // before stays, and the host is not asked to abort a writer it never made.
        host.movieOpenResult = CodecError;
        host.movieCanRepeat = 0;
        { std::ofstream(dir + "movie.avi") << "older movie"; }
        auto writer = MakeWriter(1);
        EXPECT_EQ(writer->Open(), CodecError);
        EXPECT_FALSE(writer->CanRepeatFrames());
        writer->Abort();
        EXPECT_EQ(ReadText(dir + "movie.avi"), "older movie");
    }
    EXPECT_TRUE(host.CallsStartingWith("AbortMovieWriter").empty());
    EXPECT_TRUE(host.CallsStartingWith("DeleteMovieWriter").empty());
    {
        // A frame the host cannot take: its code, then Abort stops the host and removes the
        // partial movie it made; the older movie stays.
        host.movieOpenResult = Ok;
        host.movieFrameResult = FileWriteFailed;
        auto writer = MakeWriter(2);
        ASSERT_EQ(writer->Open(), Ok);
        const auto frame = MakeFrame(Settings().width, Settings().height, 0);
        EXPECT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), FileWriteFailed);
        writer->Abort();
        EXPECT_EQ(ReadText(dir + "movie.avi"), "older movie");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()),
                  1);
        EXPECT_EQ(host.CallsStartingWith("AbortMovieWriter"),
                  std::vector<std::string>{"AbortMovieWriter(1)"});
    }
    host.movieFrameResult = Ok;
    host.movieFinishResult = FileWriteFailed;
    auto writer = MakeWriter(1);
    ASSERT_EQ(writer->Open(), Ok);
    EXPECT_EQ(writer->Finish(), FileWriteFailed);
}
