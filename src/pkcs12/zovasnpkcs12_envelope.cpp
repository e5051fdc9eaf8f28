// The envelope of a PKCS #12 file: its version, its list of contents and its MAC (RFC 7292, 4, 5.1 and B).
#include "asn1/leaf.h"
#include "crypto/iterationcount.h"
#include "crypto/kernelrandom.h"
#include "internal/asn1/ber.h"
#include "internal/asn1/readonly.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/pkcs12derivation.h>
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkryutility.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <sstream>
#include <utility>

using namespace zov::pfx;

namespace {

constexpr char kSource[] = "zovasnpkcs12";

constexpr long kVersion = 3;
constexpr unsigned long kSaltLength = 16;

struct MacDigest {
    ZOVASNOID::Type type;
    unsigned int size;       // u
    unsigned int blockSize;  // v
    ZOVKRYDigestAlgorithm* (ZOVKRYAlgorithmFactory::*makeDigest)() const;
    ZOVKRYDigestAlgorithm* (ZOVKRYAlgorithmFactory::*makeHmac)(const ZOVASNCBuffer& key) const;
};

#define ZOV_MAC_DIGEST(name, size, blockSize)                                                                      \
    {                                                                                                              \
        ZOVASNOID::name##DigestAlgorithm, size, blockSize, &ZOVKRYAlgorithmFactory::make_##name##_DigestAlgorithm, \
            &ZOVKRYAlgorithmFactory::make_##name##_KeyedDigestAlgorithm                                            \
    }
// Stored files give SHA-3 the block size of the SHA-2 digest of the same length, and not its own rate.
constexpr MacDigest kMacDigests[] = {
    ZOV_MAC_DIGEST(MD5, 16, 64),       ZOV_MAC_DIGEST(SHA1, 20, 64),     ZOV_MAC_DIGEST(SHA224, 28, 64),
    ZOV_MAC_DIGEST(SHA256, 32, 64),    ZOV_MAC_DIGEST(SHA384, 48, 128),  ZOV_MAC_DIGEST(SHA512, 64, 128),
    ZOV_MAC_DIGEST(SHA3_224, 28, 64),  ZOV_MAC_DIGEST(SHA3_256, 32, 64), ZOV_MAC_DIGEST(SHA3_384, 48, 128),
    ZOV_MAC_DIGEST(SHA3_512, 64, 128),
};
#undef ZOV_MAC_DIGEST

ZOVString describeDigest(const ZOVASNMACData& macData) {
    std::ostringstream text;
    macData.mac.digestAlgorithm.algorithm.dump(text << "macAlg:");
    return ZOVString(text);
}

const MacDigest& macDigest(ZOVASNOID::Type type, const ZOVASNMACData& macData) {
    for (const MacDigest& digest : kMacDigests) {
        if (digest.type == type) return digest;
    }
    ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE, describeDigest(macData));
}

std::unique_ptr<ZOVKRYDigestAlgorithm> require(ZOVKRYDigestAlgorithm* made, const ZOVASNMACData& macData) {
    if (!made) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, describeDigest(macData));
    return std::unique_ptr<ZOVKRYDigestAlgorithm>(made);
}

// The count is run before the password is known to be right. One below 1 is no error, and means a single round.
void checkMacIterations(long count) { zov::checkIterationCount(std::max(count, 0L), kSource); }

