/*
 * Turns timed register writes into a stream of VGM commands, and makes the header and tag that go
 * around it. VgmBegin sets the zero of time, each VgmWrite first waits until its own moment, and
 * VgmEnd waits out the rest and closes the stream. The log's sample count is the time already
 * waited, so each new wait is the difference from it.
 */
#include "formats/vgm_file.h"

#include <algorithm>

namespace {

constexpr uint32_t kVersion = 0x151;

// Uses one-byte commands where the length allows. 70000 samples become 61 FF FF, then 61 71 11 for
// the remaining 4465.
void Wait(VgmLog& log, uint64_t samples) {
    log.samples += samples;
    for (; samples > 0xFFFF; samples -= 0xFFFF) log.commands.insert(log.commands.end(), {0x61, 0xFF, 0xFF});
    if (samples == 0) return;
    if (samples == 735) return log.commands.push_back(0x62);
    if (samples == 882) return log.commands.push_back(0x63);
    if (samples <= 16) return log.commands.push_back(uint8_t(0x70 + samples - 1));
    log.commands.insert(log.commands.end(), {0x61, uint8_t(samples), uint8_t(samples >> 8)});
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void PutText(std::vector<uint8_t>& out, const std::u16string& text) {
    for (char16_t c : text) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8)});
    out.insert(out.end(), {0, 0});
}

}  // namespace

void VgmBegin(VgmLog& log, uint64_t chipClock) {
    log = VgmLog{};
    log.startClock = chipClock;
}

void VgmWrite(VgmLog& log, uint64_t chipSample, int chipRate, int reg, int value) {
    const uint64_t since = chipSample > log.startClock ? chipSample - log.startClock : 0;
    // Rounded to the nearest sample from the start of the log, not from the last write, so
    // rounding errors do not add up. A write earlier than the time already waited goes in without
    // a wait.
    const uint64_t at = (2 * since * kVgmRate + uint64_t(chipRate)) / (2 * uint64_t(chipRate));
    if (at > log.samples) Wait(log, at - log.samples);
    log.commands.insert(log.commands.end(), {0x5A, uint8_t(reg), uint8_t(value)});
}

uint64_t VgmSamplesOfFrames(uint64_t frames, int rate) {
    return (2 * frames * kVgmRate + uint64_t(rate)) / (2 * uint64_t(rate));
}

void VgmEnd(VgmLog& log, uint64_t totalSamples) {
    if (totalSamples > log.samples) Wait(log, totalSamples - log.samples);
    log.commands.push_back(0x66);
}

std::vector<uint8_t> VgmHeader(uint64_t totalSamples, uint64_t commandBytes, size_t tagBytes) {
    std::vector<uint8_t> out(kVgmHeaderSize, 0);
    out[0] = 'V', out[1] = 'g', out[2] = 'm', out[3] = ' ';
    const uint64_t tag = kVgmHeaderSize + commandBytes;
    // Offsets in the header count from their own field, hence the subtraction of each field's
    // position.
    Put32(out, 0x04, uint32_t(tag + tagBytes - 0x04));
    Put32(out, 0x08, kVersion);
    Put32(out, 0x14, uint32_t(tag - 0x14));
    Put32(out, 0x18, uint32_t(std::min<uint64_t>(totalSamples, 0xFFFFFFFF)));
    Put32(out, 0x34, uint32_t(kVgmHeaderSize - 0x34));
    Put32(out, 0x50, kVgmChipClock);
    return out;
}

std::vector<uint8_t> VgmTag(const std::u16string& title) {
    std::vector<uint8_t> texts;
    // track, its Japanese name, game, Japanese, system, Japanese, author,
    // Japanese, date, converter, notes
    const std::u16string fields[11] = {title, u"", u"", u"", u"", u"", u"", u"", u"", u"STAVIT MUSIC UTILITY", u""};
    // Fields are told apart only by their order, so an empty one still writes its two zero bytes.
    for (const std::u16string& f : fields) PutText(texts, f);
    std::vector<uint8_t> out(12 + texts.size());
    std::copy(texts.begin(), texts.end(), out.begin() + 12);
    out[0] = 'G', out[1] = 'd', out[2] = '3', out[3] = ' ';
    Put32(out, 4, 0x100);
    // Counts the texts without the 12 bytes before them: 62 for an empty title, 42 of them the
    // converter's name.
    Put32(out, 8, uint32_t(texts.size()));
    return out;
}
