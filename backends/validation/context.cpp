// Asking the sources and the provider on behalf of one validation.
#include "context.h"

#include "internal/x509/exactencoding.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/revocation/zovmemdatasrc.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>

namespace zov::pkix {
namespace {

// Answers a validation's questions about certificates, CRLs and signatures, and remembers each
// answer. A question is first looked up by subject or place; on a miss, askEach puts it to the
// sources and keep holds on to the decoded answers that are still pointed into. adopt then gives
// each certificate or list one object, whose address is its identity in the maps of duplicates,
// hand-picked roots and signature verdicts. The Budget is charged as the work goes on, and a
// remembered verdict or answer is not charged again as a signature or a look-up.
constexpr char kSource[] = "zov8valid";
constexpr std::size_t kMaxNotes = 16;

// A name's DER, by which the lists fetched for a place are kept.
std::string keyFor(const ZOVASNx500Name& name) {
    // The DER may lie in this local buffer, so the octets are copied into the string before the
    // buffer goes.
    ZOVBuffer encoded;
    return std::string(asText(zov::derAsReadOrEncoded(name, encoded)));
}

}  // namespace

int codeFor(const ZOVException& failure) {
    static constexpr std::pair<const char*, int> kCodes[] = {{"ZOVASNException", ZOVVAL_ERR_ASN_ERROR},
                                                             {"ZOVKRYException", ZOVVAL_ERR_KRY_ERROR},
                                                             {"ZOVDBException", ZOVVAL_ERR_DB_ERROR},
                                                             {"ZOVDIRException", ZOVVAL_ERR_DIR_ERROR}};
    // The first kind in the table that matches decides, so its order matters if a failure is of
    // more than one listed kind.
    for (const auto& [kind, code] : kCodes) {
        if (failure.isKindOf(kind)) return code;
    }
    return ZOVVAL_ERR_UNKNOWN_ERROR;
}

// Only references and a pointer are stored, so the validator, the recent certificates, the budget
// and the offered container must all outlive the context.
Context::Context(const ZOVValidator& validator, RecentCertificates& recent, const ZOVASNCertificateContainer* offered,
                 Budget& budget)
    : validator_(validator), recent_(recent), offered_(offered), budget_(budget) {}

// A certificate is known by its bytes as its issuer signed them, which a decoding of those bytes shares with it: the
// signed part as it was read, if it was read and nothing has changed since, else its DER encoding. Copies in other
// bytes of the same DER stay apart, as only those signed bytes may verify; where a trust point is matched, they are
// compared by their DER (Certificate::isCopyOf).
const Certificate& Context::adopt(const ZOVASNx509Certificate& decoded) {
    ZOVBuffer asSigned = zov::exactEncoding(decoded);
    if (const auto known = certificates_.find(asSigned); known != certificates_.end()) return *known->second;
    if (std::shared_ptr<const RecentCertificate> recent = recent_.given(asSigned.bytes())) {
        return adoptRecent(asSigned, std::move(recent));
    }
    // A list never moves its elements, so the address stored in certificates_ stays good as more
    // certificates are adopted.
    const Certificate& adopted = adopted_.emplace_back(decoded);
    certificates_.emplace(std::move(asSigned), &adopted);
    return adopted;
}

const Certificate* Context::adopt(const zov::HeldCertificate& held) {
    // Bytes that decode to nothing are not remembered here, so a later call with them asks recent_
    // again.
    if (const auto known = certificates_.find(held.asSigned); known != certificates_.end()) return known->second;
    std::shared_ptr<const RecentCertificate> recent = recent_.held(held.asSigned.bytes());
    return recent ? &adoptRecent(held.asSigned, std::move(recent)) : nullptr;
}

const Certificate& Context::adoptRecent(const ZOVBuffer& asSigned, std::shared_ptr<const RecentCertificate> recent) {
    // The reference is taken before the pointer is moved from. It stays good because inUse_ then
    // shares ownership of the object that contains the certificate.
    const Certificate& adopted = recent->certificate;
    inUse_.push_back(std::move(recent));
    certificates_.emplace(asSigned, &adopted);
    return adopted;
}

const Crl& Context::adopt(const ZOVASNCertificateList& decoded) {
    // The key is the address, which is enough because fetch gives equal lists one address. If the
    // Crl constructor throws, nothing is inserted, and the next call for that list throws anew.
    return crls_.try_emplace(&decoded, decoded).first->second;
}

// Sources

template <class Ask>
void Context::askEach(const ZOVPrioritySet<ZOVDataSource*>& sources, Ask ask) {
    // One look-up is charged for the question, however many sources it goes to.
    budget_.lookups.spend();
    for (ZOVDataSource* source : sources) {
        if (!source) continue;
        // Only a ZOVException is absorbed, and the loop goes on to the next source; anything else
        // thrown ends the whole question. What `ask` had stored before the failure stays in the
        // result.
        try {
            ask(*source);
        } catch (const ZOVException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            note({codeFor(failure), "a source failed"});
            if (sourceFailure_ == 0) sourceFailure_ = codeFor(failure);
        }
    }
}

template <class Container, class Use>
void Context::keep(Container* answer, Use use) {
    std::unique_ptr<Container> owned(answer);
    if (!owned || owned->size() == 0) return;
    const Container& container = *owned;
    // Ownership passes to answers_ before `use` runs. If `use` throws halfway, the answer
    // therefore stays, and pointers already taken into it remain good. The pop_back below removes
    // the right element only as long as `use` adds nothing to answers_ itself.
    answers_.push_back(std::move(owned));
    if (!use(container)) answers_.pop_back();
}

Certificates Context::adoptMatching(const ZOVASNCertificateContainer& container, const ZOVASNx500Name& subject) {
    Certificates matching;
    for (unsigned long i = 0; i < container.size(); ++i) {
        const ZOVASNx509Certificate& decoded = *container[i];
        if (!decoded.is_present() || !sameName(decoded.tbsCertificate.subject, subject)) continue;
        // Charged after the name has matched, so that unrelated certificates in a large answer
        // cost no candidates.
        budget_.candidates.spend();
        matching.push_back(&adopt(decoded));
    }
    return matching;
}

Certificates Context::adoptMatching(const std::vector<zov::HeldCertificate>& found, const ZOVASNx500Name& subject) {
    Certificates matching;
    for (const zov::HeldCertificate& each : found) {
        const Certificate* held = adopt(each);
        // The name is compared only where the source has not set `named`. The certificate has to
        // be adopted first, since its subject is read from the decoded form.
        if (!held || (!each.named && !sameName(held->subject(), subject))) continue;
        budget_.candidates.spend();
        matching.push_back(held);
    }
    return matching;
}

const Certificates& Context::certificates(const zov::AskedName& subject, Role role) {
    // The role is part of the key, as one subject has different answers as a trust source, an
    // authority or a user. `found` stays good through the nested call below, because inserting
    // into a map moves no other entry.
    const auto [entry, isNew] = bySubject_.try_emplace({role, std::string(asText(subject.der))});
    Certificates& found = entry->second;
    if (!isNew) return found;

    // Comparing addresses is enough to drop duplicates, since adopt gives the same signed bytes
    // the same object. The first occurrence keeps its place: offered certificates come first, then
    // those of the trust-point sources, then those of the certificate sources.
    std::set<const Certificate*> seen;
    const auto add = [&](const Certificates& more) {
        for (const Certificate* certificate : more) {
            if (seen.insert(certificate).second) found.push_back(certificate);
        }
    };
    if (role == Role::kAuthority) {
        // Charged before any comparison is made: 200 offered certificates and a subject of 100
        // octets cost 20,000.
        if (offered_) {
            // A peer chooses both the number of certificates and the length of their names.
            budget_.comparedBytes.spend(offered_->size() * entry->first.second.size());
            add(adoptMatching(*offered_, subject.name));
        }
        add(certificates(subject, Role::kInTrustSource));
    }
    const bool users = role == Role::kUser;
    askEach(
        role == Role::kInTrustSource ? *settings().getTrustPointList() : *settings().getCertDSList(),
        [&](ZOVDataSource& source) {
            const auto take = [&](const Certificates& matching) {
                add(matching);
                // Only a memory source asked in the trust-source role marks its certificates;
                // trustPoints reads the marks to decide whether a signature check may be left out.
                if (role == Role::kInTrustSource && dynamic_cast<const ZOVMemoryDataSource*>(&source)) {
                    handPicked_.insert(matching.begin(), matching.end());
                }
                return !matching.empty();
            };
            // A source that holds DER hands it over, and each certificate is decoded once in this validation.
            if (const auto held = zov::heldCertificates(source, subject, users)) {
                take(adoptMatching(*held, subject.name));
                return;
            }
            // The answer is kept only if something in it matched, as adopted certificates may
            // refer to its decoded objects.
            keep(users ? source.getUserCertificates(subject.name) : source.getCACertificates(subject.name),
                 [&](const ZOVASNCertificateContainer& answer) { return take(adoptMatching(answer, subject.name)); });
        });
    return found;
}

Certificates Context::trustPoints(const zov::AskedName& subject) {
    Certificates anchors;
    for (const Certificate* held : certificates(subject, Role::kInTrustSource)) {
        budget_.candidates.spend();
        if (!held->isSelfIssued()) continue;
        // A root's signature on itself adds nothing to the caller's own word for it.
        const bool takenOnTrust = handPicked_.contains(held) && held->seemsIssuedBy(*held);
        // The order saves work: a hand-picked root that seems issued by itself never reaches the
        // signature check or its charge.
        if (takenOnTrust || isSignedByItself(*held)) anchors.push_back(held);
    }
    return anchors;
}

const Certificates& Context::authorities(const zov::AskedName& subject) {
    return certificates(subject, Role::kAuthority);
}

const Certificates& Context::users(const zov::AskedName& subject) { return certificates(subject, Role::kUser); }

const Context::Fetched& Context::fetch(const GeneralName& place, Lists kind) {
    const auto [entry, isNew] =
        byPlace_.try_emplace({kind, place.form, place.directory ? keyFor(*place.directory) : place.octets});
    Fetched& found = entry->second;
    if (!isNew) return found;

    // This comes on top of the look-up that askEach charges.
    if (!place.directory) budget_.urls.spend();
    askEach(*settings().getCrlDSList(), [&](ZOVDataSource& source) {
        ZOVASNCRLContainer* const lists = !place.directory       ? source.getViaURI(place.octets)
                                          : kind == Lists::kArls ? source.getARLs(*place.directory)
                                                                 : source.getCRLs(*place.directory);
        keep(lists, [&](const ZOVASNCRLContainer& answer) {
            // A memory source answers every unknown name and every URI with a copy of all that it has.
            bool kept = false;
            for (unsigned long i = 0; i < answer.size(); ++i) {
                if (!answer[i]->is_present()) continue;
                CrlBytes bytes = bytesOf(*answer[i]);
                // Lists are grouped by everything but their entries, then compared in full. Say a
                // memory source answers two URIs with copies of the same three lists: the first
                // answer stores and charges three and is kept; the second finds all three known,
                // charges nothing and is dropped, while its result points to the lists of the
                // first.
                auto& same = lists_[bytes.rest];
                auto known =
                    std::find_if(same.begin(), same.end(), [&](const auto& each) { return each.first == bytes; });
                if (known == same.end()) {
                    budget_.crls.spend();
                    // The stored bytes view the entries inside this answer, which is why the
                    // answer must now be kept.
                    known = same.emplace(same.end(), std::move(bytes), answer[i]);
                    kept = true;
                }
                found.push_back(known->second);
            }
            return kept;
        });
    });
    return found;
}

// Signatures

const Certificate& Context::workingKey(PathView path) {
    // The path must not be empty, and each certificate's issuer stands just before it. The
    // recursion runs back to the first certificate, or to one that inherits nothing. In a path A,
    // B, C where B and C both inherit, B is completed from A, and C from the completed B.
    const Certificate& holder = *path.back();
    if (path.size() == 1 || !holder.inheritsKeyParameters()) return holder;

    const Certificate& issuer = workingKey(path.first(path.size() - 1));
    const ZOVASNAlgorithmID& inherited = issuer.tbs().subjectPublicKeyInfo.algorithm;
    const ZOVASNAlgorithmID& own = holder.tbs().subjectPublicKeyInfo.algorithm;
    // Parameters can be taken over only within the same key algorithm; otherwise the certificate
    // is returned as it is.
    if (ZOVASNObjectID::compare(own.algorithm, inherited.algorithm) != 0) return holder;

    // The issuer is part of the key, since the same certificate under another issuer may inherit
    // other parameters.
    const auto [entry, isNew] = completed_.try_emplace({&holder, &issuer});
    ZOVASNx509Certificate& copy = entry->second;
    if (isNew) {
        ZOVASNUtility::asncpy(copy, holder.decoded());
        ZOVASNUtility::asncpy(copy.tbsCertificate.subjectPublicKeyInfo.algorithm, inherited);
    }
    return adopt(copy);
}

template <class Verify>
bool Context::verifyOnce(const void* signedObject, const Certificate& key, Verify verify) {
    // The budget is charged only on a miss. If `verify` throws, no verdict is stored, and the next
    // call charges and checks again.
    if (const auto known = signatures_.find({signedObject, &key}); known != signatures_.end()) return known->second;
    budget_.signatures.spend();
    const bool verified = verify(settings().getKryAlgFactory());
    signatures_.emplace(std::pair(signedObject, &key), verified);
    return verified;
}

bool Context::isSignedBy(const Certificate& certificate, const Certificate& key) {
    return verifyOnce(&certificate, key, [&](const ZOVKRYAlgorithmFactory* factory) {
        return ZOVKRYUtility::isSignedBy(certificate.decoded(), key.decoded(), factory);
    });
}

// A store holds an untrusted certificate back only if the default factory finds it self-signed. One that only the
// settings' factory can verify slips through there, and must not become a trust point here.
bool Context::isSignedByItself(const Certificate& certificate) {
    // The null object gives this check a verdict of its own. It can demand more than
    // isSignedBy(certificate, certificate), so the two must not answer for each other.
    return verifyOnce(nullptr, certificate, [&](const ZOVKRYAlgorithmFactory* factory) {
        const ZOVASNx509Certificate& decoded = certificate.decoded();
        return ZOVKRYUtility::isSignedBy(decoded, decoded, factory) &&
               (factory == ZOVKRYUtility::getDefaultAlgorithmFactory() ||
                ZOVKRYUtility::isSignedBy(decoded, decoded, nullptr));
    });
}

bool Context::isSignedBy(const Crl& crl, const Certificate& key) {
    // Two memories are asked before any checking: signatures_, by address, and then the one behind
    // Crl::isSignedBy. The lambda runs only if neither knows. Its nullopt becomes false, which
    // holds for this validation but is not remembered by the CRL's shared facts.
    return verifyOnce(&crl, key, [&](const ZOVKRYAlgorithmFactory* factory) {
        return crl.isSignedBy(key, factory, [&]() -> std::optional<bool> {
            try {
                const ZOVBuffer tbs = ZOVASNUtility::getDEREncoding(crl.decoded.tbsCertList);
                // The look-ups and the memory of validations read the entries as they stand, which must be those
                // that the signature covers. No verdict is kept for entries that it does not.
                if (!crl.holdsEntries(tbs.bytes())) return std::nullopt;
                return ZOVKRYUtility::verifyData(key.tbs().subjectPublicKeyInfo, crl.decoded.signatureAlgorithm,
                                                 tbs.get(), crl.decoded.signatureValue, factory);
            } catch (const ZOVException& failure) {
                ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
                return std::nullopt;
            }
        });
    });
}

bool Context::isKnownNotSignedBy(const Certificate& certificate, const Certificate& key) const {
    const auto known = signatures_.find({&certificate, &key});
    // A refusal by a key that lacks its parameters proves nothing, as the copy that workingKey
    // completes may still verify the signature.
    return known != signatures_.end() && !known->second && !key.inheritsKeyParameters();
}

void Context::note(const Refusal& refusal) {
    const auto same = [&](const Refusal& other) {
        return other.reason == refusal.reason && other.certificate == refusal.certificate;
    };
    // The text is not compared, so two sources that fail with the same code leave one note. Once
    // the limit is reached, later notes are dropped and the earliest stay.
    if (notes_.size() < kMaxNotes && std::none_of(notes_.begin(), notes_.end(), same)) notes_.push_back(refusal);
}

}  // namespace zov::pkix
