// Turning PEM blocks into items, and pairing keys with their certificates.
#include <zov/pem/zovpemdatastore.h>

#include "internal/asn1/ber.h"
#include "pem/items.h"
#include "pem/keyblock.h"
#include "runtime/owned.h"
#include "store/pairvalue.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

#include <algorithm>
#include <istream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

using zov::owned;
using zov::PemBlock;
using zov::pem::KeyBody;

namespace {

constexpr char kSource[] = "zovpemdatastore";

/// The label of a CRL item: the IA5 text of `label`, or "PEMCRL", as a UTF8String.
ZOVBuffer crlLabelOf(const ZOVASNBMPString& label) {
    ZOVASNBuffer text;
    if (label.get_value_IA5(text) != 0) text.assign(zov::asBytes("PEMCRL"));
    ZOVASNUTF8String name;
    if (const int status = name.set_value_IA5(text, true)) ZOV_THROW(ZOVASNException, status, "UTF8");
    return ZOVASNUtility::getDEREncoding(name);
}

[[noreturn]] void refuseText() { ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "not PEM encoding"); }

// RSAPrivateKey opens with the modulus and the public exponent, however many primes follow (RFC 8017, A.1.2). Other
// private keys need not hold their public key at all. The integers are read from within the SEQUENCE, of either
// length form: a SEQUENCE that ends before them, or whose length runs past the octets, is malformed and states no
// public key, though the header alone was once read and what followed it taken.
bool readRSAPublicPart(const ZOVASNPrivateKeyInfo& key, ZOVASNInteger& modulus, ZOVASNInteger& exponent) {
    if (!zov::namesRSAKey(key.privateKeyAlgorithm)) return false;
    zov::BerCursor<zov::Encoding::kBer> in(key.privateKey.bytes());
    const std::optional<zov::Bytes> sequence = in.content(zov::kSequenceIdentifier);
    if (!sequence) return false;
    ZOVASNCBuffer content(*sequence);
    ZOVASNInteger version;
    return version.read(content) == 0 && modulus.read(content) == 0 && exponent.read(content) == 0;
}

bool statesPublicKey(const ZOVASNPrivateKeyInfo& key, const ZOVASNSubjectPublicKeyInfo& publicKey) {
    if (!zov::namesRSAKey(key.privateKeyAlgorithm)) return false;
    ZOVASNRSAPublicKey stated;
    if (!zov::pem::succeeds([&] { zov::decodeRSAPublicKey(publicKey, stated); })) return false;
    ZOVASNInteger modulus, exponent;
    return readRSAPublicPart(key, modulus, exponent) && ZOVASNObject::compare(modulus, stated.modulus) == 0 &&
           ZOVASNObject::compare(exponent, stated.publicExponent) == 0;
}

// What both halves of a pair show, so that a key is tried only with the certificates that show the same: the RSA
// modulus, or the x coordinate of the EC point. A certificate of either kind that shows nothing is tried with every key
// of its kind.
constexpr std::string_view kModulus = "n", kAbscissa = "x", kNoModulus = "?n", kNoAbscissa = "?x";

std::string modulusValue(const ZOVASNInteger& modulus) {
    return std::string(kModulus).append(zov::modulusDigits(modulus.bytes()));
}

std::string abscissaValue(zov::Bytes point) {
    const std::optional<std::string_view> abscissa = zov::abscissaOf(point);
    return abscissa ? std::string(kAbscissa).append(*abscissa) : std::string(kNoAbscissa);
}

/// None if isPrivateComponentOf could not make the key either.
std::optional<ZOVKRYKey::Algorithm> algorithmOf(const auto& key) {
    try {
        return ZOVKRYKey(key).getAlgorithm();
    } catch (const ZOVException&) {
        return std::nullopt;
    }
}

/// Those of a public key. A modulus is read whatever the algorithm says, since statesPublicKey reads it so too.
std::vector<std::string> publicValuesOf(const ZOVASNSubjectPublicKeyInfo& info) {
    std::vector<std::string> values;
    const zov::Bytes bits = info.subjectPublicKey.bytes();
    ZOVASNRSAPublicKey rsa;
    ZOVASNCBuffer in(bits);
    const std::optional<ZOVKRYKey::Algorithm> algorithm = algorithmOf(info);
    if (rsa.read(in) == 0) {
        values.push_back(modulusValue(rsa.modulus));
    } else if (algorithm == ZOVKRYKey::ALGORITHM_RSA) {
        values.emplace_back(kNoModulus);
    }
    if (algorithm == ZOVKRYKey::ALGORITHM_EC) values.push_back(abscissaValue(bits));
    return values;
}

