// Safe bags and their attributes (RFC 7292, 4.2), and the content that carries them unencrypted.
#include "asn1/ber.h"
#include "asn1/elements.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <algorithm>
#include <optional>

using namespace zov::pfx;

namespace {

constexpr char kSource[] = "zovasnpkcs12";

// The attribute by which Java marks a certificate as a trust anchor. Its values are extended key usages.
constexpr unsigned int kTrustedKeyUsage[] = {2, 16, 840, 1, 113894, 746875, 1, 1};

struct HexDump {
    zov::Bytes bytes;
};

std::ostream& operator<<(std::ostream& out, const HexDump& dump) {
    ZOVUtility::hexdump(out, ZOVASNCBuffer(dump.bytes), "HEX");
    return out;
}

ZOVString textOf(const ZOVASNBMPString& name) {
    ZOVASNBuffer text;
    name.get_value_IA5(text);
    return ZOVString(text);
}

void traceName(const ZOVASNBMPString& name) {
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "friendlyName " << textOf(name).view());
}

void traceKeyId(const ZOVASNOctetString& id) { ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "keyId " << HexDump{id.bytes()}); }

// Writing

void addAttribute(ZOVASNSafeBag& bag, zov::Arcs type, const ZOVASNObject& onlyValue) {
    ZOVASNAttribute& attribute = *bag.bagAttributes.add_child();
    ZOV_CHECK_ASN(attribute.type.set_value(type));
    const ZOVBuffer der = ZOVASNUtility::getDEREncoding(onlyValue);
    ZOV_CHECK_ASN(zov::setConstructed(attribute.values, ASN_UNIVERSAL, zov::tagOf(zov::kSetIdentifier), der.get()));
}

void writeBag(ZOVASNBuffer& bags, zov::Arcs type, const ZOVASNObject& value, const ZOVASNBMPString& friendlyName,
              const ZOVASNOctetString& localKeyId, bool trusted = false) {
    ZOVASNSafeBag bag(ASN_SECURE);
    ZOV_CHECK_ASN(bag.bagId.set_value(type));
    ZOVASNBuffer der(ASN_SECURE);
    ZOV_CHECK_ASN(value.write(der));
    ZOVASNUtility::setDEREncoding(der, bag.bagValue.value);

    if (friendlyName.is_present()) {
        traceName(friendlyName);
        addAttribute(bag, ZOVASNOID::VALUE_PKCS9friendlyName, friendlyName);
    }
    if (localKeyId.is_present()) {
        traceKeyId(localKeyId);
        addAttribute(bag, ZOVASNOID::VALUE_PKCS9localKeyID, localKeyId);
    }
    if (trusted) {
        ZOVASNObjectID usage;
        ZOV_CHECK_ASN(usage.set_value(ZOVASNOID::VALUE_ExtendedKeyUsage_anyExtendedKeyUsage));
        addAttribute(bag, kTrustedKeyUsage, usage);
    }
    ZOV_CHECK_ASN(bag.write(bags));
}

void writeBag(ZOVASNBuffer& bags, zov::Arcs type, const ZOVASNObject& value, const zov::P12Item& item,
              bool trusted = false) {
    writeBag(bags, type, value, item.friendlyName, item.localKeyId, trusted);
}

// A CertBag and a CRLBag both hold their X.509 object in an OCTET STRING.
void wrapInOctets(ZOVASNAny& value, const ZOVBuffer& encoding) {
    value.set_tag(zov::tagOf(zov::kOctetStringIdentifier));
    ZOV_CHECK_ASN(value.set_value(encoding.get()));
}

void writeCertificateBag(ZOVASNBuffer& bags, const ZOVBuffer& certificate, const ZOVASNBMPString& friendlyName,
                         const ZOVASNOctetString& localKeyId, bool trusted) {
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12CertBag");
    ZOVASNCertBag value;
    ZOV_CHECK_ASN(value.certId.set_value(ZOVASNOID::VALUE_PKCS9x509Certificate));
    wrapInOctets(value.certValue.value, certificate);
    writeBag(bags, ZOVASNOID::VALUE_PKCS12CertBag, value, friendlyName, localKeyId, trusted);
}

// Reading

ZOVBuffer unwrapOctets(const ZOVASNAny& value) {
    ZOVASNOctetString octets;
    ZOVASNUtility::asncpy(octets, value);
    return ZOVBuffer(octets.bytes());
}

