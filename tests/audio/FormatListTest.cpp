/*
 * Tests how a destination audio format is picked for a PCM source. CandidateFormats lists what the
 * source may be converted to, and ChooseFormat picks one entry for a FormatRequest. GetDestFormat
 * keeps that list in a file whose first 18 bytes are the serialized source. It reuses the file
 * while that header matches and rebuilds it otherwise. Pcm builds a source format by parsing test
 * PCM fmt bytes.
 */
#include <gtest/gtest.h>

#include "support/AudioTestSupport.h"
#include "audio/FormatList.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace pv::audio {
namespace {

WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.Parse(test::PcmFormat(channels, rate, bits));
    return f;
}

TEST(FormatList, CandidatesKeepTheChannelsAndUseLegalMpegCombinations) {
    for (const uint16_t channels : {1, 2}) {
        for (const WaveFormat& c : CandidateFormats(Pcm(channels, 44100, 16))) {
            EXPECT_EQ(c.channels, channels);
            if (c.tag == kFormatPcm) {
                EXPECT_EQ(c.bitsPerSample, 16);
                continue;
            }
            // avgBytesPerSec must be a whole number of kbit/s: 16000 bytes/s × 8 = 128000 bit/s,
            // which is 128 kbps with no remainder.
            const uint32_t kbps = c.avgBytesPerSec * 8 / 1000;
            EXPECT_EQ(c.avgBytesPerSec * 8 % 1000, 0u);
            // Rates from 32000 Hz up are treated as MPEG-1, which allows 32 kbps up to 384 or 320
            // depending on the tag. Lower rates allow 8 to 160 kbps.
            const bool mpeg1 = c.samplesPerSec >= 32000;
            EXPECT_GE(kbps, mpeg1 ? 32u : 8u);
            EXPECT_LE(kbps, mpeg1 ? (c.tag == kFormatMpeg ? 384u : 320u) : 160u);
            const bool layer2Mpeg1 = c.tag == kFormatMpeg && mpeg1;
            // For that tag at MPEG-1 rates, stereo may not use 32, 48, 56 or 80 kbps, and mono may
            // not go above 192 kbps.
            EXPECT_TRUE(!layer2Mpeg1 || channels == 1 || kbps == 64 || kbps >= 96) << kbps;
            EXPECT_TRUE(!layer2Mpeg1 || channels == 2 || kbps <= 192) << kbps;
        }
    }
    // No channels gives no candidates at all. Six channels get only PCM, at the source's 24 bits.
    EXPECT_TRUE(CandidateFormats(Pcm(0, 44100, 16)).empty());
    for (const WaveFormat& c : CandidateFormats(Pcm(6, 44100, 24))) {
        EXPECT_EQ(c.tag, kFormatPcm);
        EXPECT_EQ(c.bitsPerSample, 24);
    }
}

TEST(FormatList, ChoosesNearestRateThenNearestByteRate) {
    // format is the wanted tag and bitRate the wanted bit/s, with 0 for none. ratio divides the
    // source byte rate. lock with rate asks for that sample rate. The last two fields are what
    // must be chosen.
    const struct {
        WaveFormat source;
        int format;
        uint32_t bitRate;
        int ratio;
        bool lock;
        uint32_t rate;
        uint32_t chosenRate, chosenBytes;
    } cases[] = {
        {Pcm(2, 44100, 16), 85, 128000, 0, false, 0, 44100, 16000},
        {Pcm(2, 44100, 16), 85, 0, 0, false, 0, 44100, 40000},
        {Pcm(2, 44100, 16), 85, 0, 1, false, 0, 44100, 40000},
        {Pcm(2, 44100, 16), 80, 0, 0, false, 0, 44100, 48000},
        {Pcm(2, 44100, 16), 85, 0, 11, false, 0, 44100, 16000},  // 176400 / 11 = 16036
        {Pcm(2, 44100, 16), 85, 64000, 0, true, 22050, 22050, 8000},
        {Pcm(2, 44100, 16), 85, 128000, 0, true, 11025, 16000, 16000},
        {Pcm(1, 44100, 16), 80, 256000, 0, false, 0, 44100, 24000},
        {Pcm(2, 44100, 16), 80, 32000, 0, false, 0, 44100, 8000},
        {Pcm(2, 44100, 16), 1, 0, 0, true, 22050, 22050, 88200},
        {Pcm(2, 96000, 24), 1, 0, 0, false, 0, 96000, 576000},
        {Pcm(2, 44000, 16), 85, 128000, 0, false, 0, 44100, 16000},
    };
    // Byte rates follow from the request. 64000 bit/s gives 8000 bytes/s. PCM gives rate ×
    // channels × bytes per sample, for example 96000 × 2 × 3 = 576000. A 44000 Hz source gets the
    // nearest listed rate, 44100, and a lock at 11025 Hz with 128000 bit/s ends at 16000 Hz.
    for (const auto& c : cases) {
        FormatRequest request{c.format, c.bitRate, c.ratio, c.lock, c.rate};
        WaveFormat chosen;
        ASSERT_TRUE(ChooseFormat(c.source, request, CandidateFormats(c.source), chosen)) << c.format;
        EXPECT_EQ(chosen.tag, c.format);
        EXPECT_EQ(chosen.samplesPerSec, c.chosenRate) << c.format << " " << c.bitRate << " " << c.rate;
        EXPECT_EQ(chosen.avgBytesPerSec, c.chosenBytes) << c.format << " " << c.bitRate << " " << c.rate;
    }
    WaveFormat chosen;
    // No candidate carries tag 86, and none with tag 85 exists for six channels, so both requests
    // fail.
    EXPECT_FALSE(ChooseFormat(Pcm(2, 44100, 16), FormatRequest{86}, CandidateFormats(Pcm(2, 44100, 16)), chosen));
    EXPECT_FALSE(ChooseFormat(Pcm(6, 44100, 16), FormatRequest{85}, CandidateFormats(Pcm(6, 44100, 16)), chosen));
}

