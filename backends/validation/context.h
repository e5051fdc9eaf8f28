// Everything that one validation has fetched, verified and spent. Nothing outlasts it but the recent certificates,
// which its validator keeps for the validations after it (recentcertificates.h).
#pragma once

#include "crl.h"
#include "internal/store/heldcertificates.h"
#include "recentcertificates.h"

#include <zov/runtime/zovbuffer.h>
#include <zov/validation/zovvalidator.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

class ZOVException;

namespace zov::pkix {

using Certificates = std::vector<const Certificate*>;

/// The ZOVVAL_ERR code for a failure of a source, the provider or the ASN.1 engine.
int codeFor(const ZOVException& failure);

/// Each source is asked each question once, and each signature is checked once. A source that fails counts as empty.
class Context {
public:
    /// `offered` may be null. `recent` are the validator's own.
    Context(const ZOVValidator& validator, RecentCertificates& recent, const ZOVASNCertificateContainer* offered,
            Budget& budget);

    const ZOVValidator& validator() const { return validator_; }
    ZOVVALMethod::OBJECT& settings() const { return *validator_.getValMethod(); }
    Budget& budget() const { return budget_; }
    Instant now() const { return now_; }

    /// The one Certificate with the bytes as signed of `decoded` (zov::exactEncoding): of `decoded` itself, or of the
    /// recent certificate with those bytes. `decoded` must outlive the context.
    const Certificate& adopt(const ZOVASNx509Certificate& decoded);
    /// The same for a certificate that a source holds, which is a recent certificate; null if it decodes to nothing.
    const Certificate* adopt(const zov::HeldCertificate& held);

    /// The self-signed certificates with this subject in the trust-point sources. A store used as such a source also
    /// returns certificates that nobody has marked as trusted, but never a self-signed one.
    Certificates trustPoints(const zov::AskedName& subject);
    /// Those with this subject, whatever else the sources return. They are not trusted.
    const Certificates& authorities(const zov::AskedName& subject);
    const Certificates& users(const zov::AskedName& subject);

    enum class Lists { kCrls, kArls };
    using Fetched = std::vector<const ZOVASNCertificateList*>;
    /// Whatever the CRL sources give for a directory name or a URI: unverified, and perhaps unrelated.
    /// Lists with the same encoding have the same address.
    const Fetched& fetch(const GeneralName& place, Lists kind);
    /// The one Crl for a list that was fetched. Refuses as its constructor does.
    const Crl& adopt(const ZOVASNCertificateList& decoded);

    /// The last certificate of the path or, if its key inherits parameters, a copy that has them
    /// (RFC 5280, 6.1.4 (d) to (f)).
    const Certificate& workingKey(PathView path);
    bool isSignedBy(const Certificate& certificate, const Certificate& key);
    bool isSignedBy(const Crl& crl, const Certificate& key);
    /// True once isSignedBy has said no. It checks nothing.
    bool isKnownNotSignedBy(const Certificate& certificate, const Certificate& key) const;

    /// Keeps a reason why something was passed over, for the event log should the validation fail.
    void note(const Refusal& refusal);
    const std::vector<Refusal>& notes() const { return notes_; }
    /// The code for the first source that failed, or 0.
    int sourceFailure() const { return sourceFailure_; }

    /// What is known of revocation.
    struct Statuses {
        /// By trust point, issuer and certificate.
        std::map<std::tuple<const Certificate*, const Certificate*, const Certificate*>, int> found;
        /// These stay revoked on every other path.
        std::set<const Certificate*> revoked;
        /// Those whose status is being sought: each waits for the path of a CRL's signer.
        Certificates pending;
    } statuses;

private:
    enum class Role { kInTrustSource, kAuthority, kUser };

    /// The Certificate of a recent certificate, known from now on by `asSigned` and kept alive with the context.
    const Certificate& adoptRecent(const ZOVBuffer& asSigned, std::shared_ptr<const RecentCertificate> recent);
    const Certificates& certificates(const zov::AskedName& subject, Role role);
    Certificates adoptMatching(const ZOVASNCertificateContainer& container, const ZOVASNx500Name& subject);
    Certificates adoptMatching(const std::vector<zov::HeldCertificate>& found, const ZOVASNx500Name& subject);
    bool isSignedByItself(const Certificate& certificate);
    /// Has `ask` put each question to a source; a source that throws counts as empty.
    template <class Ask>
    void askEach(const ZOVPrioritySet<ZOVDataSource*>& sources, Ask ask);
    /// Keeps a public answer for as long as `use` says that it has kept a pointer into it.
    template <class Container, class Use>
    void keep(Container* answer, Use use);
    template <class Verify>
    bool verifyOnce(const void* signedObject, const Certificate& key, Verify verify);

    const ZOVValidator& validator_;
    RecentCertificates& recent_;
    const ZOVASNCertificateContainer* offered_;
    Budget& budget_;
    const Instant now_ = currentInstant();

    // The decoded objects, to which everything below points.
    std::vector<std::unique_ptr<ZOVASNObjectContainer>> answers_;
    // The recent certificates in use, which the validator's may drop meanwhile to make room.
    std::vector<std::shared_ptr<const RecentCertificate>> inUse_;
    std::map<std::pair<const Certificate*, const Certificate*>, ZOVASNx509Certificate> completed_;

    std::list<Certificate> adopted_;                                    // Of the objects above but the recent ones.
    std::map<ZOVBuffer, const Certificate*, BufferLess> certificates_;  // By bytes as signed, into adopted_ and inUse_.
    // By all but their entries, which are compared in full.
    std::map<std::string, std::vector<std::pair<CrlBytes, const ZOVASNCertificateList*>>> lists_;
    std::map<const ZOVASNCertificateList*, Crl> crls_;
    std::map<std::pair<Role, std::string>, Certificates> bySubject_;
    std::map<std::tuple<Lists, GeneralName::Form, std::string>, Fetched> byPlace_;
    std::set<const Certificate*> handPicked_;  // From a memory source among the trust points.
    std::map<std::pair<const void*, const Certificate*>, bool> signatures_;

    std::vector<Refusal> notes_;
    int sourceFailure_ = 0;
};

}  // namespace zov::pkix