// A value of another type leaves `first` absent, which is no error.
void readFirstValue(const ZOVASNAttribute& attribute, ZOVASNObject& first) {
    // Read without get_value, whose pointer counts as a change of the attribute. Only values that are not set have no
    // storage at all, not even that of no octets.
    const zov::Bytes content = attribute.values.bytes();
    if (!content.data()) ZOV_CHECK_ASN(ASN_VALUE_NOT_SET);
    ZOVASNCBuffer values(content);
    first.read(values);
}

struct BagAttributes {
    explicit BagAttributes(const ZOVASNSafeBag& bag) {
        for (const ZOVASNAttribute& attribute : bag.bagAttributes) read(attribute);
    }

    void read(const ZOVASNAttribute& attribute) {
        if (attribute.type.is_equal(ZOVASNOID::VALUE_PKCS9friendlyName)) {
            readFirstValue(attribute, name);
            traceName(name);
        } else if (attribute.type.is_equal(ZOVASNOID::VALUE_PKCS9localKeyID)) {
            readFirstValue(attribute, keyId);
            traceKeyId(keyId);
        } else if (attribute.type.is_equal(kTrustedKeyUsage)) {
            trusted = true;
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "OpenJDK_trusted");
        } else {
            zov::traceText(kSource, __LINE__, ZOVTrace::COMMON, ZOVTrace::MESSAGE, [&](std::ostream& out) {
                attribute.type.dump(out << "ignored attribute: ");
                out << "\nattribute value: " << HexDump{ZOVASNUtility::getDEREncoding(attribute.values).bytes()};
            });
        }
    }

    ZOVASNBMPString name;
    ZOVASNOctetString keyId;
    bool trusted = false;
};

// The bag may be one that the caller built, and not a secure one.
void readValue(const ZOVASNSafeBag& bag, ZOVASNObject& value) {
    ZOVASNBuffer der(ASN_SECURE);
    ZOV_CHECK_ASN(bag.bagValue.value.write(der));
    ZOVASNUtility::setDEREncoding(der, value);
}

}  // namespace

zov::pfx::Rewriting::Rewriting(Bytes header) {
    BerCursor<Encoding::kBer> in(header);
    BerIdentifier id;
    BerLength length;
    same_ = in.readHeader(id, length) == 0 && length.definite &&
            asText(header) == asText(DerHeader(kSequenceIdentifier, length.value).bytes());
    expected_ = header.size() + length.value;
}

void zov::pfx::Rewriting::certificate(const CertificateBag& bag, Bytes element) {
    if (!same_) return;
    ZOVASNBuffer written;
    writeCertificate(bag, written);
    same_ = asText(element) == asText(written.bytes());
}

ZOVBuffer zov::pfx::sequenceOf(const ZOVASNCBuffer& elements) {
    ZOVASNAny sequence(ASN_SECURE);
    ZOV_CHECK_ASN(setConstructed(sequence, ASN_UNIVERSAL, tagOf(kSequenceIdentifier), elements));
    return ZOVASNUtility::getDEREncoding(sequence);
}

void zov::pfx::writeKeysAndCertificates(const ZOVASNPFX& pfx, ZOVASNBuffer& bags) {
    for (unsigned long i = 0; i < pfx.privateKeys.size(); ++i) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12KeyBag");
        const auto& item = *pfx.privateKeys[i];
        writeBag(bags, ZOVASNOID::VALUE_PKCS12KeyBag, item.privateKey, item);
    }
    for (unsigned long i = 0; i < pfx.certificates.size(); ++i) {
        const auto& item = *pfx.certificates[i];
        writeCertificateBag(bags, encodingOf(item), item.friendlyName, item.localKeyId, item.trusted);
    }
}

void zov::pfx::writeCertificate(const CertificateBag& bag, ZOVASNBuffer& bags) {
    ZOVASNBMPString friendlyName;
    bag.getFriendlyName(friendlyName);
    ZOVASNOctetString localKeyId;
    bag.getLocalKeyId(localKeyId);
    writeCertificateBag(bags, bag.encoding(), friendlyName, localKeyId, bag.isTrusted());
}