bool equalInConstantTime(zov::Bytes a, zov::Bytes b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

// A commit writes the encrypted contents that it read again only under the same password. To tell, the file keeps an
// HMAC of the password under a key drawn once for the process, never the password itself. Empty if the kernel gives
// no key: then nothing is taken for the same password, and every content is encrypted anew.
ZOVBuffer passwordTagOf(const ZOVBuffer& password) {
    static const std::optional<std::array<unsigned char, 32>> key = [] {
        std::array<unsigned char, 32> drawn{};
        return zov::fillFromKernel(drawn.data(), drawn.size()) == 0 ? std::optional(drawn) : std::nullopt;
    }();
    if (!key) return {};
    return ZOVKRYUtility::digestData_SHA256(ZOVASNCBuffer(key->data(), key->size()), ZOVASNCBuffer(password.bytes()),
                                            nullptr);
}

ZOVASNCBuffer viewOf(const ZOVASNOctetString& string) {
    zov::Bytes octets;
    ZOV_CHECK_ASN(zov::octetsOf(string, octets));
    return ZOVASNCBuffer(octets, string.get_security());
}

ZOVBuffer saltOrRandom(const ZOVBuffer* salt) {
    return salt ? *salt : ZOVKRYUtility::generateRandomData(kSaltLength, nullptr, nullptr);
}

constexpr std::size_t kHeaderRoom = zov::kLongestHeader;
// Before the AuthenticatedSafe: the headers of the PFX, of its ContentInfo, of the explicit content, of the OCTET
// STRING and of the AuthenticatedSafe itself, and the DER of the version 3 and of the content type data.
constexpr std::size_t kFileRoom = 5 * kHeaderRoom + 3 + 11;
// After it: the MacData, which is small but for the salt.
constexpr std::size_t kMacRoom = 1024;

// Fills the room before the elements, which start at `elements`, with the header of a SEQUENCE of them, and gives the
// whole.
zov::Bytes sequenceAround(ZOVASNBuffer& file, std::size_t elements) {
    const zov::DerHeader header(zov::kSequenceIdentifier, file.data_len - elements);
    unsigned char* const start = file.data + elements - header.size();
    header.store(start);
    return {start, file.data_len - elements + header.size()};
}

// A file, and where its AuthenticatedSafe starts in it.
struct Image {
    ZOVBuffer file;
    std::size_t offset;
};

// Completes the DER of the whole around the AuthenticatedSafe, which `file` holds after room for the headers, and
// gives it without copying the AuthenticatedSafe. PFX ::= SEQUENCE { version, authSafe ContentInfo, macData }, and the
// ContentInfo is of the type data.
Image fileAround(const ZOVASNPFX& pfx, ZOVASNBuffer& file, zov::Bytes authenticatedSafe) {
    const ZOVBuffer versionDer = ZOVASNUtility::getDEREncoding(pfx.version);
    const ZOVBuffer typeDer = ZOVASNUtility::getDEREncoding(pfx.authSafe.contentType);
    const ZOVBuffer macDer = ZOVASNUtility::getDEREncoding(pfx.macData);
    const zov::DerHeader octets(zov::kOctetStringIdentifier, authenticatedSafe.size());
    const zov::DerHeader explicitContent(zov::constructedContext(0), octets.size() + authenticatedSafe.size());
    const zov::DerHeader info(zov::kSequenceIdentifier,
                              typeDer.size() + explicitContent.size() + octets.size() + authenticatedSafe.size());
    const std::size_t fields = versionDer.size() + info.size() + typeDer.size() + explicitContent.size() +
                               octets.size() + authenticatedSafe.size() + macDer.size();
    ZOVASNBuffer front;
    zov::DerHeader(zov::kSequenceIdentifier, fields).appendTo(front);
    for (const zov::Bytes part :
         {versionDer.bytes(), info.bytes(), typeDer.bytes(), explicitContent.bytes(), octets.bytes()}) {
        front.append(part);
    }

    const auto before = static_cast<std::size_t>(authenticatedSafe.data() - file.data);
    if (front.data_len > before) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY);
    std::copy(front.bytes().begin(), front.bytes().end(), file.data + before - front.data_len);
    file.append(macDer.bytes());
    file.advance(static_cast<unsigned int>(before - front.size()));
    return {ZOVBuffer(std::move(file)), front.size()};
}

