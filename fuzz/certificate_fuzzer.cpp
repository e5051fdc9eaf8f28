// Reads, writes, dumps and flattens a certificate, and reads each extension value as every likely class.
// Seeds: x509/PKITS_data/certs/*.crt
// Seeds: x509/*.der
// Seeds: x509/custom/*.der

#include "der_mutator.h"
#include "support/der.h"
#include "support/flattened.h"

#include <zov/x509/distributionpoint.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/policies.h>
#include <zov/x509/x509.h>

template <class... Values>
static void exerciseAs(zov::Bytes input) {
    (zovtest::exercise<Values>(input), ...);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto certificate = zovtest::exercise<ZOVASNx509Certificate>({data, size});
    if (!certificate) return 0;
    zovtest::exerciseFlattening(ZOVASNUtility::getCertData, *certificate);
    // On their own too, since a certificate that is refused earlier never reaches its extensions.
    zovtest::exerciseFlattening<ZOVASNx509Certificate>(ZOVASNUtility::getExtensionData, *certificate);
    const ZOVASNValidity& validity = certificate->tbsCertificate.validity;
    ZOVASNMerinTime::compare(validity.notBefore, validity.notAfter);
    for (const ZOVASNx509Extension& extension : certificate->tbsCertificate.extensions.value) {
        exerciseAs<ZOVASNXAuthorityKeyID, ZOVASNXBasicConstraints, ZOVASNXKeyUsage, ZOVASNXNameConstraints,
                   ZOVASNSequenceOf<ZOVASNGeneralName>, ZOVASNSequenceOf<ZOVASNDistributionPoint>,
                   ZOVASNSequenceOf<ZOVASNPolicyInformation>>(extension.extnValue.bytes());
    }
    return 0;
}
