/*
 * Tests of ImageSequenceWriter, from the names it gives stills to the files it leaves behind. Each
 * test sets the fixture's Settings() picture size and alpha, builds a writer in the fixture's
 * folder through MakeWriter, then calls Open, writes frames or bitmaps, and ends with Finish and
 * PutOutputsInPlace, or with Abort after a failure. Until PutOutputsInPlace the stills sit beside
 * their targets under temporary names, so the tests that fail part way check that older files keep
 * their bytes and that nothing of the render is left. Other tests compare files read back, file
 * sizes or exact bytes across formats, qualities and thread counts.
 */
#include "render/writers/image_sequence_writer.h"

#include <FreeImage.h>

#include <cstdlib>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "render/encoding/png_reference_test_util.h"
#include "render/writers/writer_files.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/fault_folders.h"

namespace {

class ImageSequenceTest : public WriterTest {
protected:
    // Init takes the target path and the frame count, and the count decides how many digits the
    // frame numbers get (see FrameNamesArePaddedOutputPositions).
    std::unique_ptr<ImageSequenceWriter> MakeWriter(int format, const std::string& name, int frames,
                                                    int quality = 0, int endQuality = 0) {
        auto writer = std::make_unique<ImageSequenceWriter>(format, quality, endQuality);
        writer->Init(dir + name, "", frames);
        return writer;
    }
};

// The largest difference of any channel between a written frame and the file read back.
int LargestDifference(const std::vector<uint32_t>& frame, int width, int height,
                      const std::string& path, bool withAlpha) {
    // The format is taken from the file's contents, so the read does not rely on the extension.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    BitmapPtr loaded(FreeImage_Load(format, path.c_str(), 0));
    // The failure codes start at 1000, above any channel difference (at most 255), so every
    // tolerance check fails and the code shows which step went wrong.
    if (!loaded) return 1000;
    // Readers may hand out palette pictures (XPM); compare colours, not storage.
    if (!withAlpha && FreeImage_GetBPP(loaded.get()) != 24)
        loaded.reset(FreeImage_ConvertTo24Bits(loaded.get()));
    if (!loaded) return 1003;
    if (static_cast<int>(FreeImage_GetWidth(loaded.get())) != width ||
        static_cast<int>(FreeImage_GetHeight(loaded.get())) != height)
        return 1001;
    const unsigned bpp = FreeImage_GetBPP(loaded.get());
    // After the conversion a file without alpha must read as 24 bits, and one with alpha as 32.
    if (bpp != (withAlpha ? 32u : 24u)) return 1002;
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = FreeImage_GetScanLine(loaded.get(), y);
        for (int x = 0; x < width; ++x)
            for (unsigned c = 0; c < bpp / 8; ++c) {
                // Channel c is byte c of the packed pixel, lowest first: 0x80FF2010 gives 0x10,
                // 0x20, 0xFF, then 0x80 as alpha.
                const int expected = (frame[static_cast<size_t>(y) * width + x] >> (8 * c)) & 255;
                // The row is packed at bpp/8 bytes a pixel: in a 24-bit row, channel 1 of pixel 5
                // is byte 5 * 3 + 1 = 16.
                largest = std::max(largest, std::abs(expected - line[x * (bpp / 8) + c]));
            }
    }
    return largest;
}

}  // namespace

// Names number output positions from one, padded to the digits of the frame count: 120 frames give
// three digits, so index 0 is "001"; 9 frames give one and 10 give two. One frame or none gives no
// number, and index 119 with 10 frames still prints all of "120".
TEST_F(ImageSequenceTest, FrameNamesArePaddedOutputPositions) {
    struct Case {
        int frameCount, index;
        const char* name;
    };
    for (const Case c :
         {Case{120, 0, "frame001.png"}, Case{120, 1, "frame002.png"}, Case{9, 8, "frame9.png"},
          Case{10, 0, "frame01.png"}, Case{10, 9, "frame10.png"}, Case{1, 0, "frame.png"},
          Case{0, 0, "frame.png"}, Case{10, 119, "frame120.png"}}) {
        // A fresh writer per case, since the padding depends on the frame count given to Init.
        auto writer = MakeWriter(FIF_PNG, "frame.png", c.frameCount);
        ASSERT_EQ(writer->Open(), Ok);
        EXPECT_EQ(writer->FrameName(c.index), c.name) << c.frameCount << " " << c.index;
    }
}

