// Named elliptic curves: keys (RFC 5480 and RFC 5915), ECDSA and ECDH.
#include "algorithms.h"
#include "signatures.h"

#include "internal/asn1/readonly.h"

#include <openssl/ec.h>
#include <openssl/objects.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zov::openssl {
namespace {

using EcKey = Handle<EC_KEY, EC_KEY_free>;

// One of OpenSSL's curves. Building its group costs as much as a signature, so that is done once and kept.
class Curve {
public:
    /// Null unless the ECParameters name a curve that OpenSSL has.
    static Curve* namedBy(const ZOVASNObject& parameters) {
        ZOVASNBuffer der;
        return parameters.write(der) == 0 ? namedBy(der.bytes()) : nullptr;
    }
    /// The same for the DER of the ECParameters.
    static Curve* namedBy(Bytes parameters) {
        return find([&](const Curve& curve) { return asText(curve.parameters()) == asText(parameters); });
    }
    static Curve* numbered(int nid) {
        return find([&](const Curve& curve) { return curve.nid_ == nid; });
    }

    /// The DER of the identifier.
    Bytes parameters() const { return identifier_; }

    /// The curve's group, built on first use and never changed after; null if it cannot be built.
    const EC_GROUP* group() {
        const EC_GROUP* const built = group_.load(std::memory_order_acquire);
        return built ? built : buildGroup();
    }

    /// A key on the curve, with a copy of the group of its own: EC_KEY_set_group copies.
    EcKey newKey(int error) {
        const EC_GROUP* const shared = group();
        EcKey key(EC_KEY_new_ex(context(), nullptr));
        check(shared && key && EC_KEY_set_group(key.get(), shared) == 1, error);
        return key;
    }

private:
    template <class Matches>
    static Curve* find(Matches matches) {
        // Never freed: a provider must still work while the process's static objects are being destroyed.
        static const std::span<Curve> curves = list();
        const auto found = std::find_if(curves.begin(), curves.end(), matches);
        return found == curves.end() ? nullptr : &*found;
    }

    static std::span<Curve> list() {
        std::vector<EC_builtin_curve> builtIn(EC_get_builtin_curves(nullptr, 0));
        EC_get_builtin_curves(builtIn.data(), builtIn.size());
        auto curves = std::make_unique<Curve[]>(builtIn.size());
        size_t count = 0;
        for (const EC_builtin_curve& known : builtIn) {
            const ASN1_OBJECT* const identifier = OBJ_nid2obj(known.nid);
            if (OBJ_length(identifier) == 0) continue;
            Curve& curve = curves[count++];
            curve.nid_ = known.nid;
            curve.identifier_.resize(static_cast<size_t>(i2d_ASN1_OBJECT(identifier, nullptr)));
            unsigned char* out = curve.identifier_.data();
            i2d_ASN1_OBJECT(identifier, &out);
        }
        return {curves.release(), count};
    }

    const EC_GROUP* buildGroup() {
        Handle<EC_GROUP, EC_GROUP_free> built(EC_GROUP_new_by_curve_name_ex(context(), nullptr, nid_));
        const EC_GROUP* earlier = nullptr;
        return group_.compare_exchange_strong(earlier, built.get()) ? built.release() : earlier;
    }

    int nid_ = NID_undef;
    std::vector<unsigned char> identifier_;
    std::atomic<const EC_GROUP*> group_{nullptr};
};

using Point = Handle<EC_POINT, EC_POINT_free>;

// A public key: its point, read once and checked to lie on its curve, whose group it shares. ECDSA and ECDH take an
// EC_KEY, which holds a copy of the group of its own (EC_KEY_set_group copies it): making and freeing that copy costs
// more than half of what reading the point does. So the EC_KEY is made when the key first checks a signature (ecKey),
// once for every verification and every thread that shares the key, and never for a key that checks none.
class PublicKey {
public:
    // OpenSSL tests that the point is on the curve. It also takes infinity, under which anybody could sign.
    PublicKey(Curve& curve, Bytes point) : curve_(curve) {
        const EC_GROUP* const group = curve.group();
        checkKey(group != nullptr);
        point_.reset(EC_POINT_new(group));
        checkKey(point_ && EC_POINT_oct2point(group, point_.get(), dataOf(point), point.size(), nullptr) == 1 &&
                 !EC_POINT_is_at_infinity(group, point_.get()));
    }
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    /// The key as an EC_KEY, made on the first call and kept; it throws `error` if that cannot be made, and the next
    /// call tries again. Threads may share what it returns as they share the key: ECDSA_verify changes nothing in it.
    EC_KEY* ecKey(int error) const {
        return ecKey_.get([&] { return newEcKey(error); });
    }

