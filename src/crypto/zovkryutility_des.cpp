// DES key parity (FIPS 46-3), and the keys that triple DES must not use (NIST SP 800-67, 3.3.2).
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

// Sets odd parity on DES keys and tests triple DES keys against a table of refused single keys.
// The table holds its entries with odd parity, so `TDEAValidate` corrects a copy of the key first
// and then looks up each third of it as one 64-bit number.
constexpr char kSource[] = "zovkryutility";
constexpr size_t kDesKeyLength = 8;

// clang-format off
constexpr uint64_t kRefusedKeys[] = {
    // Weak.
    0x0101010101010101, 0xFEFEFEFEFEFEFEFE, 0xE0E0E0E0F1F1F1F1, 0x1F1F1F1F0E0E0E0E,
    // Semi-weak.
    0x011F011F010E010E, 0x1F011F010E010E01, 0x01E001E001F101F1, 0xE001E001F101F101,
    0x01FE01FE01FE01FE, 0xFE01FE01FE01FE01, 0x1FE01FE00EF10EF1, 0xE01FE01FF10EF10E,
    0x1FFE1FFE0EFE0EFE, 0xFE1FFE1FFE0EFE0E, 0xE0FEE0FEF1FEF1FE, 0xFEE0FEE0FEF1FEF1,
    // Possibly weak.
    0x01011F1F01010E0E, 0x1F1F01010E0E0101, 0xE0E01F1FF1F10E0E, 0x0101E0E00101F1F1,
    0x1F1FE0E00E0EF1F1, 0xE0E0FEFEF1F1FEFE, 0x0101FEFE0101FEFE, 0x1F1FFEFE0E0EFEFE,
    0xE0FE011FF1FE010E, 0x011F1F01010E0E01, 0x1FE001FE0EF101FE, 0xE0FE1F01F1FE0E01,
    0x011FE0FE010EF1FE, 0x1FE0E01F0EF1F10E, 0xE0FEFEE0F1FEFEF1, 0x011FFEE0010EFEF1,
    0x1FE0FE010EF1FE01, 0xFE0101FEFE0101FE, 0x01E01FFE01F10EFE, 0x1FFE01E00EFE01F1,
    0xFE011FE0FE010EF1, 0xFE01E01FFE01F10E, 0x1FFEE0010EFEF101, 0xFE1F01E0FE0E01F1,
    0x01E0E00101F1F101, 0x1FFEFE1F0EFEFE0E, 0xFE1FE001FE0EF101, 0x01E0FE1F01F1FE0E,
    0xE00101E0F10101F1, 0xFE1F1FFEFE0E0EFE, 0x01FE1FE001FE0EF1, 0xE0011FFEF1010EFE,
    0xFEE0011FFEF1010E, 0x01FEE01F01FEF10E, 0xE001FE1FF101FE0E, 0xFEE01F01FEF10E01,
    0x01FEFE0101FEFE01, 0xE01F01FEF10E01FE, 0xFEE0E0FEFEF1F1FE, 0x1F01011F0E01010E,
    0xE01F1FE0F10E0EF1, 0xFEFE0101FEFE0101, 0x1F01E0FE0E01F1FE, 0xE01FFE01F10EFE01,
    0xFEFE1F1FFEFE0E0E, 0x1F01FEE00E01FEF1, 0xE0E00101F1F10101, 0xFEFEE0E0FEFEF1F1,
};
// clang-format on

bool isRefused(zov::Bytes desKey) {
    uint64_t value = 0;
    // The first octet ends up highest, as the table is written: 01 then 1F gives 0x011F. Eight
    // octets fill the value exactly; more would push the first ones out.
    for (const unsigned char byte : desKey) value = value << 8 | byte;
    return std::find(std::begin(kRefusedKeys), std::end(kRefusedKeys), value) != std::end(kRefusedKeys);
}

}  // namespace

ZOVBuffer ZOVKRYUtility::DesParityCorrect(const ZOVBuffer& key) {
    // The result is still key material, hence the secure buffer.
    ZOVASNBuffer corrected(key.getLength(), ASN_SECURE);
    for (const unsigned char byte : key.bytes()) {
        const unsigned int keyBits = byte & 0xFEU;
        // Sets the lowest bit when the other seven hold an even number of ones. 0x00 has none and
        // becomes 0x01; 0x03 keeps 0x02, which has one, and stays 0x02.
        corrected.append(static_cast<unsigned char>(keyBits | (~std::popcount(keyBits) & 1)));
    }
    return ZOVBuffer(std::move(corrected));
}

bool ZOVKRYUtility::TDEAValidate(const ZOVKRYKey& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYUtility::TDEAValidate");
    // Exactly 24 octets are accepted, so a two-key form of 16 is refused.
    if (key.getType() != ZOVKRYKey::TYPE_SECRET || key.getKeyBlob().size() != 3 * kDesKeyLength) return false;
    // Without this, eight zero octets would miss the table entry 0x0101010101010101.
    const ZOVBuffer corrected = DesParityCorrect(key.getKeyBlob());
    // Visits offsets 0, 8 and 16; the length check above keeps each subspan in range.
    for (size_t at = 0; at < corrected.size(); at += kDesKeyLength) {
        if (isRefused(corrected.bytes().subspan(at, kDesKeyLength))) return false;
    }
    return true;
}