/// The values that a certificate must show to pair with the key, if the key shows any. They are `conclusive` if no
/// other certificate could pair with it.
struct KeyValues {
    std::string shown;
    std::string_view unknown;
    bool conclusive;
};

std::optional<KeyValues> publicValuesOf(const ZOVASNPrivateKeyInfo& key) {
    const std::optional<ZOVKRYKey::Algorithm> algorithm = algorithmOf(key);
    ZOVASNInteger modulus, exponent;
    // A key that cannot be made here pairs only as statesPublicKey says, by its modulus.
    if ((!algorithm || algorithm == ZOVKRYKey::ALGORITHM_RSA) && readRSAPublicPart(key, modulus, exponent)) {
        return KeyValues{modulusValue(modulus), kNoModulus, true};
    }
    // The point that ECPrivateKey states (RFC 5915, 3) need not be that of its private key, which alone signs.
    ZOVASNECPrivateKey ec(ASN_SECURE);
    ZOVASNCBuffer in(key.privateKey.bytes(), ASN_SECURE);
    if (algorithm != ZOVKRYKey::ALGORITHM_EC || ec.read(in) != 0 || !ec.publicKey.is_present()) return std::nullopt;
    return KeyValues{abscissaValue(ec.publicKey.value.bytes()), kNoAbscissa, false};
}

}  // namespace

class ZOVPemDataStore::Reader {
public:
    Reader(ZOVPemDataStore& store, const ZOVPasswordEncryptor& password)
        : store_(store), password_(password), certificates_(store.certItems_, *store.certIndex_) {}

    void read(std::string_view text, const char* label) {
        for (;;) {
            const char* const start = text.data();
            PemBlock block;
            const ZOVUtility::PemStatus status = zov::readPemBlock(text, block);
            const bool atEnd = status == ZOVUtility::PEM_NO_BLOCK;
            const std::string_view between(start, atEnd ? text.data() : block.text.data());
            if (zov::holdsDamagedBlock(between)) keepUnread(between);
            if (atEnd) break;
            if (status != ZOVUtility::PEM_OK) refuseText();
            if (take(block)) continue;
            keepUnread(block.text);
            // Without an empty line, the next text to be kept might read as more of this part's body.
            if (block.mime) keepUnread("\n");
        }
        storePending();
        if (count_ == 0) refuseText();
        // Before the pairing, which deletes items.
        if (count_ == 1 && last_) zov::pem::applyLabel(*last_, label);

        pairStoredItems();
        if (store_.keyItems_.size() > 0) ZOV_TRACE_MESSAGE(ZOVTrace::DB, "unmatched private keys found");
    }

private:
    /// False if the block gives no item.
    bool take(const PemBlock& block) {
        switch (block.kind) {
            case ZOV_PEM_CERTIFICATE:
            case ZOV_PEM_OTHER: return takePublic(block, &Reader::takeCertificate);
            case ZOV_PEM_CRL: return takePublic(block, &Reader::takeCrl);
            case ZOV_PEM_RSA_KEY:
            case ZOV_PEM_PRIVATE_KEY:
            case ZOV_PEM_ENCRYPTED_KEY:
                if (takeKey(block)) return true;
                ZOV_TRACE_MESSAGE(ZOVTrace::DB, "ignore _BASE64ENCPRIVKEY");
                return false;
            default: return false;
        }
    }

