// What the PEM and PKCS #7 stores share between bytes and items.
#pragma once

#include "internal/asn1/ber.h"
#include "pem/certindex.h"
#include "store/hashchains.h"

#include <zov/runtime/zovexception.h>
#include <zov/store/zovitemcontainers.h>

namespace zov::pem {

/// Whether the step ends without a ZOVException.
template <class Step>
bool succeeds(Step step) {
    try {
        step();
        return true;
    } catch (const ZOVException&) {
        return false;
    }
}

/// Decodes the element that `input` starts with and gives the bytes after it. Throws ZOVASNException.
Bytes decodeFirst(Bytes input, ZOVASNObject& object);
/// Whether `input` opens a SEQUENCE with a long or indefinite length (X.690, 8.1.3.5 and 8.1.3.6) that a reader of BER
/// takes, as no text does. PEM blocks inside it are mere content, which whoever filled in an extension or a signed
/// message chose, and must not become trusted items.
inline bool isLongSequence(Bytes input) {
    BerCursor<Encoding::kBer> sequence(input);
    BerIdentifier id;
    BerLength length;
    return sequence.nextIs(kSequenceIdentifier) && sequence.readHeader(id, length) == 0 && !length.shortForm;
}
/// Whether there is nothing but white space and zeros.
bool isPadding(Bytes bytes);

/// The bytes of the item's certificate and no others. An inserted item may hold anything: that throws ZOVASNException.
ZOVBuffer checkedDER(const ZOVCertItem& item);
/// The same for the item at `position`, without decoding it again if the index knows its bytes to be exact.
ZOVBuffer checkedDER(const ZOVCertItemContainer& items, const CertIndex& index, unsigned long position);

/// Gives the item the caller's label, unless that is null or no UTF-8.
void applyLabel(ZOVStoreItem& item, const char* label);

/// Appends certificates to a list, with the labels that createCertItem gives but without its walk over the list, and
/// keeps the list's index up to date.
class CertListBuilder {
public:
    CertListBuilder(ZOVCertItemContainer& items, CertIndex& index);

    /// An item whose label is meant for the end of the list; null if it can have none.
    std::unique_ptr<ZOVCertItem> make(const ZOVASNx509Certificate& certificate) const;
    /// The same, holding the very bytes that the certificate was decoded from, and no others.
    std::unique_ptr<ZOVCertItem> make(const ZOVASNx509Certificate& certificate, const ZOVBuffer& der) const;
    /// The item must have been made from `certificate`.
    void append(std::unique_ptr<ZOVCertItem> item, const ZOVASNx509Certificate& certificate);

private:
    bool isTaken(const ZOVBuffer& label) const;

    ZOVCertItemContainer& items_;
    CertIndex& index_;
    /// The labels of the items, which hold them, by hash.
    HashChains labels_;
};

}  // namespace zov::pem