// Appends a ContentInfo of the given type, whose content `fill` sets.
template <class Fill>
void writeContent(ZOVASNBuffer& contents, zov::Arcs type, Fill fill) {
    ZOVASNContentInfo info;
    ZOV_CHECK_ASN(info.contentType.set_value(type));
    fill(info);
    ZOV_CHECK_ASN(info.write(contents));
}

}  // namespace

ZOVBuffer ZOVASNPFX::p12Convert2Unicode(const ZOVBuffer& password) {
    ZOVBuffer bmp = password.empty() ? ZOVBuffer() : ZOVKRYUtility::getVirtualPassword(password);
    bmp.setSensitiveData();
    return bmp;
}

ZOVFastBuffer ZOVASNPFX::p12Convert2Unicode_1_BYTE(const ZOVFastBuffer& bmp) {
    const zov::Bytes bytes = bmp.bytes();
    ZOVASNBuffer narrow(ASN_SECURE);
    if (bytes.size() < 2) narrow.append(bytes);
    for (std::size_t i = 1; i < bytes.size(); i += 2) narrow.append(bytes[i]);
    return ZOVBuffer(std::move(narrow));
}

int ZOVASNPFX::validateVersion() const {
    if (!version.is_present()) return ASN_VALUE_NOT_SET;
    long number = 0;
    ZOV_CHECK_ASN(version.get_value(number));
    return number == kVersion ? 0 : ASN_PKCS12_BAD_VERSION;
}

ZOVBuffer ZOVASNPFX::computeP12Key(const ZOVBuffer& password, unsigned char id, ZOVASNOID::Type macAlg,
                                   ZOVKRYDigestAlgorithm& digest) const {
    const ZOVASNCBuffer salt = viewOf(macData.macSalt);
    const MacDigest& sizes = macDigest(macAlg, macData);
    long rounds = 0;
    ZOV_CHECK_ASN(macData.iterations.get_value(rounds));
    checkMacIterations(rounds);

    const zov::Pkcs12Derivation derivation{password.bytes(), salt.bytes(),
                                           static_cast<unsigned long>(std::max(rounds, 1L)), sizes.blockSize};
    return derivation.derive(digest, id, sizes.size);
}

int ZOVASNPFX::calculateMAC(ZOVBuffer& mac, const ZOVBuffer& password, ZOVASNOID::Type macAlg,
                            const ZOVASNCBuffer& data) const {
    const ZOVKRYAlgorithmFactory& factory = *ZOVKRYCompositeAlgorithmFactory::getDefaultImpl();
    const MacDigest& makers = macDigest(macAlg, macData);
    const auto digest = require((factory.*makers.makeDigest)(), macData);
    const ZOVBuffer key = computeP12Key(password, zov::Pkcs12Derivation::kMacKey, macAlg, *digest);
    mac = require((factory.*makers.makeHmac)(key.get()), macData)->digestData(data);
    return 0;
}

int ZOVASNPFX::validateMAC(const ZOVBuffer& password, ZOVASNOID::Type& macAlg) const {
    if (!macData.is_present()) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "ZOVASNPFX::validateMAC we have no MAC");
        return ASN_PKCS12_BAD_PASSWORD;
    }
    macAlg = ZOVASNOID::oid2Type(macData.mac.digestAlgorithm.algorithm);
    ZOVBuffer mac;
    calculateMAC(mac, password, macAlg, viewOf(authSafe.content.value.data));
    return equalInConstantTime(mac.bytes(), macData.mac.digest.bytes()) ? 0 : ASN_PKCS12_BAD_PASSWORD;
}

int ZOVASNPFX::decode(const ZOVBuffer& password, const ZOVASNCBuffer& data, ZOVASNOID::Type& encAlg, long& encIter,
                      ZOVASNOID::Type& macAlg, long& macIter) {
    return Internals::Reading::decode(*this, password, data, nullptr, encAlg, encIter, macAlg, macIter);
}

