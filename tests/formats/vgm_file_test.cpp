// VGM files on bytes alone: the header's fields where a player reads them,
// the GD3 tag, and the commands of register writes and the waits between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/vgm_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Long(const Bytes& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

TEST(VgmHeader, FieldsWhereAPlayerReadsThem) {
    const Bytes h = VgmHeader(441000, 1000, 60);
    ASSERT_EQ(h.size(), kVgmHeaderSize);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "Vgm ");
    EXPECT_EQ(Long(h, 0x04), 0x80u + 1000 + 60 - 4);  // end of file, from 04h
    EXPECT_EQ(Long(h, 0x08), 0x151u);                 // version 1.51
    EXPECT_EQ(Long(h, 0x0C), 0u);                     // no SN76489
    EXPECT_EQ(Long(h, 0x14), 0x80u + 1000 - 0x14);    // the tag, from 14h
    EXPECT_EQ(Long(h, 0x18), 441000u);                // samples in all
    EXPECT_EQ(Long(h, 0x1C), 0u);                     // no loop
    EXPECT_EQ(Long(h, 0x34), 0x80u - 0x34);           // the commands, from 34h
    EXPECT_EQ(Long(h, 0x50), kVgmChipClock);          // one YM3812
    EXPECT_EQ(Long(VgmHeader(uint64_t(1) << 40, 0, 0), 0x18), 0xFFFFFFFFu);  // held to 32 bits
}

TEST(VgmTag, TitleAndConverterInUtf16) {
    const Bytes t = VgmTag(u"Ä1");
    EXPECT_EQ(std::string(t.begin(), t.begin() + 4), "Gd3 ");
    EXPECT_EQ(Long(t, 4), 0x100u);
    EXPECT_EQ(Long(t, 8), t.size() - 12);
    EXPECT_EQ(Bytes(t.begin() + 12, t.begin() + 18), (Bytes{0xC4, 0x00, '1', 0x00, 0x00, 0x00}));
    // Then eight empty fields, the date's too, before the converter.
    const std::u16string converter = u"STAVIT MUSIC UTILITY";
    const size_t at = 18 + 8 * 2;
    ASSERT_EQ(t.size(), at + 2 * (converter.size() + 1) + 2);
    for (size_t i = 0; i < converter.size(); ++i) EXPECT_EQ(t[at + 2 * i], converter[i]);
}

// Writes of a chip at the VGM rate itself, so that its samples are the
// file's: each wait takes its shortest command.
TEST(VgmCommands, WaitsBeforeEachWrite) {
    struct Case {
        const char* name;
        uint64_t at;
        Bytes wait;
    };
    for (const Case& c : {Case{"none", 0, {}}, Case{"one", 1, {0x70}}, Case{"sixteen", 16, {0x7F}},
                          Case{"seventeen", 17, {0x61, 0x11, 0x00}}, Case{"a sixtieth", 735, {0x62}},
                          Case{"a fiftieth", 882, {0x63}}, Case{"longest", 0xFFFF, {0x61, 0xFF, 0xFF}},
                          Case{"longer", 0x10001, {0x61, 0xFF, 0xFF, 0x71}}}) {
        SCOPED_TRACE(c.name);
        VgmLog log;
        VgmBegin(log, 1000);
        VgmWrite(log, 1000 + c.at, kVgmRate, 0xB0, 0x31);
        Bytes expected = c.wait;
        expected.insert(expected.end(), {0x5A, 0xB0, 0x31});
        EXPECT_EQ(log.commands, expected);
        EXPECT_EQ(log.samples, c.at);
    }
}

TEST(VgmCommands, ChipSamplesToTheNearest44100thAndTheEnd) {
    VgmLog log;
    VgmBegin(log, 500);
    VgmWrite(log, 100, 49716, 0x20, 0x01);          // before the start: at once
    VgmWrite(log, 500 + 49716, 49716, 0x20, 0x02);  // a second on
    VgmWrite(log, 500 + 49716 + 1, 49716, 0x20, 0x03);  // 0.89 of a 44100th on
    VgmEnd(log, 44100 + 735);
    EXPECT_EQ(log.commands, (Bytes{0x5A, 0x20, 0x01, 0x61, 0x44, 0xAC, 0x5A, 0x20, 0x02, 0x70, 0x5A, 0x20, 0x03,
                                   0x61, 0xDE, 0x02, 0x66}));
    EXPECT_EQ(log.samples, 44100u + 735);
    EXPECT_EQ(VgmSamplesOfFrames(48000, 48000), 44100u);
    EXPECT_EQ(VgmSamplesOfFrames(1, 48000), 1u);  // 0.92, rounded
}

}  // namespace