int ZOVASNPFX::encodeP12Data(ZOVASNContentInfo* info) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "encodeP12Data");
    ZOVASNBuffer bags(ASN_SECURE);
    for (unsigned long i = 0; i < encryptedPrivateKeys.size(); ++i) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12ShroudedKeyBag");
        const auto& item = *encryptedPrivateKeys[i];
        writeBag(bags, ZOVASNOID::VALUE_PKCS12ShroudedKeyBag, item.encryptedPrivateKey, item);
    }
    for (unsigned long i = 0; i < crls.size(); ++i) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12CrlBag");
        const auto& item = *crls[i];
        ZOVASNCRLBag value;
        ZOV_CHECK_ASN(value.crlId.set_value(ZOVASNOID::VALUE_PKCS9x509Crl));
        wrapInOctets(value.crlValue.value, encodingOf(item));
        writeBag(bags, ZOVASNOID::VALUE_PKCS12CrlBag, value, item);
    }
    bags.append(internals_->skipped.plainBags.bytes());

    ZOVASNContent& content = info->content.value;
    content.data.set_secure(ASN_SECURE);
    ZOV_CHECK_ASN(content.data.set_value(sequenceOf(bags).bytes()));
    ZOV_CHECK_ASN(content.select(ZOVASNContent::DATA));
    return 0;
}

int ZOVASNPFX::decodeP12Data(const ZOVASNContentInfo* info) { return Internals::readData(*this, *info, nullptr); }

int ZOVASNPFX::Internals::readData(ZOVASNPFX& pfx, const ZOVASNContentInfo& info, bool* empty) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12Data");
    ZOVASNCBuffer in(ASN_SECURE);
    ZOV_CHECK_ASN(info.content.value.data.get_value(in.data, in.data_len));
    const zov::Bytes data = in.bytes();
    const Plaintext plaintext = {[data](const auto& take) { take(data, true); },
                                 [data] { return ZOVBuffer(data, ASN_SECURE); }};
    return readContents(pfx, plaintext, pfx.internals_->skipped.plainBags, nullptr, empty);
}

int ZOVASNPFX::decodeP12SafeContents(const ZOVASNSafeContents& contents) {
    Internals::readBags(*this, contents, internals_->skipped.plainBags);
    return 0;
}

void ZOVASNPFX::Internals::readBags(ZOVASNPFX& pfx, const ZOVASNSafeContents& contents, ZOVBuffer& skippedBags) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12SafeContents");
    for (const ZOVASNSafeBag& bag : contents) readBag(pfx, bag, skippedBags, nullptr, {});
}

void ZOVASNPFX::Internals::readBag(ZOVASNPFX& pfx, const ZOVASNSafeBag& bag, ZOVBuffer& skippedBags,
                                   Rewriting* rewriting, zov::Bytes element) {
    const auto notOnlyCertificates = [rewriting] {
        if (rewriting) rewriting->other();
    };
    const auto skip = [&skippedBags, &notOnlyCertificates](const ZOVASNSafeBag& bag) {
        notOnlyCertificates();
        ZOVASNBuffer der(ASN_SECURE);
        ZOV_CHECK_ASN(bag.write(der));
        skippedBags.setSensitiveData();
        skippedBags.append(der.data_len, der.data);
    };
    const BagAttributes attributes(bag);
    if (bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12ShroudedKeyBag)) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12ShroudedKeyBag");
        notOnlyCertificates();
        ZOVASNEncryptedPrivateKeyInfo key;
        readValue(bag, key);
        pfx.addEncryptedPrivateKey(key, attributes.name, attributes.keyId);
    } else if (bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12KeyBag)) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12KeyBag");
        notOnlyCertificates();
        ZOVASNPrivateKeyInfo key(ASN_SECURE);
        readValue(bag, key);
        pfx.addPrivateKey(key, attributes.name, attributes.keyId);
    } else if (bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12CertBag)) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12CertBag");
        ZOVASNCertBag value;
        readValue(bag, value);
        if (!value.certId.is_equal(ZOVASNOID::VALUE_PKCS9x509Certificate)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "non PKCS9x509Certificate cert ignored");
            skip(bag);
        } else if (pfx.internals_->compact) {
            auto kept = std::make_unique<CertificateBag>(unwrapOctets(value.certValue.value), attributes.name,
                                                         attributes.keyId, attributes.trusted);
            if (rewriting) rewriting->certificate(*kept, element);
            pfx.internals_->appendBag(std::move(kept));
        } else {
            pfx.addCert(unwrapOctets(value.certValue.value), attributes.name, attributes.keyId, attributes.trusted);
        }
    } else if (bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12CrlBag)) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12CrlBag");
        notOnlyCertificates();
        ZOVASNCRLBag value;
        readValue(bag, value);
        if (value.crlId.is_equal(ZOVASNOID::VALUE_PKCS9x509Crl)) {
            pfx.internals_->addCrl(pfx.crls, unwrapOctets(value.crlValue.value), attributes.name, attributes.keyId);
        } else {
            skip(bag);
        }
    } else {
        if (bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12SecretBag)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "PKCS12SecretBag ignored");
        }
        skip(bag);
    }
}