TEST_F(ImageSequenceTest, HoldsAndRepeatsListFilesByOutputIndex) {
    // Direction both as the driver runs it: repeats 10, 1, 2 forward, then the backward half
    // named by output index. The indices are not positions in the list of written files.
    Settings().width = 8;
    Settings().height = 4;
    auto writer = MakeWriter(FIF_BMP, "f.bmp", 120);
    ASSERT_EQ(writer->Open(), Ok);
    const auto frame = MakeFrame(8, 4, 1);
    // Output frames 0 to 9 are one held still, f001; output 10 is f011 and outputs 11 and 12 the
    // held f012. Each name comes from the output index plus one, not from the count of files
    // written.
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 10, true), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 10, 1, false), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 11, 2, true), Ok);
    // These list f012 again for outputs 13 and 14, f011 for 15 and f001 for 16 to 25, so output
    // ends at 26; a repeat starting there finds no written frame, answers BadIndex and adds
    // nothing to the list.
    ASSERT_EQ(writer->RepeatFrames(11, 2), Ok);
    ASSERT_EQ(writer->RepeatFrames(10, 1), Ok);
    ASSERT_EQ(writer->RepeatFrames(0, 10), Ok);
    EXPECT_EQ(writer->RepeatFrames(26, 1), BadIndex);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

    const std::vector<std::string> names = {"f001.bmp", "f011.bmp", "f012.bmp",
                                            "f012.bmp", "f011.bmp", "f001.bmp"};
    EXPECT_EQ(writer->frameNames, names);
    EXPECT_EQ(writer->frameRepeats, (std::vector<int>{10, 1, 2, 2, 1, 10}));
    std::vector<std::string> files;
    writer->GetOutputFiles(files, false);
    ASSERT_EQ(files.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(files[i], dir + names[i]);
    // The list is replaced, not appended to: with the page written it holds only the page.
    writer->GetOutputFiles(files, true);
    EXPECT_EQ(files, std::vector<std::string>{dir + "f.html"});
    // The three distinct stills only: a listed repeat makes no copy, and no temporary file is
    // left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);
}

TEST_F(ImageSequenceTest, EveryFormatReadsBackAsWritten) {
    struct Case {
        int format;
        const char* extension;
        bool alphaSetting, alphaInFile;
        int tolerance;
    };
    // XPM and JPEG keep no alpha even when the setting asks for it; JPEG is lossy, so it alone
    // gets a tolerance.
    const Case cases[] = {
        {FIF_PNG, ".png", false, false, 0},   {FIF_PNG, ".png", true, true, 0},
        {FIF_TIFF, ".tif", false, false, 0},  {FIF_TIFF, ".tif", true, true, 0},
        {FIF_BMP, ".bmp", false, false, 0},   {FIF_BMP, ".bmp", true, true, 0},
        {FIF_TARGA, ".tga", false, false, 0}, {FIF_TARGA, ".tga", true, true, 0},
        {FIF_XPM, ".xpm", true, false, 0},    {FIF_JPEG, ".jpg", true, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + (c.alphaSetting ? " alpha" : ""));
        Settings().width = 21;  // rows of odd length need padding in 24-bit bitmaps
        Settings().height = 10;
        Settings().morph_alpha = c.alphaSetting;
        // Quality 95 for both kinds of frame with JPEG keeps the loss within the tolerance; the
        // other formats get 0.
        auto writer = MakeWriter(c.format, std::string("still") + c.extension, 2,
                                 c.format == FIF_JPEG ? 95 : 0, c.format == FIF_JPEG ? 95 : 0);
        ASSERT_EQ(writer->Open(), Ok);
        // Open decides from the format and the setting whether stills carry alpha.
        EXPECT_EQ(writer->alpha, c.alphaInFile);
        // XPM keeps few colours well and JPEG smooth pictures: give each what it is for.
        const auto first = c.format == FIF_JPEG ? MakeSmoothFrame(21, 10, 0) : MakeFrame(21, 10, 0);
        const auto second =
            c.format == FIF_JPEG ? MakeSmoothFrame(21, 10, 3) : MakeFrame(21, 10, 3);
        ASSERT_EQ(writer->WriteFrame(first.data(), 0, 1, true), Ok);
        ASSERT_EQ(writer->WriteFrame(second.data(), 1, 1, false), Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        // Two frames give one-digit names, so the stills are still1 and still2.
        EXPECT_LE(LargestDifference(first, 21, 10, dir + "still1" + c.extension, c.alphaInFile),
                  c.tolerance);
        EXPECT_LE(LargestDifference(second, 21, 10, dir + "still2" + c.extension, c.alphaInFile),
                  c.tolerance);
    }
}

TEST_F(ImageSequenceTest, JpegHoldFramesTakeTheEndQuality) {
    Settings().width = 64;
    Settings().height = 64;
    // Quality 10 for ordinary frames and 95 for held ones.
    auto writer = MakeWriter(FIF_JPEG, "q.jpg", 2, 10, 95);
    ASSERT_EQ(writer->Open(), Ok);
    const auto frame = MakeFrame(64, 64, 4);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 1, 1, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    // The same picture is saved both times, so only the quality can make the held still more than
    // twice the size.
    EXPECT_GT(std::filesystem::file_size(dir + "q2.jpg"),
              2 * std::filesystem::file_size(dir + "q1.jpg"));
}

TEST_F(ImageSequenceTest, AbortLeavesEveryOlderFileAsItWas) {
    Settings().width = 4;
    Settings().height = 4;
    // The second still's name is taken by a folder: it cannot be saved. The still written
    // before it never took its older file's place, and nothing of this render is left.
    std::filesystem::create_directory(dir + "s2.png");
    { std::ofstream(dir + "s1.png") << "older"; }
    { std::ofstream(dir + "s3.png") << "someone else's"; }
    auto writer = MakeWriter(FIF_PNG, "s.png", 3);
    ASSERT_EQ(writer->Open(), Ok);
    const auto frame = MakeFrame(4, 4, 0);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), Ok);
    // The folder named s2.png takes the second still's name, so its save fails at open.
    EXPECT_EQ(writer->WriteFrame(frame.data(), 1, 1, false), FileOpenFailed);
    writer->Abort();
    EXPECT_EQ(ReadText(dir + "s1.png"), "older");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "s2.png"));
    EXPECT_EQ(ReadText(dir + "s3.png"), "someone else's");
    // s1.png, the s2.png folder and s3.png: the render never reached s3, and the first still's
    // temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              3);
}

