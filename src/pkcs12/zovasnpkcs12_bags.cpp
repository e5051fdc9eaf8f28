// Safe bags and their attributes (RFC 7292, 4.2), and the content that carries them unencrypted.
#include "asn1/elements.h"
#include "internal/asn1/ber.h"
#include "internal/asn1/readonly.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <algorithm>
#include <exception>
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

// encode() writes the bags after DER's header for their length. Any other header of a SEQUENCE of that length is
// longer, as DER's is the shortest (X.690, 10.1), and so then is the plaintext; only one of the indefinite form, which
// encode() never writes, can come out as long.
zov::pfx::Rewriting::Rewriting(std::optional<std::size_t> length)
    : expected_(length ? DerHeader(kSequenceIdentifier, *length).size() + *length : 0), same_(length.has_value()) {}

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
    bags.append(internals_->skipped().plainBags.bytes());

    ZOVASNContent& content = info->content.value;
    content.data.set_secure(ASN_SECURE);
    ZOV_CHECK_ASN(content.data.set_value(sequenceOf(bags).bytes()));
    ZOV_CHECK_ASN(content.select(ZOVASNContent::DATA));
    return 0;
}

int ZOVASNPFX::decodeP12Data(const ZOVASNContentInfo* info) {
    return Internals::Reading::readData(*this, *info, nullptr);
}

int ZOVASNPFX::Internals::Reading::readData(ZOVASNPFX& pfx, const ZOVASNContentInfo& info, bool* empty) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12Data");
    zov::Bytes data;
    ZOV_CHECK_ASN(zov::octetsOf(info.content.value.data, data));
    const Plaintext plaintext = [data](const auto& take) { take(data, true); };
    return readContents(pfx, plaintext, pfx.internals_->skipped_.plainBags, nullptr, empty);
}

int ZOVASNPFX::decodeP12SafeContents(const ZOVASNSafeContents& contents) {
    Internals::Reading::readPlainBags(*this, contents);
    return 0;
}

void ZOVASNPFX::Internals::Reading::readPlainBags(ZOVASNPFX& pfx, const ZOVASNSafeContents& contents) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12SafeContents");
    for (const ZOVASNSafeBag& bag : contents) readBag(pfx, bag, pfx.internals_->skipped_.plainBags, nullptr, {});
}

