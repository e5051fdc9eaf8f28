// Key identifiers.
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x509/algorithmid.h>

namespace {

// Makes a key identifier from the SHA-1 digest of the DER encoding of subjectPublicKey alone, tag
// and length included, so the algorithm field does not affect it.
constexpr char kSource[] = "zovutility";

}  // namespace

ZOVBuffer ZOVUtility::generateObjectId(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "generateObjectId");
    return ZOVKRYUtility::digestData_SHA1(ZOVASNUtility::getDEREncoding(info.subjectPublicKey).get(), nullptr);
}
