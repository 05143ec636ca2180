/*
 * Google Test checks of the codec list. They cover the order of FillCodecList, the case-folding
 * order of CompressorNameBefore, and which encoders the probe offers with which capability bits.
 * They also cover how FindCompressor resolves its own identifiers and stored device monikers, and
 * how ConfigureCompressor maps quality, data rate and key-frame interval onto an encoder context.
 * Checks on a named encoder are skipped when the linked FFmpeg does not have that encoder, so the
 * same tests run against differently built libraries.
 */
#include "media/codec_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Runs during static initialization, before any test, and silences FFmpeg's log output; the comma
// operator only gives the call a bool to initialize.
const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

// Linear search by identifier; it returns null when no entry matches.
const CodecEntry* entryNamed(const std::vector<CodecEntry>& entries, const std::string& id) {
    for (const CodecEntry& entry : entries)
        if (entry.identifier == id) return &entry;
    return nullptr;
}

TEST(CodecListTest, PromptAndRawComeFirstThenCompressorsByName) {
    const std::vector<CodecEntry> withPrompt = FillCodecList(true, "(Raw)", "(Prompt)");
    // At least four entries: the prompt, the raw entry and at least two probed compressors.
    ASSERT_GE(withPrompt.size(), 4u);
    EXPECT_EQ(withPrompt[0].displayName, "(Prompt)");
    EXPECT_EQ(withPrompt[0].identifier, "");
    EXPECT_EQ(withPrompt[1].displayName, "(Raw)");
    EXPECT_EQ(withPrompt[1].identifier, "none");
    // Neither fixed entry carries any capability bit.
    EXPECT_EQ(withPrompt[0].capabilities | withPrompt[1].capabilities, 0);
    // Only the probed part from index 2 on must be sorted; the two fixed entries stay in front.
    EXPECT_TRUE(std::is_sorted(withPrompt.begin() + 2, withPrompt.end(),
                               [](const CodecEntry& a, const CodecEntry& b) {
                                   return CompressorNameBefore(a.displayName, b.displayName);
                               }));

    const std::vector<CodecEntry> withoutPrompt = FillCodecList(false, "(Raw)", "(Prompt)");
    // Leaving out the prompt removes exactly one entry, and raw moves to the front.
    EXPECT_EQ(withoutPrompt.size(), withPrompt.size() - 1);
    EXPECT_EQ(withoutPrompt[0].identifier, "none");
}

// Names sort without regard to case: FFmpeg's lower-case names stand among the others.
TEST(CodecListTest, NamesSortWithoutRegardToCase) {
    std::vector<std::string> names = {"Zip Motion Blocks Video",
                                      "libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10",
                                      "Huffyuv / HuffYUV",
                                      "huffyuv FFmpeg variant",
                                      "MPEG-4 part 2",
                                      "mpeg-4 part 2",
                                      "MPEG-4",
                                      "DV (Digital Video)"};
    std::sort(names.begin(), names.end(), CompressorNameBefore);
    // Traced cases: "Huffyuv / HuffYUV" comes before "huffyuv FFmpeg variant" because '/' is below
    // the folded 'f'. "MPEG-4" is a prefix of "MPEG-4 part 2", so the shorter name comes first.
    // The two part-2 names fold equal, so byte order puts 'M' before 'm'.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "DV (Digital Video)", "Huffyuv / HuffYUV", "huffyuv FFmpeg variant",
                         "libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10", "MPEG-4",
                         "MPEG-4 part 2", "mpeg-4 part 2", "Zip Motion Blocks Video"}));
}

TEST(CodecListTest, OffersSoftwareEncodersTheAviMuxerTakes) {
    const std::vector<CodecEntry>& entries = ListVideoCompressors();
    const struct {
        const char* identifier;
        // A nonnegative value must match the entry's capabilities exactly.
        int capabilities;  // -1: must be missing
    } expected[] = {
        {"mpeg4", CodecConfigurable | CodecCanQuality | CodecCanDataRate | CodecCanKeyFrame},
        {"mjpeg", CodecConfigurable | CodecCanQuality | CodecCanDataRate},
        {"cinepak", CodecConfigurable | CodecCanKeyFrame},
        {"huffyuv", 0},
        {"dvvideo", CodecIsDvEncoder},
        {"rawvideo", -1},    // the raw entry stands for it
        {"h264_vaapi", -1},  // hardware
        {"h264_v4l2m2m", -1},
        {"h261", -1},  // fixed picture sizes only
        {"libsvtav1", -1},
    };
    for (const auto& e : expected) {
        // Encoders that this FFmpeg build lacks are not checked at all.
        if (!avcodec_find_encoder_by_name(e.identifier)) continue;
        const CodecEntry* entry = entryNamed(entries, e.identifier);
        if (e.capabilities < 0) {
            EXPECT_EQ(entry, nullptr) << e.identifier;
        } else {
            ASSERT_NE(entry, nullptr) << e.identifier;
            EXPECT_EQ(entry->capabilities, e.capabilities) << e.identifier;
            EXPECT_FALSE(entry->displayName.empty());
        }
    }
    // The two dialog bits must be clear on every probed entry.
    for (const CodecEntry& entry : entries)
        EXPECT_EQ(entry.capabilities & (CodecHasConfigDialog | CodecHasAboutDialog), 0);
}

