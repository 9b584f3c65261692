// Instrument files: any bytes as an SBI file, as a bank (IBK, AdLib BNK or a
// CMF file's instrument block) and as a song's sounds. Nothing is read
// outside the bytes; a refusal gives nothing; what is read keeps its rules:
// names fit the screens, one-operator drums have equal halves, a saved SBI
// file reads back as it was written.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_fixture.h"
#include "sound/instrument_files.h"

namespace {

void CheckInstrument(const BankInstrument& i) {
    FUZZ_CHECK(i.name.size() <= kInstrumentNameLength);
    FUZZ_CHECK(i.name.empty() || (i.name.front() != ' ' && i.name.back() != ' '));
    if (PercussionVoice(i.record) > 6)
        for (int half = 0; half < 10; half += 2) FUZZ_CHECK(i.record[half] == i.record[half + 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);

    BankInstrument one;
    if (ReadSbiFile(bytes, one)) {
        CheckInstrument(one);
        FUZZ_CHECK(size >= 47);
        BankInstrument again;
        FUZZ_CHECK(ReadSbiFile(SbiFileBytes(one.record, one.name), again));
        FUZZ_CHECK(std::memcmp(again.record, one.record, 16) == 0);
        FUZZ_CHECK(again.name == one.name);
    }

    std::vector<BankInstrument> bank(3);
    if (ReadInstrumentBank(bytes, bank)) {
        FUZZ_CHECK(!bank.empty());
        for (const BankInstrument& i : bank) CheckInstrument(i);
    } else {
        FUZZ_CHECK(bank.empty());
    }

    uint8_t records[17][16] = {};
    std::string names[17];
    if (ReadSongSounds(bytes, records, names)) {
        FUZZ_CHECK(size >= 4 + 16 * 128);
        std::vector<uint8_t> written = IbkFileBytes(records, names);
        uint8_t back[17][16] = {};
        std::string backNames[17];
        FUZZ_CHECK(ReadSongSounds(written, back, backNames));
        FUZZ_CHECK(std::memcmp(back, records, sizeof back) == 0);
        for (int k = 1; k <= 16; ++k) FUZZ_CHECK(backNames[k] == names[k]);
    }
    return 0;
}
