// Safe bags and their attributes (RFC 7292, 4.2), and the content that carries them unencrypted.
#include "asn1/ber.h"
#include "asn1/elements.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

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
    ZOV_CHECK_ASN(zov::setConstructed(attribute.values, ASN_UNIVERSAL, zov::kSetTag, der.get()));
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
    value.set_tag(zov::kOctetStringTag);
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

std::string zov::pfx::headerOf(unsigned char identifier, std::size_t length) {
    std::string header(1, static_cast<char>(identifier));
    if (length < 0x80) return header + static_cast<char>(length);
    std::string octets;
    for (; length > 0; length >>= 8) octets.insert(octets.begin(), static_cast<char>(length));
    return header + static_cast<char>(0x80 | octets.size()) + octets;
}

zov::pfx::Rewriting::Rewriting(Bytes safeContents) : rest_(safeContents) {
    BerIdentifier id;
    BerLength length;
    same_ = readBerIdentifier(rest_, id) == 0 && readBerLength(rest_, length) == 0 && length.definite &&
            length.value == rest_.size() &&
            asText(safeContents.first(safeContents.size() - rest_.size())) == sequenceHeader(length.value);
}

void zov::pfx::Rewriting::certificate(const CertificateBag& bag) {
    if (!same_) return;
    ZOVASNBuffer written;
    writeCertificate(bag, written);
    same_ = asText(rest_).starts_with(asText(written.bytes()));
    if (same_) rest_ = rest_.subspan(written.data_len);
}

ZOVBuffer zov::pfx::sequenceOf(const ZOVASNCBuffer& elements) {
    ZOVASNAny sequence(ASN_SECURE);
    ZOV_CHECK_ASN(setConstructed(sequence, ASN_UNIVERSAL, kSequenceTag, elements));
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

int ZOVASNPFX::decodeP12Data(const ZOVASNContentInfo* info) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12Data");
    ZOVASNCBuffer in(ASN_SECURE);
    ZOV_CHECK_ASN(info->content.value.data.get_value(in.data, in.data_len));
    ZOVASNSafeContents contents(ASN_SECURE);
    ZOV_RETURN_IF_ERROR(contents.read(in));
    return decodeP12SafeContents(contents);
}

int ZOVASNPFX::decodeP12SafeContents(const ZOVASNSafeContents& contents) {
    Internals::readBags(*this, contents, internals_->skipped.plainBags);
    return 0;
}

void ZOVASNPFX::Internals::readBags(ZOVASNPFX& pfx, const ZOVASNSafeContents& contents, ZOVBuffer& skippedBags,
                                    Rewriting* rewriting) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12SafeContents");
    if (contents.size() == 0) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);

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
    for (const ZOVASNSafeBag& bag : contents) {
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
                if (rewriting) rewriting->certificate(*kept);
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
}
