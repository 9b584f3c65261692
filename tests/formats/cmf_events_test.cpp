// The CMF music decoder on bytes alone, by the card driver's rules: what each
// music block decodes to, event by event, and that damaged or cut bytes
// never make it read outside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/cmf_events.h"
#include "formats/cmf_file.h"

namespace {

// The decoding of a music block as text: "delta:" then the channel message
// in hex, "over" for an event passed over or "end"; "no delta" when the
// bytes end where a delta time should be. The bytes lie in a buffer of their
// own size, so that AddressSanitizer sees a read past them.
std::string Decode(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    std::unique_ptr<uint8_t[]> music(new uint8_t[n ? n : 1]);
    std::copy(bytes.begin(), bytes.end(), music.get());
    CmfCursor at;
    std::string out;
    for (;;) {
        uint64_t delta;
        if (!ReadCmfDelta(music.get(), n, at, delta)) return out + "no delta";
        EXPECT_LE(at.pos, n);
        CmfMessage m;
        const CmfStep step = ReadCmfEvent(music.get(), n, at, m);
        EXPECT_LE(at.pos, n);
        char text[32];
        if (step == CmfStep::Message)
            std::snprintf(text, sizeof text, "%llu:%02X %02X %02X, ", (unsigned long long)delta, m.status, m.a, m.b);
        else
            std::snprintf(text, sizeof text, "%llu:%s", (unsigned long long)delta,
                          step == CmfStep::End ? "end" : "over, ");
        out += text;
        if (step == CmfStep::End) return out;
    }
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* decoded;
};

class CmfDecoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CmfDecoder, DecodesAsTheDriverPlays) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().decoded); }