void ZOVASNPFX::Internals::Reading::readBag(ZOVASNPFX& pfx, const ZOVASNSafeBag& bag, ZOVBuffer& skippedBags,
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
        } else if (pfx.internals_->compact_) {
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

// Through the journal, as every change of a list: a content may be read inside a transaction, whose undo then finds
// the items that it recorded as added where it left them.
template <class List>
void truncateList(Journal& journal, List& list, unsigned long size) {
    while (list.size() > size) journal.remove(list, static_cast<unsigned long>(list.size() - 1));
}

// SafeContents ::= SEQUENCE OF SafeBag   (RFC 7292, 4.2), read as its plaintext comes in pieces: no tree of the whole
// list is built, and no piece is kept once its bags are read. Each bag is decoded by the engine once the framing finds
// it whole, from where it starts to the end of what has come of the SafeContents, as decoding the whole would decode
// it there; the engine, not the framing, says where it ends. The bytes of a bag that runs on into the next pieces are
// gathered in one buffer, which grows by appending each piece, and a bag is not framed again until as many bytes as
// its header declares are there, so that a large bag costs time in proportion to its size.
//
// What the engine refuses is judged once nothing still to come could change the verdict, which is then the one that
// decoding the whole gives: ASN_NO_MORE_DATA for a SafeContents longer than the plaintext, which the engine finds at
// its header before any bag, and otherwise the status of the first bag that does not decode.
class BagStream {
public:
    // kHeader, then kBags, then kEnded or kFailed; kBags goes to kJudging when the reader of items refuses a bag, and
    // kJudging then to kEnded or kFailed in its turn. Either goes to kBadBag for a bag that does not decode while the
    // SafeContents may still run on, and kBadBag to kFailed once it is known whether it does.
    enum class State {
        kHeader,   // The identifier and length octets of the SafeContents have not all come.
        kBags,     // Each bag goes to the reader of items as it becomes whole.
        kJudging,  // The reader refused a bag, and refusal_ holds what it threw: the rest is only decoded, as the
                   // refusal stands only if the whole content decodes; otherwise it is the content that is bad.
        kBadBag,   // A bag of a SafeContents of definite length did not decode, and status_ holds what the engine said
                   // of it, which more octets cannot change; left_ is what is still to come of the SafeContents. Only
                   // whether the plaintext falls short of it is unknown, which makes the verdict ASN_NO_MORE_DATA.
        kEnded,    // The SafeContents is read. What follows it is not read, as the engine does not read it.
        kFailed,   // The plaintext is not a SafeContents: status_ is what the engine says of it.
    };
    using ReadBag = std::function<void(const ZOVASNSafeBag&, Rewriting*, Bytes)>;
    BagStream(ReadBag read, bool rewrite) : read_(std::move(read)), rewrite_(rewrite) {}

    // False once the plaintext is not a SafeContents, as no piece to come can change that.
    bool add(Bytes piece, bool last) {
        size_ += piece.size();
        if (state_ == State::kBadBag) {
            if (piece.size() >= *left_) {
                fail(status_);
            } else if (last) {
                fail(ASN_NO_MORE_DATA);
            } else {
                *left_ -= piece.size();
            }
            return state_ != State::kFailed;
        }
        if (state_ == State::kEnded || state_ == State::kFailed) return state_ == State::kEnded;
        if (unread() == 0) {
            Bytes rest = piece;
            readFrom(rest, last);
            if (!isSettled()) ZOV_CHECK_ASN(pending_.append(rest));
            return state_ != State::kFailed;
        }
        ZOV_CHECK_ASN(pending_.append(piece));
        if (!last && unread() < wanted_) return true;
        Bytes rest = pending_.bytes().subspan(done_);
        readFrom(rest, last);
        done_ = pending_.data_len - rest.size();
        // The bytes that were read are dropped once they are as many as those that are not, so that no byte is moved
        // more often than once for each byte that was read before it.
        if (isSettled()) {
            pending_ = ZOVASNBuffer(ASN_SECURE);  // Wiped and let go of.
            done_ = 0;
        } else if (rest.empty()) {
            pending_.truncate(0);
            done_ = 0;
        } else if (done_ >= rest.size()) {
            pending_.crop(static_cast<unsigned int>(done_));
            done_ = 0;
        }
        return state_ != State::kFailed;
    }

    // Once the last piece is in: 0 if the SafeContents was read and its bags taken, or the status of a content that
    // is not one. A refusal of the reader is thrown, with the items before it left in place.
    int finish() {
        if (state_ == State::kFailed) return status_;
        if (state_ != State::kEnded) return ASN_NO_MORE_DATA;
        if (refusal_) std::rethrow_exception(refusal_);
        return 0;
    }
    std::size_t count() const { return count_; }
    bool isSame() const { return rewriting_ && rewriting_->isSame(size_); }

private:
    // No more bags are read, and no octet of them is kept.
    bool isSettled() const { return state_ == State::kEnded || state_ == State::kFailed || state_ == State::kBadBag; }
    std::size_t unread() const { return pending_.data_len - done_; }
    void fail(int status) {
        state_ = State::kFailed;
        status_ = status;
    }

    // Reads what `rest` holds whole, and leaves it at what is not yet read.
    void readFrom(Bytes& rest, bool last) {
        wanted_ = 0;
        if (state_ == State::kHeader) readHeader(rest, last);
        while (state_ == State::kBags || state_ == State::kJudging) {
            BerCursor<Encoding::kBer> at(rest);
            if (left_ ? *left_ == 0 : at.takeEndOfContents()) {
                rest = at.rest();
                state_ = State::kEnded;
                return;
            }
            if (!readBag(rest, last)) return;
        }
    }

    // The engine reads the identifier and the length octets before any bag, and so judges them first.
    void readHeader(Bytes& rest, bool last) {
        BerCursor<Encoding::kBer> in(rest);
        BerIdentifier id;
        BerLength length;
        int status = in.readIdentifier(id);
        if (status == 0 && (id.tag != tagOf(kSequenceIdentifier) || id.tagClass != ASN_UNIVERSAL)) {
            status = ASN_WRONG_TYPE;
        }
        if (status == 0 && !id.constructed) status = ASN_MUST_BE_CONSTRUCTED;
        if (status == 0) status = in.readLength(length);
        if (status == ASN_NO_MORE_DATA && !last) return;
        if (status != 0) return fail(status);
        left_ = length.definite ? std::optional<std::size_t>(length.value) : std::nullopt;
        if (rewrite_) rewriting_.emplace(left_);
        rest = in.rest();
        state_ = State::kBags;
    }

    // Reads the bag at the start of `rest`, or gives false and leaves it there until more has come.
    bool readBag(Bytes& rest, bool last) {
        const Bytes view = left_ ? rest.first(std::min(rest.size(), *left_)) : rest;
        // Bytes to come may still belong to the SafeContents, and so to this bag.
        const bool more = !last && !(left_ && rest.size() >= *left_);
        // Framed as read() frames it, from one reading of the header, which tells how many octets a bag of the
        // definite form takes.
        BerCursor<Encoding::kBer> framing(view);
        BerIdentifier id;
        BerLength length;
        Bytes content;
        const int header = framing.readHeader(id, length);
        const std::optional<std::size_t> declared =
            header == 0 && length.definite ? std::optional(view.size() - framing.rest().size() + length.value)
                                           : std::nullopt;
        const bool incomplete = (header != 0 ? header : framing.readContent(length, content)) == ASN_NO_MORE_DATA;
        // A bag longer than what is left of the SafeContents never becomes whole.
        const bool overruns = left_ && declared && *declared > *left_;
        if (incomplete && more && !overruns) {
            // Not before the bag can be whole; in the indefinite form, not before there is twice as much.
            wanted_ = declared && *declared > rest.size() ? *declared : 2 * rest.size();
            return false;
        }

        ZOVASNSafeBag bag(ASN_SECURE);
        ZOVASNCBuffer in(view, ASN_SECURE);
        int status = bag.read(in);
        const std::size_t used = view.size() - in.data_len;
        if (status == 0 && used == 0) status = ASN_INVALID_ENCODING;  // As the engine refuses a list that stands still.
        if (status != 0) {
            if (more && status == ASN_NO_MORE_DATA && !overruns) {
                // The engine found the bag short of octets where the framing did not: not before there is twice as
                // much.
                wanted_ = 2 * rest.size();
            } else if (more && status != ASN_NO_MORE_DATA && left_) {
                // What the engine found lies in the octets at hand, but more could make the SafeContents short.
                status_ = status;
                *left_ -= rest.size();
                state_ = State::kBadBag;
            } else {
                fail(left_ && last && rest.size() < *left_ ? ASN_NO_MORE_DATA : status);
            }
            return false;
        }
        const Bytes element = rest.first(used);
        rest = rest.subspan(used);
        if (left_) *left_ -= used;
        ++count_;
        if (state_ == State::kBags) hand(bag, element);
        return true;
    }

    void hand(const ZOVASNSafeBag& bag, Bytes element) {
        try {
            read_(bag, rewriting_ ? &*rewriting_ : nullptr, element);
        } catch (...) {
            refusal_ = std::current_exception();
            state_ = State::kJudging;
        }
    }

    ReadBag read_;
    bool rewrite_;
    State state_ = State::kHeader;
    int status_ = 0;
    std::exception_ptr refusal_;
    std::optional<Rewriting> rewriting_;
    // The bytes that are kept from one piece to the next, empty while what is unread lies in the piece at hand; its
    // first `done_` bytes are read already.
    ZOVASNBuffer pending_{ASN_SECURE};
    std::size_t done_ = 0;
    // How many unread bytes there must be before the bags are framed again.
    std::size_t wanted_ = 0;
    std::size_t size_ = 0;             // Of the plaintext so far.
    std::optional<std::size_t> left_;  // Of the content of a SafeContents of definite length, what is still unread.
    std::size_t count_ = 0;            // Of the bags read.
};

}  // namespace
}  // namespace zov::pfx

