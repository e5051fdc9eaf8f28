// What the tests of the sources share.
#pragma once

#include "support/der.h"
#include "support/names.h"

#include <zov/store/zovdatasource.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <functional>

namespace zovtest {

using Ders = std::vector<std::string>;

/// Added to the wall clock of this program, as time() and gettimeofday() give it, so that entries expire without a
/// wait.
extern long clockOffset;
/// If not 0, the milliseconds since 1970 at which that clock stands before clockOffset is added, so that a test can
/// place a moment within its second.
extern long stoppedClock;

inline std::string pkitsCert(const std::string& name) { return readFile(pkitsPath("certs/" + name + ".crt")); }
inline std::string pkitsCrl(const std::string& name) { return readFile(pkitsPath("crls/" + name + ".crl")); }
inline std::unique_ptr<ZOVASNx500Name> pkitsName(const std::string& common) {
    return nameFromText("CN=" + common + ",O=Test Certificates 2011,C=US");
}

/// An unsigned CRL of "CN=<issuer>". `serial` tells CRLs apart; `nextUpdate` is a UTCTime text, or empty.
inline std::string crlOf(std::string_view issuer, char serial = 1, std::string_view nextUpdate = "") {
    const std::string algorithm = fromHex("300d 06092a864886f70d01010b 0500");
    const std::string time = tlv(0x17, "200101000000Z");
    const std::string entries = tlv(0x30, tlv(0x30, tlv(0x02, std::string(1, serial)) + time));
    const std::string next = nextUpdate.empty() ? "" : tlv(0x17, nextUpdate);
    return tlv(0x30,
               tlv(0x30, algorithm + commonNameDer(issuer) + time + next + entries) + algorithm + fromHex("0302 0001"));
}

template <class Container, class Element>
Container* containerOf(const Ders& ders) {
    auto container = std::make_unique<Container>();
    for (const std::string& der : ders) {
        auto element = std::make_unique<Element>();
        ZOVASNUtility::setDEREncoding(viewOf(der), *element);
        container->push_back(std::move(element));
    }
    return container.release();
}
inline constexpr auto certificatesOf = containerOf<ZOVASNCertificateContainer, ZOVASNx509Certificate>;
inline constexpr auto crlsOf = containerOf<ZOVASNCRLContainer, ZOVASNCertificateList>;

/// Deletes a source's answer and gives what was in it.
inline Ders take(ZOVASNObjectContainer* answer) {
    const std::unique_ptr<ZOVASNObjectContainer> owned(answer);
    Ders ders;
    for (unsigned long i = 0; i < owned->size(); ++i) ders.push_back(derOf(*(*owned)[i]));
    return ders;
}

/// Answers the lookups of lists by name with a function, which its duplicates share.
class ScriptedSource : public ZOVDataSource {
public:
    using Script = std::function<ZOVASNCRLContainer*(const ZOVASNx500Name&, bool authorityLists)>;

    explicit ScriptedSource(Script script) : script_(std::move(script)) {}

    ZOVDataSource* duplicate() const override { return new ScriptedSource(script_); }
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name&) override { return certificatesOf({}); }
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name&) override { return certificatesOf({}); }
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override { return script_(issuer, true); }
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override { return script_(issuer, false); }
    ZOVASNCRLContainer* getViaURI(const ZOVString&) override { return crlsOf({}); }

private:
    Script script_;
};

}  // namespace zovtest