int zov::pfx::Compact::decode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image, ZOVASNOID::Type& encAlg,
                              long& encIter, ZOVASNOID::Type& macAlg, long& macIter) {
    return ZOVASNPFX::Internals::Reading::decode(pfx, password, image.get(), &image, encAlg, encIter, macAlg, macIter);
}

int ZOVASNPFX::Internals::Reading::decode(ZOVASNPFX& pfx, const ZOVBuffer& password, const ZOVASNCBuffer& data,
                                          ZOVBuffer* owner, ZOVASNOID::Type& encAlg, long& encIter,
                                          ZOVASNOID::Type& macAlg, long& macIter) {
    encAlg = macAlg = ZOVASNOID::Unknown;
    pfx.clear();
    ZOVASNCBuffer in(data.bytes());
    ZOV_CHECK_ASN(pfx.read(in));
    // The envelope holds its own copy of the contents.
    if (owner) *owner = ZOVBuffer();
    ZOV_CHECK_ASN(pfx.validateVersion());
    const ZOVASNContentInfo& authSafe = pfx.authSafe;
    if (authSafe.contentType.is_equal(ZOVASNOID::VALUE_PKCS7SignedDataID)) return ASN_INVALID_VALUE;
    if (!authSafe.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID)) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    ZOV_CHECK_ASN(pfx.validateMAC(password, macAlg));
    ZOV_CHECK_ASN(pfx.macData.iterations.get_value(macIter));
    Internals& self = *pfx.internals_;
    self.segments_.encryptedUnder(password);

    const auto decodeContent = [&](zov::Bytes element, zov::Bytes fields) {
        ZOVASNContentInfo info(ASN_SECURE);
        ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(fields), info.contentType);
        const bool plain = info.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID);
        // What is not read is kept as it was, and written after the contents of the store's own.
        const auto keep = [&] {
            self.skipped_.contents.append(ZOVBuffer(element, ASN_SECURE));
            return 0;
        };
        if (!plain && !info.contentType.is_equal(ZOVASNOID::VALUE_PKCS7EncryptedDataID)) return keep();
        // The ciphertext is read where it lies in the envelope.
        const std::optional<Shell> shell = plain ? std::nullopt : shellOf(element);
        ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(shell ? zov::asBytes(shell->der) : element, ASN_SECURE), info);
        if (!info.content.is_present()) return keep();
        if (plain) {
            bool empty = false;
            ZOV_RETURN_IF_ERROR(readData(pfx, info, &empty));
            return empty ? keep() : 0;
        }

        std::optional<Sealed> sealed;
        ZOV_RETURN_IF_ERROR(unseal(pfx, info, element, shell ? &*shell : nullptr, sealed));
        if (!sealed) return 0;
        ZOVASNOID::Type algorithm = encAlg;
        long iterations = encIter;
        ZOVBuffer salt;
        ZOV_RETURN_IF_ERROR(decodeEncrypted(pfx, password, *sealed, algorithm, iterations, salt));
        encAlg = algorithm;
        encIter = iterations;
        return 0;
    };

    // A later success must not hide a failure: the caller would write the file back without the unread items.
    int firstFailure = 0;
    // The list of contents is split by hand, since a ZOVASNContentInfo cannot hold a content of an unknown syntax.
    // Files that other programs wrote are BER, with indefinite lengths among them.
    using Elements = zov::BerCursor<zov::Encoding::kBer>;
    Elements authenticated(authSafe.content.value.data.bytes());
    zov::BerElement list, content;
    ZOV_CHECK_ASN(authenticated.read(zov::kSequenceIdentifier, list));
    for (Elements contents(list.content); !contents.atEnd();) {
        ZOV_CHECK_ASN(contents.read(zov::kSequenceIdentifier, content));
        const int status = decodeContent(content.whole, content.content);
        if (firstFailure == 0) firstFailure = status;
    }
    return firstFailure;
}