    /// An EC_KEY of the caller's own.
    EcKey newEcKey(int error) const {
        EcKey made = curve_.newKey(error);
        check(EC_KEY_set_public_key(made.get(), point_.get()) == 1, error);
        return made;
    }

private:
    Curve& curve_;
    Point point_;
    MadeOnFirstUse<EC_KEY, EC_KEY_free> ecKey_;
};

std::unique_ptr<PublicKey> importPublic(const ZOVKRYKey& key) {
    // DER is read in place; other encodings go through the general decoder.
    static const EncodedIdentifiers identifiers({ZOVASNOID::EC_ecPublicKey});
    if (const auto parts = strictParts(key, identifiers)) {
        if (Curve* const curve = Curve::namedBy(parts->parameters)) {
            return std::make_unique<PublicKey>(*curve, parts->key);
        }
    }
    ZOVASNSubjectPublicKeyInfo info;
    unwrap(key, info, {ZOVASNOID::EC_ecPublicKey});
    Curve* const curve = Curve::namedBy(info.algorithm.parameters);
    checkKey(curve != nullptr);
    // A point is whole octets (RFC 5480, 2.2); with unused bits, a changed encoding would pass for the same key.
    const std::optional<std::size_t> bitCount = BitCount::of(info.subjectPublicKey);
    checkKey(bitCount && *bitCount % 8 == 0);
    return std::make_unique<PublicKey>(*curve, info.subjectPublicKey.bytes());
}

// Without the public point, which neither signing nor agreement needs.
EcKey importPrivate(const ZOVKRYKey& key) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    unwrap(key, info, {ZOVASNOID::EC_ecPublicKey, ZOVASNOID::EC_ecPrivateKey});
    ZOVASNECPrivateKey inner(ASN_SECURE);
    checkKey(decode(info.privateKey.bytes(), inner));
    Curve* curve = Curve::namedBy(info.privateKeyAlgorithm.parameters);
    if (!curve) curve = Curve::namedBy(inner.parameters.value);
    checkKey(curve != nullptr);

    EcKey imported = curve->newKey(ZOVKRY_ERR_INVALID_KEY);
    const Number scalar = toNumber(inner.privateKey.bytes(), ASN_SECURE);
    checkKey(BN_cmp(scalar.get(), EC_GROUP_get0_order(EC_KEY_get0_group(imported.get()))) < 0 &&
             EC_KEY_set_private_key(imported.get(), scalar.get()) == 1);
    return imported;
}

ZOVKRYKeyPair generatePair(Curve& curve) {
    const EcKey key = curve.newKey(ZOVKRY_ERR_PUBLICKEYGEN_FAILED);
    checkGenerated(EC_KEY_generate_key(key.get()) == 1);

    // Each is called once for the length and once for the bytes.
    const auto writeScalar = [&](unsigned char* out, size_t room) { return EC_KEY_priv2oct(key.get(), out, room); };
    const auto writePoint = [&](unsigned char* out, size_t room) {
        return EC_POINT_point2oct(EC_KEY_get0_group(key.get()), EC_KEY_get0_public_key(key.get()),
                                  POINT_CONVERSION_UNCOMPRESSED, out, room, nullptr);
    };
    const auto bytesOf = [](const auto& write, ZOVASNSecurityType security) {
        const size_t length = write(nullptr, 0);
        return produce(length, security, [&](unsigned char* out) {
            checkGenerated(length > 0 && write(out, length) == length);
            return length;
        });
    };
    const ZOVBuffer point = bytesOf(writePoint, ASN_NORMAL);

    ZOVASNECParameters parameters;
    ZOVASNECPrivateKey inner(ASN_SECURE);
    checkGenerated(decode(curve.parameters(), parameters) && inner.version.set_value(1L) == 0 &&
                   inner.privateKey.set_value(bytesOf(writeScalar, ASN_SECURE).bytes()) == 0 &&
                   inner.publicKey.value.set_value(point.get()) == 0);
    return wrapPair(ZOVASNOID::EC_ecPublicKey, parameters, point.bytes(), inner);
}

