// Asking several validators in turn.
#pragma once

#include <zov/validation/zovvalidator.h>

/// Asks its validators from the first to the last, and gives the answer of the last one asked: with an empty list,
/// ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR. What a validator throws passes on. It belongs to one thread at a time.
class ZOV_API ZOVVALManager {
public:
    /// Whether the manager deletes its list. The list's own ownership decides about the validators.
    enum Ownership : int { NOT_OWNER = 0, OWNER = 1 };

    /// A null list throws ZOVVALException with ZOV_ERR_INVALID_ARGUMENT.
    ZOVVALManager(ZOVPtrContainer<ZOVPrioritySet<ZOVValidator*>>* validators, const Ownership& ownership);
    ZOVVALManager(const ZOVVALManager&) = delete;
    ZOVVALManager& operator=(const ZOVVALManager&) = delete;
    virtual ~ZOVVALManager();

    /// A manager that owns a duplicate of each validator. The caller owns it.
    virtual ZOVVALManager* duplicate() const;
    /// Stops at the first validator that answers 0 or ZOVVAL_ERR_REVOKED_CERT.
    virtual int validateCertificate(const ZOVASNx509Certificate& certificate, const ZOVASNCertificateContainer* others);
    /// These two stop only at 0. Beware: a chain that one validator finds revoked is still accepted if a later one,
    /// say without revocation checking, accepts it.
    virtual int validateCertificateChain(const ZOVASNCertificateContainer& chain);
    virtual ZOVVALChainResult buildCertificateChain(const ZOVASNx509Certificate& certificate,
                                                    const ZOVASNCertificateContainer* others);

private:
    ZOVPtrContainer<ZOVPrioritySet<ZOVValidator*>>* validators_;
    Ownership ownership_;
};
