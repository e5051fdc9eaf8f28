// The walk over a list of validators.

#include <zov/validation/zovvalmanager.h>

#include <zov/asn1/zovasnutility.h>
#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Presents a list of validators as a single one. Each request goes through the list in order until
// a validator gives an answer that settles it; otherwise the last answer is returned. The
// ownership given at construction decides whether the list is deleted with the manager, while a
// duplicate owns its own list of duplicated validators.
constexpr char kSource[] = "zovvalmanager";

using Validators = ZOVPtrContainer<ZOVPrioritySet<ZOVValidator*>>;

}  // namespace

ZOVVALManager::ZOVVALManager(Validators* validators, const Ownership& ownership)
    : validators_(validators), ownership_(ownership) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALManager::ctor");
    if (!validators) ZOV_THROW(ZOVVALException, ZOV_ERR_INVALID_ARGUMENT, "Validator list cannot be NULL");
}

ZOVVALManager::~ZOVVALManager() {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALManager::dtor");
    if (ownership_ == OWNER) delete validators_;
}

ZOVVALManager* ZOVVALManager::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALManager::duplicate");
    // The list owns its elements, so if a later duplication throws, the copies already inserted
    // are freed with it.
    auto copies = std::make_unique<Validators>(ZOV_OWNER);
    for (const ZOVValidator* validator : *validators_) {
        std::unique_ptr<ZOVValidator> copy(validator->duplicate());
        // Released only after the insertion: should that throw, `copy` still frees the validator.
        copies->insert(copy.get());
        static_cast<void>(copy.release());
    }
    // The manager's memory is obtained before the list is let go.
    return new ZOVVALManager(copies.release(), OWNER);
}

int ZOVVALManager::validateCertificate(const ZOVASNx509Certificate& certificate,
                                       const ZOVASNCertificateContainer* others) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "validateCertificate");
    // This is what an empty list returns.
    int result = ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR;
    for (ZOVValidator* validator : *validators_) {
        result = validator->validateCertificate(certificate, others);
        // Revocation is as final as success, and a later validator must not overrule it. If three
        // validators would give an error, revoked and 0, the result is revoked and the third is
        // not asked.
        if (result == 0 || result == ZOVVAL_ERR_REVOKED_CERT) break;
    }
    return result;
}

int ZOVVALManager::validateCertificateChain(const ZOVASNCertificateContainer& chain) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "validateCertificateChain");
    int result = ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR;
    for (ZOVValidator* validator : *validators_) {
        result = validator->validateCertificateChain(chain);
        if (result == 0) break;
    }
    return result;
}

ZOVVALChainResult ZOVVALManager::buildCertificateChain(const ZOVASNx509Certificate& certificate,
                                                       const ZOVASNCertificateContainer* others) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "buildCertificateChain");
    ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::VALCHAIN,
                    ZOVASNUtility::getRFC2253String(certificate.tbsCertificate.subject, false, ZOV_UTF8_STRING));
    ZOVVALChainResult built;
    for (ZOVValidator* validator : *validators_) {
        built = validator->buildCertificateChain(certificate, others);
        // Each attempt replaces the one before, so after failures alone the caller gets the last
        // validator's result.
        if (built.result == 0) break;
    }
    return built;
}