    bool takePublic(const PemBlock& block, bool (Reader::*takeItem)(const PemBlock&)) {
        storePending();
        try {
            if ((this->*takeItem)(block)) return true;
        } catch (const ZOVException&) {
            // One bad block does not spoil a bundle.
        }
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "ignore _BASE64CERT");
        return false;
    }

    bool takeCertificate(const PemBlock& block) {
        // Under an unknown label the body may be a key.
        auto certificate = std::make_unique<ZOVASNx509Certificate>(block.body.get().security);
        const zov::Bytes der = decodeBody(block, *certificate);
        // What follows a "TRUSTED CERTIFICATE" may say that it is not to be trusted at all.
        if (block.kind == ZOV_PEM_OTHER && der.size() != block.body.size()) return false;
        // A body that is the certificate and no secret is shared rather than copied.
        const bool whole = der.size() == block.body.size() && !block.body.isSensitiveData();
        pending_ = certificates_.make(*certificate, whole ? block.body : ZOVBuffer(der));
        if (!pending_) return false;
        pendingCertificate_ = std::move(certificate);
        last_ = pending_.get();
        keepIfLong(block, der);
        return true;
    }

    bool takeCrl(const PemBlock& block) {
        ZOVASNCertificateList crl;
        const zov::Bytes der = decodeBody(block, crl);
        // The item holds the bytes as they came, which are what was signed; the decoding only vouches for them.
        const ZOVSharedPtr<ZOVCrlItem> item(std::make_unique<ZOVCrlItem>(ZOVBuffer(der), crlLabelOf(unnamed_)));
        store_.crlItems_.push_back(item);
        // Each block keeps its own label, "CRL" or "X509 CRL": the toolkits that write "X509 CRL" do not read "CRL",
        // and the same CRL may stand under both.
        store_.crlLabels_.push_back(block.label);
        last_ = item.get();
        ++count_;
        keepIfLong(block, der);
        return true;
    }

    bool takeKey(const PemBlock& block) {
        ZOVASNP12PrivateKeyInfoBlob key(ASN_SECURE);
        const KeyBody body = zov::pem::decodeKeyBlock(block, password_, store_.getAlgorithmFactory(), key.privateKey);
        if (body == KeyBody::NoKey) return false;
        auto item = owned(store_.createKeyItem(unnamed_, key.privateKey));
        if (!item) return false;
        // A key is encrypted anew, so what follows it in its block has no place in the rewritten file.
        if (body == KeyBody::KeyAndMore) store_.rewriteLosesData_ = true;

        if (ZOVKeyCertItem* const pair = pending_ ? storePair(*pending_, key) : nullptr) {
            last_ = pair;
            pending_.reset();
            pendingCertificate_.reset();
        } else {
            storePending();
            store_.keyItems_.push_back(std::move(item));
        }
        ++count_;
        return true;
    }

    void storePending() {
        if (!pending_) return;
        certificates_.append(std::move(pending_), *pendingCertificate_);
        pendingCertificate_.reset();
        ++count_;
    }

    /// Null, with nothing stored, unless the two make a pair.
    ZOVKeyCertItem* storePair(const ZOVCertItem& item, const ZOVASNP12PrivateKeyInfoBlob& key) {
        ZOVASNx509Certificate certificate;
        item.getCertificate(certificate);
        if (!store_.isPrivateComponentOf(certificate.tbsCertificate.subjectPublicKeyInfo, key.privateKey)) {
            return nullptr;
        }
        auto pair = owned(createKeyCertItem(certificate, unnamed_, key));
        if (!pair) return nullptr;
        // The item has the certificate in the bytes that were read.
        *pair = ZOVKeyCertItem(pair->getKeyItem(), item, pair->getLabelDER());
        ZOVKeyCertItem* const stored = pair.get();
        store_.keyCertItems_.push_back(std::move(pair));
        return stored;
    }

    /// Pairs each key, in turn, with the first certificate left that it belongs to. Paired certificates leave the list
    /// and the index together at the end, even when a pairing throws: taking each out as it paired renumbered the index
    /// each time, so that a file of certificates followed by their keys read in quadratic time. A key that shows its
    /// public value is tried only with the certificates that show the same, so that keys in any order take linear time.
    void pairStoredItems() {
        ZOVKeyItemContainer& keys = store_.keyItems_;
        Pairing pairing(store_, store_.certItems_.size());
        for (unsigned long at = 0; at < keys.size() && pairing.left > 0;) {
            if (pairWithFirstCertificate(*keys[at], pairing)) {
                delete keys.erase(at);
            } else {
                ++at;
            }
        }
    }

    struct Pairing {
        Pairing(ZOVPemDataStore& store, unsigned long size) : store(store), paired(size, false), left(size) {}
        Pairing(const Pairing&) = delete;
        Pairing& operator=(const Pairing&) = delete;
        ~Pairing() {
            // From the back, so that the positions still to go stay where they are, and each erase ends the list.
            for (unsigned long at = paired.size(); at-- > 0;) {
                if (paired[at]) delete store.certItems_.erase(at);
            }
            if (left < paired.size()) store.certIndex_->erase(paired);
        }

        /// In ascending order, the certificates that show `shown` or, among those of its kind, nothing.
        std::vector<unsigned long> showing(const KeyValues& values) {
            if (!byValue) fileByValue();
            const auto positionsOf = [&](std::string_view value) {
                const auto found = byValue->find(std::string(value));
                return found == byValue->end() ? std::span<const unsigned long>() : std::span(found->second);
            };
            const std::span<const unsigned long> shown = positionsOf(values.shown);
            const std::span<const unsigned long> unknown = positionsOf(values.unknown);
            std::vector<unsigned long> positions;
            positions.reserve(shown.size() + unknown.size());
            std::merge(shown.begin(), shown.end(), unknown.begin(), unknown.end(), std::back_inserter(positions));
            return positions;
        }

        void fileByValue() {
            byValue.emplace();
            const ZOVCertItemContainer& certificates = store.certItems_;
            for (unsigned long at = 0; at < certificates.size(); ++at) {
                if (paired[at]) continue;
                ZOVASNx509Certificate certificate;
                certificates[at]->getCertificate(certificate);
                for (std::string& value : publicValuesOf(certificate.tbsCertificate.subjectPublicKeyInfo)) {
                    (*byValue)[std::move(value)].push_back(at);
                }
            }
        }

        ZOVPemDataStore& store;
        std::vector<bool> paired;
        unsigned long left;
        /// Every certificate before it is paired.
        unsigned long first = 0;
        /// The certificates by the values that their public keys show, filed for the first key that shows one.
        std::optional<std::unordered_map<std::string, std::vector<unsigned long>>> byValue;
    };

    bool pairWithFirstCertificate(const ZOVKeyItem& item, Pairing& pairing) {
        ZOVASNP12PrivateKeyInfoBlob key(ASN_SECURE);
        item.getKeyInfo(key.privateKey);
        const std::optional<KeyValues> values = publicValuesOf(key.privateKey);
        if (values) {
            for (const unsigned long at : pairing.showing(*values)) {
                if (pairAt(at, key, pairing)) return true;
            }
            if (values->conclusive) return false;
        }
        for (unsigned long at = pairing.first; at < pairing.paired.size(); ++at) {
            if (pairAt(at, key, pairing)) return true;
        }
        return false;
    }

    bool pairAt(unsigned long at, const ZOVASNP12PrivateKeyInfoBlob& key, Pairing& pairing) {
        if (pairing.paired[at] || !storePair(*store_.certItems_[at], key)) return false;
        pairing.paired[at] = true;
        --pairing.left;
        while (pairing.first < pairing.paired.size() && pairing.paired[pairing.first]) ++pairing.first;
        return true;
    }

    /// Gives the part of the body that the object takes.
    static zov::Bytes decodeBody(const PemBlock& block, ZOVASNObject& object) {
        const zov::Bytes body = block.body.bytes();
        return body.first(body.size() - zov::pem::decodeFirst(body, object).size());
    }

    void keepIfLong(const PemBlock& block, zov::Bytes der) {
        if (der.size() < block.body.size()) store_.longBodies_.emplace(ZOVBuffer(der), block.body);
    }

    void keepUnread(std::string_view text) {
        ZOVBuffer& unread = store_.unreadBlocks_;
        unread += ZOVBuffer(zov::asBytes(text), ASN_SECURE);
        if (!text.ends_with('\n')) unread.append('\n');
    }

    ZOVPemDataStore& store_;
    const ZOVPasswordEncryptor& password_;
    zov::pem::CertListBuilder certificates_;
    const ZOVASNBMPString unnamed_;
    /// The latest certificate, held back because its key may follow, and what it was made from.
    std::unique_ptr<ZOVCertItem> pending_;
    std::unique_ptr<ZOVASNx509Certificate> pendingCertificate_;
    /// The latest item that is no lone key.
    ZOVStoreItem* last_ = nullptr;
    unsigned long count_ = 0;
};

