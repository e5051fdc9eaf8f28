// Asking the sources and the provider on behalf of one validation.
#include "context.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/store/zovdatasource.h>

#include <algorithm>

namespace zov::pkix {
namespace {

constexpr char kSource[] = "zov8valid";
constexpr std::size_t kMaxNotes = 16;

std::string keyFor(const ZOVASNx500Name& name) { return std::string(asText(ZOVASNUtility::getDEREncoding(name).bytes())); }

}  // namespace

int codeFor(const ZOVException& failure) {
    static constexpr std::pair<const char*, int> kCodes[] = {{"ZOVASNException", ZOVVAL_ERR_ASN_ERROR},
                                                             {"ZOVKRYException", ZOVVAL_ERR_KRY_ERROR},
                                                             {"ZOVDBException", ZOVVAL_ERR_DB_ERROR},
                                                             {"ZOVDIRException", ZOVVAL_ERR_DIR_ERROR}};
    for (const auto& [kind, code] : kCodes) {
        if (failure.isKindOf(kind)) return code;
    }
    return ZOVVAL_ERR_UNKNOWN_ERROR;
}

Context::Context(const ZOVValidator& validator, const ZOVASNCertificateContainer* offered, Budget& budget)
    : validator_(validator), offered_(offered), budget_(budget) {}

const Certificate& Context::adopt(const ZOVASNx509Certificate& decoded) {
    return certificates_.try_emplace(ZOVASNUtility::getDEREncoding(decoded), decoded).first->second;
}

const Crl& Context::adopt(const ZOVASNCertificateList& decoded) {
    return crls_.try_emplace(ZOVASNUtility::getDEREncoding(decoded), decoded).first->second;
}

// Sources

template <class Question, class Use>
void Context::askEach(const ZOVPrioritySet<ZOVDataSource*>& sources, Question question, Use use) {
    budget_.lookups.spend();
    for (ZOVDataSource* source : sources) {
        if (!source) continue;
        try {
            std::unique_ptr<std::remove_pointer_t<decltype(question(*source))>> answer(question(*source));
            if (!answer || answer->size() == 0) continue;
            const auto& container = *answer;
            answers_.push_back(std::move(answer));
            use(container);
        } catch (const ZOVException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            note({codeFor(failure), "a source failed"});
            if (sourceFailure_ == 0) sourceFailure_ = codeFor(failure);
        }
    }
}

void Context::addMatching(const ZOVASNCertificateContainer& container, const ZOVASNx500Name& subject,
                          Certificates& found) {
    for (unsigned long i = 0; i < container.size(); ++i) {
        const ZOVASNx509Certificate& decoded = *container[i];
        if (!decoded.is_present() || !sameName(decoded.tbsCertificate.subject, subject)) continue;
        budget_.candidates.spend();
        const Certificate* const certificate = &adopt(decoded);
        if (std::find(found.begin(), found.end(), certificate) == found.end()) found.push_back(certificate);
    }
}

const Certificates& Context::certificates(const ZOVASNx500Name& subject, Role role) {
    const auto [entry, isNew] = bySubject_.try_emplace({role, keyFor(subject)});
    Certificates& found = entry->second;
    if (!isNew) return found;

    if (role == Role::kAuthority && offered_) addMatching(*offered_, subject, found);
    askEach(
        role == Role::kTrustPoint ? *settings().getTrustPointList() : *settings().getCertDSList(),
        [&](ZOVDataSource& source) {
            return role == Role::kUser ? source.getUserCertificates(subject) : source.getCACertificates(subject);
        },
        [&](const ZOVASNCertificateContainer& answer) { addMatching(answer, subject, found); });
    return found;
}

const Certificates& Context::trustPoints(const ZOVASNx500Name& subject) {
    return certificates(subject, Role::kTrustPoint);
}

const Certificates& Context::authorities(const ZOVASNx500Name& subject) {
    return certificates(subject, Role::kAuthority);
}

const Certificates& Context::users(const ZOVASNx500Name& subject) { return certificates(subject, Role::kUser); }

const Context::Fetched& Context::fetch(const GeneralName& place, Lists kind) {
    const auto [entry, isNew] =
        byPlace_.try_emplace({kind, place.form, place.directory ? keyFor(*place.directory) : place.octets});
    Fetched& found = entry->second;
    if (!isNew) return found;

    askEach(
        *settings().getCrlDSList(),
        [&](ZOVDataSource& source) {
            if (!place.directory) return source.getViaURI(place.octets);
            return kind == Lists::kArls ? source.getARLs(*place.directory) : source.getCRLs(*place.directory);
        },
        [&](const ZOVASNCRLContainer& answer) {
            for (unsigned long i = 0; i < answer.size(); ++i) {
                if (answer[i]->is_present()) found.push_back(answer[i]);
            }
        });
    return found;
}

// Signatures

const Certificate& Context::workingKey(PathView path) {
    const Certificate& holder = *path.back();
    if (path.size() == 1 || !holder.inheritsKeyParameters()) return holder;

    const ZOVASNAlgorithmID& inherited = workingKey(path.first(path.size() - 1)).tbs().subjectPublicKeyInfo.algorithm;
    const ZOVASNAlgorithmID& own = holder.tbs().subjectPublicKeyInfo.algorithm;
    if (ZOVASNObjectID::compare(own.algorithm, inherited.algorithm) != 0) return holder;

    completed_.push_back(std::make_unique<ZOVASNx509Certificate>());
    ZOVASNx509Certificate& copy = *completed_.back();
    ZOVASNUtility::asncpy(copy, holder.decoded());
    ZOVASNUtility::asncpy(copy.tbsCertificate.subjectPublicKeyInfo.algorithm, inherited);
    return adopt(copy);
}

template <class Verify>
bool Context::verifyOnce(const void* signedObject, const Certificate& key, Verify verify) {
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

bool Context::isSignedBy(const Crl& crl, const Certificate& key) {
    return verifyOnce(&crl, key, [&](const ZOVKRYAlgorithmFactory* factory) {
        try {
            return ZOVKRYUtility::verifyData(key.tbs().subjectPublicKeyInfo, crl.decoded.signatureAlgorithm,
                                             ZOVASNUtility::getDEREncoding(crl.decoded.tbsCertList).get(),
                                             crl.decoded.signatureValue, factory);
        } catch (const ZOVException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            return false;
        }
    });
}

bool Context::isKnownNotSignedBy(const Certificate& certificate, const Certificate& key) const {
    const auto known = signatures_.find({&certificate, &key});
    return known != signatures_.end() && !known->second && !key.inheritsKeyParameters();
}

void Context::note(const Refusal& refusal) {
    const auto same = [&](const Refusal& other) {
        return other.reason == refusal.reason && other.certificate == refusal.certificate;
    };
    if (notes_.size() < kMaxNotes && std::none_of(notes_.begin(), notes_.end(), same)) notes_.push_back(refusal);
}

}  // namespace zov::pkix
