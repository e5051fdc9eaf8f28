// The interface of certificate validators, which the engine library zov8valid implements.
#pragma once

#include <zov/runtime/zovsharedptr.h>
#include <zov/validation/zovvalmethod.h>

/// The outcome of building a chain.
struct ZOVVALChainResult {
    ZOVSharedPtr<ZOVASNCertificateContainer> chain;    ///< Empty when there is none.
    int result = ZOVVAL_ERR_NO_APPROPRIATE_VALIDATOR;  ///< 0 or a ZOVVAL_ERR code.
};

/// Every verdict is 0 for valid, or a ZOVVAL_ERR code. A validator belongs to one thread at a time.
///
/// The library's own engine follows RFC 5280, 6. **It checks neither host names nor purposes** (extended key usage, and
/// the key usage of the certificate itself), nor key sizes: those are for the caller. It works with a copy of the
/// settings, so read the log through getValMethod(). docs/validation.md has its rules.
class ZOV_API ZOVValidator {
public:
    /// A new validator of the engine, which the caller owns. The engine's entry function is given the address of
    /// `settings` and returns a ZOVValidator*. If there is no engine, or it makes no validator, this throws
    /// ZOVVALException with ZOVVAL_ERR_INVALID_IMPL_LIBRARY; the first failure to load it throws as the loader does.
    static ZOVValidator* create(const ZOVVALMethod::X509& settings);

    ZOVValidator();
    ZOVValidator(const ZOVValidator&) = delete;
    ZOVValidator& operator=(const ZOVValidator&) = delete;
    virtual ~ZOVValidator();

    /// A validator with its own copy of the settings, which the caller owns.
    virtual ZOVValidator* duplicate() const = 0;
    /// `others` may be null. Its certificates help to build the path, and are not trusted.
    virtual int validateCertificate(const ZOVASNx509Certificate& certificate,
                                    const ZOVASNCertificateContainer* others) = 0;
    /// The whole chain, in order from either end, must be the path or its lower part.
    virtual int validateCertificateChain(const ZOVASNCertificateContainer& chain) = 0;
    /// Validates, and gives the path from the certificate up to and including its trust point.
    virtual ZOVVALChainResult buildCertificateChain(const ZOVASNx509Certificate& certificate,
                                                    const ZOVASNCertificateContainer* others) = 0;
    /// Free for an engine's own use.
    virtual void reservedOperation1() {}
    /// The live settings, which callers may change; never null.
    virtual ZOVVALMethod::OBJECT* getValMethod() const = 0;
    /// How deeply validations are nested. A duplicate made during a validation reports more than its original did.
    virtual std::int64_t getRecursionDepth() const = 0;
    /// Free for an engine's own use.
    virtual void reservedOperation2() {}
    /// Add sources, which stay their owners', to the caller's set. An OCSP signer found in them may answer for any CA,
    /// so they must be locally trusted ones.
    virtual void getTrustPointSources(ZOVPrioritySet<ZOVDataSource*>& sources) const = 0;
    virtual void getCertificateSources(ZOVPrioritySet<ZOVDataSource*>& sources) const = 0;

    ZOV_ROOT_IDENTITY("ZOVValidator")
};