void ZOVPemDataStore::readText(const ZOVPasswordEncryptor& password, std::string_view text, const char* label) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore_is()");
    Reader(*this, password).read(text, label);
}

void ZOVPemDataStore::ZOVPemDataStore_is(const ZOVPasswordEncryptor& password, std::istream& in, const char* label) {
    constexpr unsigned int kChunk = 16384;
    ZOVASNBuffer text(ASN_SECURE);
    while (in.good()) {
        const unsigned int size = text.data_len;
        in.read(reinterpret_cast<char*>(text.appendUninitialized(kChunk)), kChunk);
        text.truncate(size + static_cast<unsigned int>(in.gcount()));
    }
    if (in.bad()) refuseText();
    readText(password, zov::asText(text.bytes()), label);
}

void ZOVPemDataStore::readTextOrCertificate(zov::Bytes input, const char* label) {
    try {
        if (!zov::pem::isLongSequence(input)) return readText(password_, zov::asText(input), label);
    } catch (const ZOVException&) {
        // It may be DER.
    }
    ZOVASNx509Certificate certificate(ASN_SECURE);
    const zov::Bytes rest = zov::pem::decodeFirst(input, certificate);
    zov::pem::CertListBuilder certificates(certItems_, *certIndex_);
    auto item = certificates.make(certificate, ZOVBuffer(input.first(input.size() - rest.size())));
    if (!item || !zov::pem::isPadding(rest)) rewriteLosesData_ = true;
    if (item) certificates.append(std::move(item), certificate);
}

