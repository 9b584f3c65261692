// Instrument files: any bytes as an SBI file, as a bank (IBK, AdLib BNK or a
// CMF file's instrument block) and as a song's sounds. Nothing is read
// outside the bytes; a refusal gives nothing; what is read keeps its rules:
// names fit the screens, an SBI record is the file's (a 1Dh file's padding
// left out), a bank's one-operator drums have equal halves, a saved SBI
// file reads back as it was written.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ibk_file.h"
#include "formats/instrument_banks.h"
#include "formats/sbi_file.h"
#include "fuzz_fixture.h"

namespace {

void CheckName(const BankInstrument& i) {
    FUZZ_CHECK(i.name.size() <= kInstrumentNameLength);
    FUZZ_CHECK(i.name.empty() || (i.name.front() != ' ' && i.name.back() != ' '));
}

void CheckBankInstrument(const BankInstrument& i) {
    CheckName(i);
    if (PercussionVoice(i.record) > 6)
        for (int half = 0; half < 10; half += 2) FUZZ_CHECK(i.record[half] == i.record[half + 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);

    BankInstrument one;
    const InstrumentFileError sbi = ReadSbiFile(bytes, one);
    if (sbi == InstrumentFileError::None || sbi == InstrumentFileError::UnknownFourthByte) {
        CheckName(one);
        FUZZ_CHECK(size >= 47 && std::memcmp(data, "SBI", 3) == 0);
        FUZZ_CHECK((sbi == InstrumentFileError::None) == (data[3] == 0x1A || data[3] == 0x1D));
        const size_t held = data[3] == 0x1D ? 11 : std::min<size_t>(size - 36, 16);
        FUZZ_CHECK(std::memcmp(one.record, data + 36, held) == 0);
        for (size_t i = held; i < 16; ++i) FUZZ_CHECK(one.record[i] == 0);
        BankInstrument again;
        FUZZ_CHECK(ReadSbiFile(SbiFileBytes(one.record, one.name), again) == InstrumentFileError::None);
        FUZZ_CHECK(std::memcmp(again.record, one.record, 16) == 0);
        FUZZ_CHECK(again.name == one.name);
    }

    std::vector<BankInstrument> bank(3);
    if (ReadInstrumentBank(bytes, bank) == InstrumentFileError::None) {
        FUZZ_CHECK(!bank.empty());
        for (const BankInstrument& i : bank) CheckBankInstrument(i);
    } else {
        FUZZ_CHECK(bank.empty());
    }

    uint8_t records[17][16] = {};
    std::string names[17];
    if (ReadIbkSlots(bytes, records, names) == InstrumentFileError::None) {
        FUZZ_CHECK(size >= 4 + 16 * 128);
        std::vector<uint8_t> written = IbkFileBytes(records, names);
        uint8_t back[17][16] = {};
        std::string backNames[17];
        FUZZ_CHECK(ReadIbkSlots(written, back, backNames) == InstrumentFileError::None);
        FUZZ_CHECK(std::memcmp(back, records, sizeof back) == 0);
        for (int k = 1; k <= 16; ++k) FUZZ_CHECK(backNames[k] == names[k]);
    }
    return 0;
}