// SafeContents ::= SEQUENCE OF SafeBag (RFC 7292, 4.2) may have no element: it is then read as holding nothing.
int ZOVASNPFX::Internals::Reading::readContents(ZOVASNPFX& pfx, const Plaintext& plaintext, ZOVBuffer& skippedBags,
                                                bool* same, bool* empty) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12SafeContents");
    Internals& self = *pfx.internals_;
    const Marks marks(pfx, self.bags_, skippedBags);
    BagStream stream([&](const ZOVASNSafeBag& bag, Rewriting* rewriting,
                         zov::Bytes element) { readBag(pfx, bag, skippedBags, rewriting, element); },
                     same != nullptr);
    plaintext([&stream](zov::Bytes piece, bool last) { return stream.add(piece, last); });
    if (const int status = stream.finish(); status != 0) {
        truncateList(self.journal_, pfx.certificates, marks.certificates);
        truncateList(self.journal_, pfx.privateKeys, marks.privateKeys);
        truncateList(self.journal_, pfx.encryptedPrivateKeys, marks.encryptedPrivateKeys);
        truncateList(self.journal_, pfx.crls, marks.crls);
        truncateList(self.journal_, self.bags_, marks.bags);
        skippedBags.truncate(static_cast<unsigned int>(marks.skippedBags));
        return status;
    }
    if (same) *same = stream.isSame();
    if (empty) *empty = stream.count() == 0;
    return 0;
}