ZOVKeyItem* ZOVPemDataStore::createKeyItem(const ZOVASNBMPString& label, const ZOVASNPrivateKeyInfo& key) const {
    ZOVASNBuffer given;
    if (label.get_value_IA5(given) == 0) return ZOVP12DataStoreImpl::createKeyItem(label, key);

    constexpr unsigned long kRandomBytes = 16;
    const ZOVSharedPtr<ZOVKRYRandomDataGenAlgorithm> generator(
        getAlgorithmFactory()->make_Default_RandomDataGenAlgorithm(nullptr));
    const ZOVString text =
        "PEMPrivateKey:" + ZOVUtility::binaryToHexString(generator->generateRandomData(kRandomBytes).get());
    ZOVASNBMPString generated;
    ZOV_CHECK_ASN(generated.set_value_IA5(text.c_str(), true));
    return ZOVP12DataStoreImpl::createKeyItem(generated, key);
}

ZOVSharedPtr<ZOVCrlItem> ZOVPemDataStore::createItem(const ZOVASNBMPString& label, const ZOVASNCertificateList& crl) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "createItem(crl)");
    return ZOVSharedPtr<ZOVCrlItem>(std::make_unique<ZOVCrlItem>(crl, crlLabelOf(label)));
}

ZOVCertItem* ZOVPemDataStore::createCertItem(const ZOVCertItemContainer& existing,
                                             const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& label) {
    return ZOVP12DataStoreImpl::createCertItem(existing, certificate, label);
}

ZOVKeyCertItem* ZOVPemDataStore::createKeyCertItem(const ZOVASNx509Certificate& certificate,
                                                   const ZOVASNBMPString& label,
                                                   const ZOVASNP12PrivateKeyInfoBlob& key) {
    return ZOVP12DataStoreImpl::createKeyCertItem(certificate, label, key);
}

bool ZOVPemDataStore::isPrivateComponentOf(const ZOVASNSubjectPublicKeyInfo& publicKey,
                                           const ZOVASNPrivateKeyInfo& key) const {
    try {
        return ZOVKRYUtility::checkKeyPair(ZOVKRYKeyPair(ZOVKRYKey(publicKey), ZOVKRYKey(key)), getAlgorithmFactory());
    } catch (const ZOVException&) {
        // No signature can be made here with an Ed25519 or Ed448 key, with an RSA key of more than two primes, or
        // with a damaged key. One trial must not cost the whole file.
    }
    return statesPublicKey(key, publicKey);
}