ZOVKRYPublicKeyGenAlgorithm* newGenerator(Curve* curve) {
    return curve ? new KeyPairGenerator([curve] { return generatePair(*curve); }) : nullptr;
}

ZOVBuffer agree(const EcKey& peer, const ZOVKRYKey& privateKey) {
    const EcKey own = importPrivate(privateKey);
    const EC_GROUP* const group = EC_KEY_get0_group(own.get());
    check(EC_GROUP_get_curve_name(group) == EC_GROUP_get_curve_name(EC_KEY_get0_group(peer.get())),
          ZOVKRY_ERR_COMPUTEKEY_FAILED);
    const size_t length = static_cast<size_t>(EC_GROUP_get_degree(group) + 7) / 8;
    return produce(length, ASN_SECURE, [&](unsigned char* out) {
        const int written = ECDH_compute_key(out, length, EC_KEY_get0_public_key(peer.get()), own.get(), nullptr);
        check(written == static_cast<int>(length), ZOVKRY_ERR_COMPUTEKEY_FAILED);
        return length;
    });
}

}  // namespace

ZOVKRYPublicKeyGenAlgorithm* newEcKeyPair(unsigned long bits) {
    switch (bits) {
        case 256: return newGenerator(Curve::numbered(NID_X9_62_prime256v1));
        case 384: return newGenerator(Curve::numbered(NID_secp384r1));
        case 512:  // The size that the library reports for P-521.
        case 521: return newGenerator(Curve::numbered(NID_secp521r1));
        default: return nullptr;
    }
}

ZOVKRYPublicKeyGenAlgorithm* newEcKeyPair(const ZOVASNECParameters& parameters) {
    return newGenerator(Curve::namedBy(parameters));
}

ZOVKRYSignatureAlgorithm* newEcdsaSignature(Hash hash, const ZOVKRYKey& key) {
    if (isForeign(key)) return nullptr;
    return new Signature(hash, [imported = importPrivate(key)](Bytes digest) {
        return produce(static_cast<size_t>(ECDSA_size(imported.get())), ASN_NORMAL, [&](unsigned char* out) {
            unsigned int length = 0;
            check(ECDSA_sign(0, digest.data(), lengthOf(digest), out, &length, imported.get()) == 1,
                  ZOVKRY_ERR_SIGNATURE_FAILED);
            return length;
        });
    });
}

ZOVKRYVerificationAlgorithm* newEcdsaVerification(Hash hash, const ZOVKRYKey& key,
                                                  const std::shared_ptr<Caches>& caches) {
    if (isForeign(key)) return nullptr;
    Imported<PublicKey> imported = importedOnce<PublicKey>(caches, KeyKind::Ec, key, [&] { return importPublic(key); });
    return new Verification(
        hash,
        [publicKey = std::move(imported.key)](Bytes digest, Bytes signature) {
            return ECDSA_verify(0, digest.data(), lengthOf(digest), signature.data(), lengthOf(signature),
                                publicKey->ecKey(ZOVKRY_ERR_VERIFICATION_FAILED));
        },
        imported.verdicts([hash] { return std::string("ECDSA with ") + nameOf(hash); }));
}

ZOVKRYPublicKeyComputeAlgorithm* newEcdhAgreement(const ZOVKRYKey& peer) {
    if (isForeign(peer)) return nullptr;
    EcKey imported = importPublic(peer)->newEcKey(ZOVKRY_ERR_INVALID_KEY);
    // On a curve with a cofactor, a point of small order would give away bits of the private key.
    checkKey(BN_is_one(EC_GROUP_get0_cofactor(EC_KEY_get0_group(imported.get()))) ||
             EC_KEY_check_key(imported.get()) == 1);
    return new Agreement(ZOVKRYKey::ALGORITHM_EC, [checked = std::move(imported)](const ZOVKRYKey& privateKey) {
        return agree(checked, privateKey);
    });
}

}  // namespace zov::openssl
