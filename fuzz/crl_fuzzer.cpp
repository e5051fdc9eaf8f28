// Reads, writes, dumps and flattens a CRL, and checks the search of its raw form against the entries of the other, and
// that the bytes which a store item keeps of it read back as the same CRL.
// Seeds: x509/PKITS_data/crls/*.crl
// Seeds: x509/custom/crl_*.der

#include "der_mutator.h"
#include "support/der.h"
#include "support/flattened.h"

#include <zov/runtime/zovexception.h>
#include <zov/store/zovstoreitems.h>
#include <zov/x509/crl.h>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto raw = zovtest::exercise<ZOVASNCertificateList>({data, size});
    const auto decoded = zovtest::exercise<ZOVASNCertificateListEx>({data, size});
    if (!raw) return 0;
    zovtest::exerciseFlattening(ZOVASNUtility::getData, *raw);
    try {
        const ZOVBuffer kept = ZOVCrlItem(*raw, ZOVBuffer()).getCrlDER();
        ZOVASNCertificateList again;
        if (zovtest::readInto(again, zov::asText(kept.bytes())) != 0) std::abort();
        // The same CRL: by its DER, or, for one that reads but has none (a string of characters that its type
        // forbids), by the bytes that a store item keeps of it again, which are those it was read from.
        ZOVASNBuffer encoding;
        const bool encodes = raw->write(encoding) == 0;
        const bool same = encodes
                              ? ZOVASNObject::compare(again, *raw) == 0
                              : std::ranges::equal(ZOVCrlItem(again, ZOVBuffer()).getCrlDER().bytes(), kept.bytes());
        if (!same) std::abort();
    } catch (const ZOVASNException&) {
        // A CRL that reads but cannot be written.
    }

    const ZOVASNTBSCertList& body = raw->tbsCertList;
    const unsigned int count = decoded ? decoded->tbsCertList.revokedCertificates.size() : 0;
    ZOVASNInteger one;
    one.set_value(1);
    const ZOVASNInteger& serial = count ? decoded->tbsCertList.revokedCertificates[count - 1]->userCertificate : one;
    ZOVASNRevokedCertificate entry;
    try {
        if (!body.findRevokedCertificate(serial, entry, false, body.issuer) && count > 0) std::abort();
        body.findRevokedCertificate(serial, entry, true, body.issuer);
    } catch (const ZOVASNException&) {
        // A malformed entry is reported; only passing over a listed one is a fault.
    }
    return 0;
}