int ZOVASNPFX::encode(const ZOVBuffer& password, ZOVBuffer& out, ZOVASNOID::Type encAlg, long encIter,
                      const ZOVBuffer* encSalt, ZOVASNOID::Type macAlg, long macIter, const ZOVBuffer* macSalt) {
    ZOVBuffer image;
    ZOV_RETURN_IF_ERROR(
        Internals::Writing::encode(*this, password, image, encAlg, encIter, encSalt, macAlg, macIter, macSalt));
    // The caller's copy may be shared and changed in place (ZOVFastBuffer::setShared), under the content that refers
    // to it.
    if (!image.empty()) out = ZOVBuffer(image.bytes(), ASN_SECURE);
    return 0;
}

int zov::pfx::Compact::encode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image, ZOVASNOID::Type encAlg,
                              long encIter, ZOVASNOID::Type macAlg, long macIter) {
    return ZOVASNPFX::Internals::Writing::encode(pfx, password, image, encAlg, encIter, nullptr, macAlg, macIter,
                                                 nullptr);
}

int ZOVASNPFX::Internals::Writing::encode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image,
                                          ZOVASNOID::Type encAlg, long encIter, const ZOVBuffer* encSalt,
                                          ZOVASNOID::Type macAlg, long macIter, const ZOVBuffer* macSalt) {
    Internals& self = *pfx.internals_;
    const Skipped& skipped = self.skipped_;
    const bool hasPlain = pfx.encryptedPrivateKeys.size() + pfx.crls.size() > 0 || !skipped.plainBags.empty();
    const bool hasEncrypted = pfx.certificates.size() + pfx.privateKeys.size() + self.bags_.size() > 0;
    if (!hasPlain && !hasEncrypted && skipped.encryptedBags.empty() && skipped.contents.empty()) return 0;
    checkMacIterations(macIter);

    // The AuthenticatedSafe is built in the buffer of the whole file, after room for the headers, so that a large one
    // is not copied to get them. Keys in the clear may be among the bags that were skipped.
    ZOVASNBuffer contents(ASN_SECURE);
    contents.appendUninitialized(kFileRoom);
    if (hasPlain) {
        writeContent(contents, ZOVASNOID::VALUE_PKCS7DataID,
                     [&](ZOVASNContentInfo& info) { pfx.encodeP12Data(&info); });
    }
    // Bags that the content of the certificates cannot protect as well keep one of their own. It comes first, as the
    // last one decides what decode() reports, and it has its own salt, as RC4 must not use a key twice.
    for (const EncryptedBags& group : skipped.encryptedBags) {
        if (hasEncrypted && group.goIn({encAlg, encIter})) continue;
        writeContent(contents, ZOVASNOID::VALUE_PKCS7EncryptedDataID, [&](ZOVASNContentInfo& info) {
            encryptBags(password, group.bags.get(), group.protection, saltOrRandom(nullptr).get(), info);
        });
    }
    std::vector<Piece> plan;
    std::vector<Written> written;
    if (hasEncrypted && self.compact_) {
        plan = planContents(pfx, password, {encAlg, encIter});
        written = writeContents(pfx, plan, password, {encAlg, encIter}, encSalt, contents);
    } else if (hasEncrypted) {
        writeContent(contents, ZOVASNOID::VALUE_PKCS7EncryptedDataID, [&](ZOVASNContentInfo& info) {
            pfx.encodeP12EncryptedData(password, &info, encAlg, encIter, saltOrRandom(encSalt).get());
        });
    }
    contents.append(skipped.contents.bytes());
    ZOV_CHECK_ASN(pfx.macData.macSalt.set_value(saltOrRandom(macSalt).bytes()));
    // The MAC goes after it without growing the buffer, which would copy it all.
    contents.reserve(pfx.macData.macSalt.bytes().size() + kMacRoom);

    // They point into the content that is about to be replaced.
    self.segments_.clear();
    ZOV_CHECK_ASN(pfx.version.set_value(kVersion));
    ZOV_CHECK_ASN(pfx.authSafe.contentType.set_value(ZOVASNOID::VALUE_PKCS7DataID));
    const zov::Bytes authenticatedSafe = sequenceAround(contents, kFileRoom);
    ZOV_CHECK_ASN(pfx.macData.iterations.set_value(macIter));
    if (!ZOVASNOID::type2oid(pfx.macData.mac.digestAlgorithm.algorithm, macAlg))
        ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    ZOVBuffer mac;
    pfx.calculateMAC(mac, password, macAlg, ZOVASNCBuffer(authenticatedSafe, ASN_SECURE));
    ZOV_CHECK_ASN(pfx.macData.mac.digest.set_value(mac.bytes()));

    const std::size_t before = authenticatedSafe.data() - contents.data;
    Image made = fileAround(pfx, contents, authenticatedSafe);
    // The content refers to the AuthenticatedSafe in the file rather than holding a second copy of it, which for a
    // large store would be a second buffer as large as the file to fill. The file that it referred to goes after it.
    const ZOVBuffer previous = std::exchange(self.image_, std::move(made.file));
    ZOVASNContent& content = pfx.authSafe.content.value;
    zov::LeafLender::lend(content.data, self.image_.bytes().subspan(made.offset, authenticatedSafe.size()));
    ZOV_CHECK_ASN(content.select(ZOVASNContent::DATA));
    image = self.image_;
    if (self.compact_) placeSegments(pfx, plan, written, before, {encAlg, encIter}, password);
    return 0;
}