INSTANTIATE_TEST_SUITE_P(
    Blocks, CmfDecoder,
    ::testing::Values(
        DecodeCase{"RunningStatus",
                   {0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x50, 0x83, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F},
                   "0:90 3C 64, 16:90 3E 50, 384:80 3C 00, 0:end"},
        DecodeCase{"OneDataByteKindsUnderRunningStatus",
                   {0x00, 0xC3, 0x05, 0x00, 0x07, 0x00, 0xD1, 0x40, 0x00, 0xFF, 0x2F},
                   "0:C3 05 00, 0:C3 07 00, 0:D1 40 00, 0:end"},
        DecodeCase{"DataBytesKeepSevenBits", {0x00, 0xB0, 0xE7, 0x81, 0x00, 0xFF, 0x2F}, "0:B0 67 01, 0:end"},
        DecodeCase{"StrayDataByteBeforeAnyStatusPassedOver",
                   {0x00, 0x3C, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F}, "0:over, 0:90 3C 64, 0:end"},
        DecodeCase{"SysexSkippedByItsLength",
                   {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x05, 0xF7, 0x01, 0x90, 0x00, 0x91, 0x3C, 0x64, 0x00, 0xFF,
                    0x2F},
                   "0:over, 5:over, 0:91 3C 64, 0:end"},
        DecodeCase{"MetaEventsSkippedEndOfTrackHasNoLength",
                   {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00,
                    0xFF, 0x2F, 0x90, 0x3C},
                   "0:over, 0:over, 0:90 3C 64, 0:end"},
        DecodeCase{"SystemMessagesSkipTheirBytes",
                   {0x00, 0xF2, 0x90, 0x90, 0x00, 0xF1, 0x90, 0x00, 0xF3, 0x90, 0x00, 0xF8, 0x00, 0xFF, 0x2F},
                   "0:over, 0:over, 0:over, 0:over, 0:end"},
        DecodeCase{"RunningStatusOutlivesSysexAndMeta",
                   {0x00, 0x92, 0x3C, 0x64, 0x00, 0xF0, 0x00, 0x00, 0xFF, 0x06, 0x00, 0x01, 0x3C, 0x00, 0x00, 0xFF,
                    0x2F},
                   "0:92 3C 64, 0:over, 0:over, 1:92 3C 00, 0:end"},
        DecodeCase{"LongDeltaHeldBelowTwoToThe32",
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01, 0x00, 0xFF, 0x2F},
                   "4294967295:C0 01 00, 0:end"},
        DecodeCase{"NoEndOfTrack", {0x00, 0x90, 0x3C, 0x64}, "0:90 3C 64, no delta"},
        DecodeCase{"Empty", {}, "no delta"},
        DecodeCase{"SysexLongerThanTheBytes", {0x00, 0xF0, 0x05, 0x01, 0x02}, "0:end"},
        DecodeCase{"MetaLengthCut", {0x00, 0xFF, 0x01, 0x81}, "0:end"},
        DecodeCase{"MessageCut", {0x00, 0x90, 0x3C}, "0:end"},
        DecodeCase{"SystemMessageCut", {0x00, 0xF2, 0x01}, "0:end"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a block that uses every rule ends cleanly, inside its
// bytes, and decodes as the whole block did up to where it was cut.
TEST(CmfDecoder, EveryCutOfABlockStaysInsideItsBytes) {
    const std::vector<uint8_t> block = {0x00, 0x90, 0x3C, 0x64, 0x81, 0x00, 0x3E, 0x50, 0x00, 0xF0, 0x02, 0x01,
                                        0x02, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF2, 0x01, 0x02,
                                        0x00, 0xC1, 0x05, 0x00, 0xFF, 0x2F};
    const std::string whole = Decode(block);
    EXPECT_EQ(whole, "0:90 3C 64, 128:90 3E 50, 0:over, 0:over, 0:over, 0:C1 05 00, 0:end");
    for (size_t n = 0; n < block.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string cut = Decode({block.begin(), block.begin() + long(n)});
        const size_t last = cut.rfind(", ");
        // What came before the cut is as in the whole block.
        if (last != std::string::npos) {
            EXPECT_EQ(whole.substr(0, last), cut.substr(0, last));
        }
        EXPECT_TRUE(cut.ends_with("end") || cut.ends_with("no delta")) << cut;
    }
}

std::vector<uint8_t> Image(uint16_t ticksPerSecond, const std::vector<uint8_t>& music) {
    CmfHeader h;
    h.instrumentOffset = kCmfHeaderSize;
    h.musicOffset = kCmfHeaderSize;
    h.ticksPerQuarter = 48;
    h.ticksPerSecond = ticksPerSecond;
    std::vector<uint8_t> image = CmfHeadBytes(h, {});
    image.insert(image.end(), music.begin(), music.end());
    return image;
}

TEST(CmfMusic, EventsWithTheirTicksAndTheEnd) {
    const auto image = Image(0, {0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x81, 0x40,
                                 0xFF, 0x2F});
    const CmfMusic music = ReadCmfMusic(image.data(), image.size());
    EXPECT_EQ(music.ticksPerQuarter, 48);
    EXPECT_EQ(music.ticksPerSecond, 96);  // the header's 0
    ASSERT_EQ(music.events.size(), 2u);
    EXPECT_EQ(music.events[1].tick, 96u);
    EXPECT_EQ(music.events[1].message.status, 0x90);
    EXPECT_EQ(music.events[1].message.b, 0);
    EXPECT_EQ(music.endTick, 96u + 192u);
    EXPECT_DOUBLE_EQ(CmfMusicSeconds(music), 3.0);
}

TEST(CmfMusic, MusicThatDoesNotEndEndsWithItsBytes) {
    const auto image = Image(120, {0x00, 0x90, 0x3C, 0x64, 0x78});
    const CmfMusic music = ReadCmfMusic(image.data(), image.size());
    EXPECT_EQ(music.events.size(), 1u);
    EXPECT_EQ(music.endTick, 120u);
    EXPECT_DOUBLE_EQ(CmfMusicSeconds(music), 1.0);
    // A music offset past the end: no music at all.
    auto far = image;
    far[8] = 0xFF;
    EXPECT_TRUE(ReadCmfMusic(far.data(), far.size()).events.empty());
}

}  // namespace