namespace zov::pfx {
namespace {

// The lengths of the lists before a content is read, so that its items can be taken back.
struct Marks {
    explicit Marks(const ZOVASNPFX& pfx, const CertificateBags& bags, const ZOVBuffer& skippedBags)
        : certificates(pfx.certificates.size()),
          privateKeys(pfx.privateKeys.size()),
          encryptedPrivateKeys(pfx.encryptedPrivateKeys.size()),
          crls(pfx.crls.size()),
          bags(bags.size()),
          skippedBags(skippedBags.size()) {}

    unsigned long certificates, privateKeys, encryptedPrivateKeys, crls, bags, skippedBags;
};

void truncateList(ZOVASNObjectContainer& list, unsigned long size) {
    while (list.size() > size) delete list.erase(list.size() - 1);
}

// The size of the element at the head of `rest` as its header declares it, once the header is whole and definite.
std::optional<std::size_t> declaredSize(Bytes rest) {
    BerCursor<Encoding::kBer> after(rest);
    BerIdentifier id;
    BerLength length;
    if (after.readHeader(id, length) != 0 || !length.definite) return std::nullopt;
    return rest.size() - after.rest().size() + length.value;
}

// SafeContents ::= SEQUENCE OF SafeBag   (RFC 7292, 4.2), read as its plaintext comes in pieces. Each bag is decoded
// once it is whole, from the piece itself where it lies in one; the bytes of a bag that runs on into the next pieces
// are gathered in one buffer, which grows by appending each piece. A bag is not framed again until as many bytes as
// its header declares are there, so that a large bag costs time in proportion to its size. Anything that it cannot
// frame stops it: the decoder of the whole then judges.
class BagStream {
public:
    using ReadBag = std::function<void(const ZOVASNSafeBag&, Rewriting*, Bytes)>;
    BagStream(ReadBag read, bool rewrite) : read_(std::move(read)), rewrite_(rewrite) {}

    // False once the plaintext is not a SafeContents that it can read; a bad bag is thrown.
    bool add(Bytes piece, bool last) {
        if (failed_) return false;
        size_ += piece.size();
        if (ended_) return true;  // What follows the SafeContents is not read, as by the decoder of the whole.
        if (unread() == 0) {
            Bytes rest = piece;
            failed_ = !readFrom(rest, last);
            if (!failed_ && !ended_) ZOV_CHECK_ASN(pending_.append(rest));
            return !failed_;
        }
        ZOV_CHECK_ASN(pending_.append(piece));
        if (!last && unread() < wanted_) return true;
        Bytes rest = pending_.bytes().subspan(done_);
        failed_ = !readFrom(rest, last);
        done_ = pending_.data_len - rest.size();
        // The bytes that were read are dropped once they are as many as those that are not, so that no byte is moved
        // more often than once for each byte that was read before it.
        if (failed_ || ended_) {
            pending_ = ZOVASNBuffer(ASN_SECURE);  // Wiped and let go of, before the decoder of the whole may run.
            done_ = 0;
        } else if (rest.empty()) {
            pending_.truncate(0);
            done_ = 0;
        } else if (done_ >= rest.size()) {
            pending_.crop(static_cast<unsigned int>(done_));
            done_ = 0;
        }
        return !failed_;
    }

    bool isWhole() const { return !failed_ && ended_; }
    std::size_t count() const { return count_; }
    bool isSame() const { return rewriting_ && rewriting_->isSame(size_); }

private:
    std::size_t unread() const { return pending_.data_len - done_; }