std::vector<ZOVASNPFX::Internals::Writing::Piece> ZOVASNPFX::Internals::Writing::planContents(
    const ZOVASNPFX& pfx, const ZOVBuffer& password, const Protection& protection) {
    const Internals& self = *pfx.internals_;
    const Segments& segments = self.segments_;
    const CertificateBags& bags = self.bags_;
    const Skipped& skipped = self.skipped_;
    const bool samePassword = segments.areEncryptedUnder(password);
    const std::size_t whole = pfx.authSafe.content.value.data.bytes().size();
    // A segment is written again if its bags are all there, one after the other, which is how they were read.
    const auto reusableFrom = [&](std::size_t first) -> std::size_t {
        const Segment* const segment = segments.of(*bags[first]);
        if (!samePassword || !segment || segment->protection != protection || segment->count > bags.size() - first ||
            segment->offset + segment->length > whole) {
            return 0;
        }
        for (std::size_t i = first; i < first + segment->count; ++i) {
            if (segments.of(*bags[i]) != segment) return 0;
        }
        return segment->count;
    };

    std::vector<Piece> plan;
    for (std::size_t i = 0; i < bags.size(); i = plan.back().end) {
        const std::size_t reusable = reusableFrom(i);
        if (reusable > 0) {
            plan.push_back({i, i + reusable, true, false, false});
        } else if (!plan.empty() && !plan.back().reused) {
            ++plan.back().end;
        } else {
            plan.push_back({i, i + 1, false, false, false});
        }
    }
    // Certificates that come one at a time would each have a content of their own, and so a key to derive when the
    // file is read. A content that is at most twice as large as the new one after it is encrypted again with it, which
    // keeps their number logarithmic in that of the certificates.
    while (plan.size() >= 2 && !plan.back().reused) {
        Piece& before = plan[plan.size() - 2];
        if (!before.reused || before.end - before.begin > 2 * (plan.back().end - plan.back().begin)) break;
        before = {before.begin, plan.back().end, false, false, false};
        plan.pop_back();
    }

    // Certificates of the other list, if any were added, go along with the keys, in the last content that is written
    // anew: a given salt goes where it went when all was in one content.
    const bool hasExtras = pfx.privateKeys.size() + pfx.certificates.size() > 0 ||
                           std::any_of(skipped.encryptedBags.begin(), skipped.encryptedBags.end(),
                                       [&](const EncryptedBags& group) { return group.goIn(protection); });
    auto lastFresh = std::find_if(plan.rbegin(), plan.rend(), [](const Piece& piece) { return !piece.reused; });
    if (lastFresh == plan.rend() && hasExtras) {
        plan.push_back({bags.size(), bags.size(), false, true, false});
        lastFresh = plan.rbegin();
    }
    if (lastFresh != plan.rend()) {
        lastFresh->extras = hasExtras;
        lastFresh->salted = true;
    }
    return plan;
}