TEST(FormatList, TheListFileIsReusedForTheSameSourceAndRebuiltForAnother) {
    test::TempDir dir;
    const std::string list = dir / "Format.dat";
    const WaveFormat stereo = Pcm(2, 44100, 16);
    WaveFormat chosen;
    ASSERT_TRUE(GetDestFormat(platform::HostFiles(), stereo, FormatRequest{85, 128000}, list, chosen));
    std::string bytes = test::ReadWholeFile(list);
    // The first record in the list file is the source's own 18-byte serialization.
    ASSERT_EQ(bytes.substr(0, 18), stereo.Serialize());

    // A list edited by hand is used as it is while its source matches.
    WaveFormat only = chosen;
    // Getting 12345 back shows that the record in the file was used, rather than a newly built
    // list.
    only.samplesPerSec = 12345;
    test::WriteWholeFile(list, stereo.Serialize() + only.Serialize());
    ASSERT_TRUE(GetDestFormat(platform::HostFiles(), stereo, FormatRequest{85, 128000}, list, chosen));
    EXPECT_EQ(chosen.samplesPerSec, 12345u);

    const WaveFormat mono = Pcm(1, 22050, 16);
    // The mono source no longer matches the header, so the list is rebuilt for mono 22050 Hz.
    ASSERT_TRUE(GetDestFormat(platform::HostFiles(), mono, FormatRequest{85, 128000}, list, chosen));
    EXPECT_EQ(chosen.samplesPerSec, 22050u);
    EXPECT_EQ(chosen.channels, 1);
    EXPECT_EQ(test::ReadWholeFile(list).substr(0, 18), mono.Serialize());

    // Sources with more than 32 bits are listed as 16 bits and still found.
    const WaveFormat wide = Pcm(1, 48000, 64);
    // Called twice: the first call builds the list and the second reads it back against the same
    // 64-bit source.
    ASSERT_TRUE(GetDestFormat(platform::HostFiles(), wide, FormatRequest{1}, list, chosen));
    EXPECT_EQ(chosen.bitsPerSample, 16);
    ASSERT_TRUE(GetDestFormat(platform::HostFiles(), wide, FormatRequest{1}, list, chosen));
}

TEST(FormatList, AGarbledListIsRebuilt) {
    test::TempDir dir;
    const std::string list = dir / "Format.dat";
    const WaveFormat stereo = Pcm(2, 44100, 16);
    // The three files are: a single byte; a full header plus two stray bytes; and one byte short
    // of a header.
    for (const std::string& garbage : {std::string("x"), stereo.Serialize() + "\x01\x02", stereo.Serialize().substr(0, 17)}) {
        test::WriteWholeFile(list, garbage);
        WaveFormat chosen;
        const bool found = GetDestFormat(platform::HostFiles(), stereo, FormatRequest{85, 128000}, list, chosen);
        if (garbage.size() > 18) {
            EXPECT_FALSE(found);  // the list is made for this source but holds no such format
        } else {
            // A file shorter than a header names no source, so it is rebuilt and the format is
            // found.
            EXPECT_TRUE(found);
        }
    }
}

}  // namespace
}  // namespace pv::audio