// Monikers match in any case because FindCompressor lowercases them. "MPEG4" fails because the
// lookup of its own identifiers is exact. "iv50" and an empty suffix match no table row.
TEST(CodecListTest, FindsOwnAndWellKnownStoredCompressorsOnly) {
    const struct {
        const char* identifier;
        const char* found;  // null: unknown compressor
    } cases[] = {
        {"mpeg4", "mpeg4"},
        {"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\cvid", "cinepak"},
        {"@DEVICE:CM:{33d9a760-90c8-11d0-bd43-00a0c911ce86}\\MSVC", "msvideo1"},
        {"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\mp42", "msmpeg4v2"},
        {"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\{13AA3650-BB6F-11D0-AFB9-"
         "00AA00B67A42}",
         "dvvideo"},
        {"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\iv50", nullptr},
        {"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\", nullptr},
        {"MPEG4", nullptr},
        {"none", nullptr},
        {"", nullptr},
        {"rawvideo", nullptr},
        {"h264_nvenc", nullptr},
        {"file:/etc/passwd", nullptr},
    };
    for (const auto& c : cases) {
        const CodecEntry* entry = FindCompressor(c.identifier);
        if (c.found)
            ASSERT_NE(entry, nullptr) << c.identifier;
        else
            EXPECT_EQ(entry, nullptr) << c.identifier;
        // The identifier is compared only when an entry was expected and found.
        if (c.found && entry) {
            EXPECT_EQ(entry->identifier, c.found);
        }
    }
    // The xvid moniker resolves to libxvid when that encoder is present, and to mpeg4 otherwise.
    const CodecEntry* xvid =
        FindCompressor("@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\xvid");
    ASSERT_NE(xvid, nullptr);
    EXPECT_TRUE(xvid->identifier == "libxvid" || xvid->identifier == "mpeg4");
}

// Quality, data rate and key-frame interval land on the options each encoder reads.
TEST(CodecListTest, ConfigureCompressorMapsTheThreeNumbers) {
    const AVCodec* mpeg4 = avcodec_find_encoder_by_name("mpeg4");
    ASSERT_NE(mpeg4, nullptr);
    const struct {
        int values[3];
        bool fixedQuality;
        int quantiser;
        std::int64_t bitRate;
        int gop;
    } cases[] = {
        {{100, 0, 0}, true, 1, -1, -1},
        {{0, 0, 0}, true, 31, -1, -1},
        {{50, 0, 12}, true, 16, -1, 12},
        {{75, 750, 0}, false, 0, 750 * 1024, -1},  // a data rate wins over the quality
        {{-1, -5, -3}, false, 0, -1, -1},          // all left to the encoder
    };
    for (const auto& c : cases) {
        CodecContextPtr context(avcodec_alloc_context3(mpeg4));
        // Defaults are read from a fresh context, so that fields the call must leave alone are
        // compared against them.
        const std::int64_t defaultRate = context->bit_rate;
        const int defaultGop = context->gop_size;
        ConfigureCompressor(context.get(), mpeg4, c.values);
        EXPECT_EQ((context->flags & AV_CODEC_FLAG_QSCALE) != 0, c.fixedQuality) << c.values[0];
        if (c.fixedQuality) {
            EXPECT_EQ(context->global_quality, c.quantiser * FF_QP2LAMBDA);
        }
        EXPECT_EQ(context->bit_rate, c.bitRate < 0 ? defaultRate : c.bitRate);
        EXPECT_EQ(context->gop_size, c.gop < 0 ? defaultGop : c.gop);
    }

    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) {
        CodecContextPtr context(avcodec_alloc_context3(x264));
        const int values[3] = {80, 0, 0};
        ConfigureCompressor(context.get(), x264, values);
        double crf = 0;
        ASSERT_GE(av_opt_get_double(context->priv_data, "crf", 0, &crf), 0);
        // With quality 80, the expected crf is a worst value of 51 times 1 - 0.8, which is 10.2.
        EXPECT_NEAR(crf, 51 * 0.2, 1e-6);
    }
    if (const AVCodec* cinepak = avcodec_find_encoder_by_name("cinepak")) {
        CodecContextPtr context(avcodec_alloc_context3(cinepak));
        const int values[3] = {80, 500, 7};
        ConfigureCompressor(context.get(), cinepak, values);
        // Cinepak has no quality control, so neither the quality nor the data rate is applied. Its
        // key-frame interval goes to both gop_size and keyint_min.
        EXPECT_EQ(context->keyint_min, 7);  // cinepak's own key-frame interval
        EXPECT_EQ(context->flags & AV_CODEC_FLAG_QSCALE, 0);
    }
}

}  // namespace
