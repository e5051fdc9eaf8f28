// What the schema classes of this and later folders share in their dumps, masks and decoding.
#pragma once

#include <zov/runtime/zovapi.h>

#include <iosfwd>

class ZOVASNAlgorithmID;
class ZOVASNInteger;
class ZOVASNNamedBits;
class ZOVASNObject;
class ZOVASNOctetString;
class ZOVASNRSAPrivateKey;
class ZOVASNRSAPublicKey;
class ZOVASNSubjectPublicKeyInfo;
class ZOVASNTBSCertificate;
class ZOVASNTBSCertList;
class ZOVASNBuffer;
class ZOVASNCBuffer;

/// The octets that a read took from `unread`, the view that it was given, where it left the view `in` at a later point
/// of them. None where a hook handed the read another view, whose octets stand for nothing that `unread` holds.
zov::Bytes consumedFrom(zov::Bytes unread, const ZOVASNCBuffer& in) noexcept;

/// The bytes that the signed part of a CRL was last read from, BER included, while they are its encoding; else
/// nothing. They are put together from what surrounded the entries and the entries as they stand, so octets of the
/// entries that were changed in place are what they give; a new value of any component leaves none.
ZOVASNBuffer savedEncodingOf(const ZOVASNTBSCertList& tbs);

/// Whether savedEncoding holds the octets that the signed part was last read from, and neither they nor any component
/// have changed since: the part as it stands is then their decoding, so that a signature over them vouches for it.
bool signedPartAsRead(const ZOVASNTBSCertificate& tbs) noexcept;

/// For the key's read within the signed part's: the octets that it has just read. The part keeps their place.
void noteKeyRead(ZOVASNTBSCertificate& tbs, zov::Bytes octets) noexcept;

/// The octets within savedEncoding that the part's last read read its key from, or none where it did not read it from
/// there. They are the key as read only while signedPartAsRead holds.
zov::Bytes savedKeyOf(const ZOVASNTBSCertificate& tbs) noexcept;

/// The octets that writing the signed part alone gives where they are its savedEncoding, which they lie in: the part
/// is as read, it was read from its DER, its encoding is not cached and nothing of it is secure. Else none, and it is
/// put together by ZOVASNSequence::write. ZOVASNTBSCertificate::write appends these.
zov::Bytes savedDerOf(const ZOVASNTBSCertificate& tbs);

namespace zov {

/// "0x" and lower-case digits, which leaves the stream in decimal; the generic dump for more than four octets; "?"
/// for an INTEGER without a value.
std::ostream& printIntegerHex(std::ostream& out, const ZOVASNInteger& number);

/// The generic dump without " value: " and the bytes, for objects that hold a clear private key.
std::ostream& dumpWithoutValue(std::ostream& out, const ZOVASNObject& object);

/// Whether the algorithm is RSA or RSASSA-PSS, whose keys have the same form.
bool namesRSAKey(const ZOVASNAlgorithmID& id);

/// Decode the PKCS #1 key of a public key info, or of the algorithm and octets of a PKCS #8 key. They throw
/// ZOVASNException: with -1, before `key` is touched, unless the algorithm is RSA or RSASSA-PSS, else with the
/// engine's status.
void decodeRSAPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNRSAPublicKey& key);
void decodeRSAPrivateKey(const ZOVASNAlgorithmID& algorithm, const ZOVASNOctetString& octets, ZOVASNRSAPrivateKey& key);

/// Between the first `width` named bits and a mask whose bit i is named bit i. Both ignore higher bits.
/// Setting replaces the whole value; getting an absent one gives ASN_VALUE_NOT_SET and the mask 0.
int setBitMask(ZOVASNNamedBits& bits, unsigned int width, long mask);
int getBitMask(const ZOVASNNamedBits& bits, unsigned int width, long& mask);

}  // namespace zov