    // Reads what `rest` holds whole, and leaves it at what is not yet.
    bool readFrom(Bytes& rest, bool last) {
        wanted_ = 0;
        if (!started_) {
            BerCursor<Encoding::kBer> after(rest);
            BerIdentifier id;
            BerLength length;
            const int status = after.readHeader(id, length);
            if (status == ASN_NO_MORE_DATA && !last) return true;
            if (status != 0 || rest[0] != kSequenceIdentifier) return false;
            started_ = true;
            definite_ = length.definite;
            left_ = length.value;
            if (rewrite_) rewriting_.emplace(rest.first(rest.size() - after.rest().size()));
            rest = after.rest();
        }
        for (;;) {
            if (definite_ && left_ == 0) return ended_ = true;
            if (!definite_ && atEndOfContents(rest)) {
                rest = rest.subspan(2);
                return ended_ = true;
            }
            BerCursor<Encoding::kBer> within(definite_ ? rest.first(std::min(rest.size(), left_)) : rest);
            BerElement element;
            const int status = within.read(element);
            if (status == ASN_NO_MORE_DATA) {
                const std::optional<std::size_t> declared = declaredSize(rest);
                // A bag longer than what is left of the SafeContents never becomes whole.
                if (definite_ && declared && *declared > left_) return false;
                if (!last && !(definite_ && rest.size() >= left_)) {
                    // Not before the bag can be whole; in the indefinite form, not before there is twice as much.
                    wanted_ = declared && *declared > rest.size() ? *declared : 2 * rest.size();
                    return true;
                }
            }
            if (status != 0) return false;
            rest = rest.subspan(element.whole.size());
            if (definite_) left_ -= element.whole.size();

            ZOVASNSafeBag bag(ASN_SECURE);
            ZOVASNCBuffer in(element.whole, ASN_SECURE);
            if (bag.read(in) != 0 || in.data_len != 0) return false;
            ++count_;
            read_(bag, rewriting_ ? &*rewriting_ : nullptr, element.whole);
        }
    }

    ReadBag read_;
    bool rewrite_;
    std::optional<Rewriting> rewriting_;
    // The bytes that are kept from one piece to the next; its first `done_` bytes are read already.
    ZOVASNBuffer pending_{ASN_SECURE};
    std::size_t done_ = 0;
    // How many unread bytes there must be before the bags are framed again.
    std::size_t wanted_ = 0;
    std::size_t size_ = 0, left_ = 0, count_ = 0;
    bool started_ = false, definite_ = true, ended_ = false, failed_ = false;
};

}  // namespace
}  // namespace zov::pfx

// SafeContents ::= SEQUENCE OF SafeBag (RFC 7292, 4.2) may have no element: it is then read as holding nothing.
int ZOVASNPFX::Internals::readContents(ZOVASNPFX& pfx, const Plaintext& plaintext, ZOVBuffer& skippedBags, bool* same,
                                       bool* empty) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12SafeContents");
    Internals& self = *pfx.internals_;
    const Marks marks(pfx, self.bags, skippedBags);
    const auto takeBack = [&] {
        truncateList(pfx.certificates, marks.certificates);
        truncateList(pfx.privateKeys, marks.privateKeys);
        truncateList(pfx.encryptedPrivateKeys, marks.encryptedPrivateKeys);
        truncateList(pfx.crls, marks.crls);
        self.bags.resize(marks.bags);
        skippedBags.truncate(static_cast<unsigned int>(marks.skippedBags));
    };
    // What the decoder of the whole says of the plaintext.
    ZOVASNSafeContents contents(ASN_SECURE);
    const auto decodeWhole = [&contents, &plaintext] {
        const ZOVBuffer whole = plaintext.whole();
        ZOVASNCBuffer in(whole.bytes(), ASN_SECURE);
        return contents.read(in);
    };

    BagStream stream([&](const ZOVASNSafeBag& bag, Rewriting* rewriting,
                         zov::Bytes element) { readBag(pfx, bag, skippedBags, rewriting, element); },
                     same != nullptr);
    try {
        plaintext.pieces([&stream](zov::Bytes piece, bool last) { return stream.add(piece, last); });
    } catch (...) {
        // A bad bag is thrown only if the whole decodes: otherwise it is the content that cannot be read.
        if (const int status = decodeWhole(); status != 0) {
            takeBack();
            return status;
        }
        throw;
    }
    if (stream.isWhole()) {
        if (same) *same = stream.isSame();
        if (empty) *empty = stream.count() == 0;
        return 0;
    }

    // The stream reads less than the decoder of the whole accepts, such as lengths in more octets than it takes.
    takeBack();
    if (same) *same = false;
    ZOV_RETURN_IF_ERROR(decodeWhole());
    readBags(pfx, contents, skippedBags);
    if (empty) *empty = contents.size() == 0;
    return 0;
}
