// Any bytes behind a good MAC give a status or an exception, and what was read survives being written and read again,
// by the codec and by a store, which writes again what it has not changed.
// Seeds: x509/PKITS_data/pkcs12/Good*.p12
// Seeds: pkcs12/*.p12
#include "der_mutator.h"
#include "support/derivation.h"
#include "support/pfx.h"

#include <zov/pkcs12/zovp12datastore.h>

#include <array>
#include <cstdint>

namespace {

using namespace zovtest::pfx;
using zovtest::asksForLongDerivation;

std::array<unsigned long, 4> sizesOf(const ZOVASNPFX& pfx) {
    return {pfx.certificates.size(), pfx.privateKeys.size(), pfx.encryptedPrivateKeys.size(), pfx.crls.size()};
}

void exercise(const std::string& file) {
    ZOVASNPFX first;
    try {
        if (decode(first, file) != 0) return;
    } catch (const ZOVException&) {
        return;
    }
    zovtest::dumpOf(first);
    const std::string written = encode(first);
    ZOVASNPFX second;
    if ((!written.empty() && decode(second, written) != 0) || sizesOf(second) != sizesOf(first)) std::abort();
}

std::vector<std::string> certificatesIn(const ZOVDataStore& store) {
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(store.getCertIterator());
    std::vector<std::string> found;
    while (const std::unique_ptr<ZOVCertItem> item{store.getNextCertItem(*iterator)}) {
        found.emplace_back(zov::asText(item->getCertificateDER().bytes()));
    }
    return found;
}

void exerciseStore(const std::string& file) {
    ZOVBuffer clear(zov::asBytes(std::string_view(kPassword)));
    const ZOVPasswordEncryptor password(clear);
    ZOVString image(file);
    std::vector<std::string> before;
    try {
        ZOVP12DataStoreImpl store(password, image, false);
        before = certificatesIn(store);
        // The second commit finds the contents that the first one wrote.
        store.commitCurrentVersion();
        store.commitCurrentVersion();
    } catch (const ZOVException&) {
        return;
    }
    try {
        if (certificatesIn(ZOVP12DataStoreImpl(password, image, true)) != before) std::abort();
    } catch (const ZOVException&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(zov::asText({data, size}));
    if (asksForLongDerivation(input)) return 0;
    exercise(input);
    exerciseStore(input);
    // As plain bags, the input is within reach of mutations that a cipher would scramble.
    exercise(fileOfBags(input));

    ZOVASNPFX envelope;
    zovtest::readInto(envelope, input);
    const std::string_view contents =
        envelope.is_present() ? zov::asText(envelope.authSafe.content.value.data.bytes()) : std::string_view(input);
    if (!asksForLongDerivation(contents)) exercise(sealed(contents));
    return 0;
}
