// The road by which path validation takes the certificates that a source holds as DER, without the fresh decoded
// copies of the public answers. The library and the back ends share this header; it is not installed.
//
// A public answer must stay a new container of new objects, as ZOVDataSource promises, and the engine would decode
// nothing but the octets of such objects again to know them. This function hands it the DER instead. It is a function
// of the library rather than an interface of the sources, because a public source cannot gain a base or a virtual
// operation, and because a source that the caller has derived from may answer differently: only sources whose whole
// behaviour the library knows take this road.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <cstddef>
#include <optional>
#include <vector>

class ZOVASNx500Name;
class ZOVDataSource;

namespace zov {

/// A certificate as a source holds it. The buffers share the source's own unchanging bytes, which any number of
/// threads may read.
struct HeldCertificate {
    /// What the public answer decodes: the bytes as the issuer signed them, by which the engine knows a certificate
    /// however it came (zov::exactEncoding).
    ZOVBuffer asSigned;
    /// Whether the source chose it for having the subject asked for, by the same test as the engine's: the same DER,
    /// or names that ZOVASNx500Name::compare finds equal. The engine then need not compare the names again.
    bool named = false;
};

/// A name to look up, with what a look-up derives from it, so that an asker who asks several sources for one name, or
/// one source several times, derives it once. Both must be of `name` as it stands: its DER as zov::derAsReadOrEncoded
/// gives it, which the octets lie in and which must outlive the look-up, and its ZOVASNx500Name::matching_hash as
/// TeletexString is read now, or none.
struct AskedName {
    const ZOVASNx500Name& name;
    Bytes der;
    std::optional<std::size_t> hash;
};

/// `name` as the sources are asked for it, where nothing of it is derived yet: its DER lies in the octets that it was
/// read from or in `encoded`. Throws ZOVASNException where the name cannot be encoded.
ZOV_API AskedName askedFor(const ZOVASNx500Name& name, ZOVBuffer& encoded);

/// The certificates that getUserCertificates(subject) or getCACertificates(subject) would give, in the same order and
/// with the same trace records; nothing if this source has no such road, and then the public answer serves. Throws as
/// the public answer does.
ZOV_API std::optional<std::vector<HeldCertificate>> heldCertificates(ZOVDataSource& source, const AskedName& subject,
                                                                     bool users);
/// The same for a name of which nothing is derived yet.
ZOV_API std::optional<std::vector<HeldCertificate>> heldCertificates(ZOVDataSource& source,
                                                                     const ZOVASNx500Name& subject, bool users);

}  // namespace zov
