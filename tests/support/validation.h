// The engine over memory sources, and the data of NIST's PKITS.
#pragma once

#include "support/forwarding.h"
#include "support/pki.h"

#include <zov/revocation/zovmemdatasrc.h>
#include <zov/validation/zovvalidator.h>

namespace zovtest {

/// The DER of several certificates, or of several CRLs.
using Ders = std::vector<std::string>;

template <class T>
std::unique_ptr<T> decoded(std::string_view der) {
    auto object = std::make_unique<T>();
    ZOVASNUtility::setDEREncoding(viewOf(der), *object);
    return object;
}

inline std::unique_ptr<ZOVASNCertificateContainer> certificatesFrom(const Ders& ders) {
    auto container = std::make_unique<ZOVASNCertificateContainer>();
    for (const std::string& der : ders) container->push_back(decoded<ZOVASNx509Certificate>(der));
    return container;
}

inline std::unique_ptr<ZOVMemoryDataSource> memorySource(const Ders& certificates, const Ders& crls = {}) {
    auto lists = std::make_unique<ZOVASNCRLContainer>();
    for (const std::string& der : crls) lists->push_back(decoded<ZOVASNCertificateList>(der));
    auto held = certificatesFrom(certificates);
    return std::make_unique<ZOVMemoryDataSource>(held.release(), lists.release());
}

/// A validator of the engine, with the sources that it needs.
class Engine {
public:
    /// Revocation is checked only if there are CRLs. The provider, which must outlive the engine, is the default one
    /// if it is null.
    explicit Engine(const Ders& roots, const Ders& certificates = {}, const Ders& crls = {},
                    const ZOVKRYAlgorithmFactory* provider = nullptr)
        : roots_(memorySource(roots)), pool_(memorySource(certificates, crls)) {
        const ZOVPrioritySet<ZOVDataSource*> trusted{roots_.get()}, pool{pool_.get()};
        ZOVVALMethod::PKIX settings(&trusted, &pool, &pool, provider);
        settings.revocationChecking = !crls.empty();
        validator_.reset(ZOVValidator::create(settings));
    }

    /// Replaces the validator by a duplicate of it, with the same settings and sources but none of the certificates
    /// that it decoded and kept. Over a RenewedProvider just renewed, the next validation is cold.
    void renewValidator() { validator_.reset(validator_->duplicate()); }

    ZOVValidator& validator() const { return *validator_; }
    ZOVVALMethod::OBJECT& settings() const { return *validator_->getValMethod(); }

    int validate(const std::string& certificate, const Ders& offered = {}) const {
        return validator_->validateCertificate(*decoded<ZOVASNx509Certificate>(certificate),
                                               certificatesFrom(offered).get());
    }

private:
    std::unique_ptr<ZOVMemoryDataSource> roots_;
    std::unique_ptr<ZOVMemoryDataSource> pool_;
    std::unique_ptr<ZOVValidator> validator_;
};

/// By its file's name without ".crt".
inline std::string pkitsCertificate(const std::string& name) { return readFile(pkitsPath("certs/" + name + ".crt")); }
inline std::string pkitsRoot() { return pkitsCertificate("TrustAnchorRootCertificate"); }

/// All certificates but those of end entities.
inline Ders pkitsAuthorities() {
    Ders ders;
    for (const std::string& path : listFiles(pkitsPath("certs"), ".crt")) {
        if (!path.ends_with("EE.crt")) ders.push_back(readFile(path));
    }
    return ders;
}

inline Ders pkitsCrls() {
    Ders ders;
    for (const std::string& path : listFiles(pkitsPath("crls"), ".crl")) ders.push_back(readFile(path));
    return ders;
}

}  // namespace zovtest