std::vector<ZOVASNPFX::Internals::Writing::Written> ZOVASNPFX::Internals::Writing::writeContents(
    const ZOVASNPFX& pfx, const std::vector<Piece>& plan, const ZOVBuffer& password, const Protection& protection,
    const ZOVBuffer* salt, ZOVASNBuffer& contents) {
    const Internals& self = *pfx.internals_;
    const Segments& segments = self.segments_;
    const CertificateBags& bags = self.bags_;
    const zov::Bytes whole = pfx.authSafe.content.value.data.bytes();
    // One reservation, as doubling a large secure buffer would copy it and wipe the old one.
    std::size_t room = self.skipped_.contents.size() + (1UL << 16);
    for (const Piece& piece : plan) {
        if (piece.reused) room += segments.of(*bags[piece.begin])->length;
        for (std::size_t i = piece.reused ? piece.end : piece.begin; i < piece.end; ++i) {
            room += 2 * bags[i]->encoding().size() + 1024;
        }
    }
    contents.reserve(room);

    std::vector<Written> written;
    written.reserve(plan.size());
    for (const Piece& piece : plan) {
        const std::size_t offset = contents.data_len;
        if (piece.reused) {
            const Segment& segment = *segments.of(*bags[piece.begin]);
            contents.append(whole.subspan(segment.offset, segment.length));
        } else {
            ZOVASNBuffer pieceBags(ASN_SECURE);
            writeBags(pfx, bagsOf(self, piece), piece.extras, protection, pieceBags);
            // RC4 must not use a key twice.
            writeContent(contents, ZOVASNOID::VALUE_PKCS7EncryptedDataID, [&](ZOVASNContentInfo& info) {
                encryptBags(password, pieceBags, protection, saltOrRandom(piece.salted ? salt : nullptr).get(), info);
            });
        }
        written.push_back({offset, contents.data_len - offset});
    }
    return written;
}

void ZOVASNPFX::Internals::Writing::placeSegments(ZOVASNPFX& pfx, const std::vector<Piece>& plan,
                                                  const std::vector<Written>& written, std::size_t before,
                                                  const Protection& protection, const ZOVBuffer& password) {
    Internals& self = *pfx.internals_;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Piece& piece = plan[i];
        // Keys in the clear and skipped bags are written anew each time, and so is the content that has them.
        if (piece.extras || piece.end == piece.begin) continue;
        self.segments_.add({protection, written[i].offset - before, written[i].length, piece.end - piece.begin},
                           bagsOf(self, piece));
    }
    self.segments_.encryptedUnder(password);
}

zov::pfx::Segments::Segments() { clear(); }

void zov::pfx::Segments::clear() {
    static std::atomic<unsigned long> epochs{0};
    list_.clear();
    passwordTag_ = {};
    epoch_ = ++epochs;
}

void zov::pfx::Segments::encryptedUnder(const ZOVBuffer& password) { passwordTag_ = passwordTagOf(password); }

bool zov::pfx::Segments::areEncryptedUnder(const ZOVBuffer& password) const {
    const ZOVBuffer tag = passwordTagOf(password);
    return !tag.empty() && equalInConstantTime(tag.bytes(), passwordTag_.bytes());
}

void zov::pfx::Segments::add(const Segment& segment, std::span<const std::unique_ptr<CertificateBag>> bags) {
    list_.push_back(segment);
    for (const auto& bag : bags) {
        bag->segment_ = list_.size() - 1;
        bag->epoch_ = epoch_;
    }
}