// Another member of a shared folder's group puts a link to the user's private file under a
// finished still's temporary name before the stills take their places: the render fails naming
// that still, whose older file stays, and the private file keeps its bytes and permissions.
TEST_F(ImageSequenceTest, AStillWhoseNewFileWasSwappedIsAFailure) {
    Settings().width = 4;
    Settings().height = 4;
    const std::string secret = dir + "private/secret";
    std::filesystem::create_directory(dir + "private");
    { std::ofstream(secret) << "private"; }
    const auto privately = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(secret, privately);
    for (const char* still : {"s1.png", "s2.png", "s3.png"}) std::ofstream(dir + still) << "older";
    auto writer = MakeWriter(FIF_PNG, "s.png", 3);
    ASSERT_EQ(writer->Open(), Ok);
    for (int i = 0; i < 3; ++i) {
        const auto frame = MakeFrame(4, 4, i);
        ASSERT_EQ(writer->WriteFrame(frame.data(), i, 1, false), Ok);
    }
    ASSERT_EQ(writer->Finish(), Ok);
    std::string swapped;
    // Finished stills wait under names that begin with a dot and the target's name, which is how
    // the second one is found.
    for (const std::string& name : TemporaryFilesIn(dir))
        if (name.starts_with(".s2.png.")) swapped = dir + name;
    ASSERT_FALSE(swapped.empty());
    std::filesystem::remove(swapped);
    // The link replaces the finished still under its temporary name.
    std::filesystem::create_symlink(secret, swapped);
    // Clears the recorded failure so the checks below see only what PutOutputsInPlace reports.
    ClearFileFailure();
    EXPECT_EQ(writer->PutOutputsInPlace(), FileWriteFailed);
    writer->Abort();
    EXPECT_EQ(LastFileFailure().path, dir + "s2.png");
    EXPECT_EQ(LastFileFailure().error, NewFileSwappedError);
    // The swapped still keeps its older file, and s3, after it in output order, keeps its own as
    // well.
    EXPECT_EQ(ReadText(dir + "s2.png"), "older");
    EXPECT_EQ(ReadText(dir + "s3.png"), "older");
    EXPECT_EQ(ReadText(secret), "private");
    EXPECT_EQ(std::filesystem::status(secret).permissions(), privately);
    // The link itself stays as it was made, while the private file's bytes and permissions show
    // nothing was written through it.
    EXPECT_EQ(std::filesystem::read_symlink(swapped), secret);
}

TEST_F(ImageSequenceTest, ALibraryThatCannotSaveIsAFailure) {
    // JPEG cannot hold floating-point pictures: the library refuses, the older still of that
    // name stays as it was and nothing is left beside it.
    { std::ofstream(dir + "bad.jpg") << "older"; }
    auto writer = MakeWriter(FIF_JPEG, "bad.jpg", 1, 75, 75);
    ASSERT_EQ(writer->Open(), Ok);
    // A 4 by 4 bitmap of floating-point samples, which the JPEG save refuses.
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_FLOAT, 4, 4));
    // Stills are encoded while rendering goes on: the failure comes with this frame or at
    // the latest with Finish.
    int result = writer->WriteBitmap(bitmap.get(), 0, 1, false);
    if (result == Ok) result = writer->Finish();
    EXPECT_EQ(result, FileOpenFailed);
    writer->Abort();
    EXPECT_EQ(ReadText(dir + "bad.jpg"), "older");
    // Only the older bad.jpg remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ImageSequenceTest, AStillCutShortByAFullDiskIsAFailure) {
    Settings().width = 64;
    Settings().height = 64;
    for (const int format : {FIF_PNG, FIF_BMP, FIF_TIFF, FIF_JPEG}) {
        SCOPED_TRACE(format);
        // One name serves every format; the test reads the result only through the writer's codes
        // and the folder.
        auto writer = MakeWriter(format, "full.img", 1, 90, 90);
        ASSERT_EQ(writer->Open(), Ok);
        const auto frame = MakeFrame(64, 64, 1);
        int result = Ok;
        {
            // The cap holds only inside this block, so Abort and the folder check below run
            // without it.
            FileSizeCap cap(200);
            result = writer->WriteFrame(frame.data(), 0, 1, false);
            if (result == Ok) result = writer->Finish();
        }
        // Either code counts as the still being cut short.
        EXPECT_TRUE(result == FileOpenFailed || result == FileWriteFailed) << result;
        writer->Abort();
        // Nothing of the cut-short still is left, not even under a temporary name.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

TEST_F(ImageSequenceTest, PngWithMorphAlphaStays32BitWhenAFrameIsOpaque) {
    Settings().width = 6;
    Settings().height = 5;
    Settings().morph_alpha = 1;
    auto writer = MakeWriter(FIF_PNG, "alpha.png", 2);
    ASSERT_EQ(writer->Open(), Ok);
    // The smooth frame is the opaque one and the patterned frame the one with holes in its alpha.
    std::vector<uint32_t> opaque = MakeSmoothFrame(6, 5, 0);
    std::vector<uint32_t> holed = MakeFrame(6, 5, 1);
    ASSERT_EQ(writer->WriteFrame(opaque.data(), 0, 1, true), Ok);
    ASSERT_EQ(writer->WriteFrame(holed.data(), 1, 1, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    // FreeImage reads both back as 32-bit with every channel, alpha included, unchanged.
    EXPECT_EQ(LargestDifference(opaque, 6, 5, dir + "alpha1.png", true), 0);
    EXPECT_EQ(LargestDifference(holed, 6, 5, dir + "alpha2.png", true), 0);
}

TEST_F(ImageSequenceTest, AHoldOfTwoBillionFramesIsOneEntryAndStaysFindable) {
    Settings().width = 2;
    Settings().height = 2;
    // A count of 2,000,000,010 has ten digits, so every name gets ten.
    auto writer = MakeWriter(FIF_BMP, "hold.bmp", 2'000'000'010);
    ASSERT_EQ(writer->Open(), Ok);
    const std::vector<uint32_t> frame = MakeFrame(2, 2, 0);
    // One written still stands for 2,000,000,000 output frames, numbered 0000000001; the next
    // starts at output 2,000,000,000 and is named 2000000001.
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 2'000'000'000, true), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 2'000'000'000, 10, true), Ok);
    // A repeat lists the still shown at its first index for the whole count: output 1,999,999,999
    // lies in the first hold, so three frames of hold0000000001 are listed and output ends at
    // 2,000,000,013.
    ASSERT_EQ(writer->RepeatFrames(1'999'999'999, 3), Ok);
    // Output 2,000,000,005 lies in the second hold; four frames move the end to 2,000,000,017, so
    // the next call's start has no frame and answers BadIndex.
    ASSERT_EQ(writer->RepeatFrames(2'000'000'005, 4), Ok);
    EXPECT_EQ(writer->RepeatFrames(2'000'000'017, 1), BadIndex);
    EXPECT_EQ(writer->frameNames,
              (std::vector<std::string>{"hold0000000001.bmp", "hold2000000001.bmp",
                                        "hold0000000001.bmp", "hold2000000001.bmp"}));
    EXPECT_EQ(writer->frameRepeats, (std::vector<int>{2'000'000'000, 10, 3, 4}));
}

// Stills encoded on helper threads while frames keep coming are the very files one thread
// writes, for every format, with holds at the end quality and a reused frame buffer.
TEST_F(ImageSequenceTest, StillsEncodedOnManyThreadsAreTheFilesOneThreadWrites) {
    struct Case {
        int format;
        const char* extension;
        bool alpha;
        int quality, endQuality;
    };
    const Case cases[] = {
        {FIF_PNG, ".png", false, 0, 0},    {FIF_PNG, ".png", true, 0, 0},
        {FIF_JPEG, ".jpg", false, 40, 95}, {FIF_TIFF, ".tif", true, 0, 0},
        {FIF_BMP, ".bmp", false, 0, 0},    {FIF_TARGA, ".tga", true, 0, 0},
        {FIF_XPM, ".xpm", false, 0, 0},
    };
    constexpr int Frames = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + (c.alpha ? " alpha" : ""));
        Settings().width = 37;
        Settings().height = 23;
        Settings().morph_alpha = c.alpha;
        // Bytes of every still, one list for the run with one thread and one for the run with
        // four.
        std::vector<std::vector<char>> files[2];
        for (int threads : {1, 4}) {
            // Each run starts from an empty folder, so only its own stills are read back.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            auto writer = MakeWriter(c.format, std::string("s") + c.extension, Frames, c.quality,
                                     c.endQuality);
            // One thread encodes each still inside WriteBitmap; four encode on helper threads
            // while frames keep coming.
            writer->encoderThreads = threads;
            ASSERT_EQ(writer->Open(), Ok);
            for (int i = 0; i < Frames; ++i) {
                // Odd frames are patterned and even frames smooth, so every format gets both kinds
                // of picture.
                const auto frame = i % 2 ? MakeFrame(37, 23, i) : MakeSmoothFrame(37, 23, i);
                // Frames 0, 5, 10, 15 and 20 carry a hold and so take endQuality.
                ASSERT_EQ(writer->WriteFrame(frame.data(), i, 1, i % 5 == 0), Ok);
            }
            ASSERT_EQ(writer->Finish(), Ok);
            ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
            for (int i = 0; i < Frames; ++i) {
                // Twenty-four frames give two-digit names.
                std::ifstream in(dir + writer->FrameName(i), std::ios::binary);
                files[threads == 1 ? 0 : 1].emplace_back(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>());
            }
        }
        ASSERT_EQ(files[0].size(), static_cast<size_t>(Frames));
        for (int i = 0; i < Frames; ++i) {
            // A still that could not be read would be empty in both runs and match; this keeps
            // that from passing.
            EXPECT_FALSE(files[0][i].empty()) << i;
            EXPECT_EQ(files[0][i], files[1][i]) << i;
        }
    }
}

// PNG stills big enough for our own encoder are the files the libraries write for the same
// bitmap, 24-bit and with alpha.
TEST_F(ImageSequenceTest, PngStillsAreTheFilesTheLibrariesWrite) {
    using writer_test::PngPicture;
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "24-bit");
        Settings().width = 120;
        Settings().height = 50;
        Settings().morph_alpha = alpha;
        auto writer = MakeWriter(FIF_PNG, "big.png", 2);
        ASSERT_EQ(writer->Open(), Ok);
        // A photo-like and a noise picture, written straight as bitmaps rather than as frame
        // buffers.
        BitmapHandle bitmaps[] = {
            writer_test::MakePngTestBitmap(120, 50, alpha, PngPicture::Photo),
            writer_test::MakePngTestBitmap(120, 50, alpha, PngPicture::Noise)};
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(writer->WriteBitmap(bitmaps[i].get(), i, 1, false), Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ReadBytes(dir + writer->FrameName(i)),
                      writer_test::LibraryPngFile(bitmaps[i].get(), alpha))
                << i;
    }
}
