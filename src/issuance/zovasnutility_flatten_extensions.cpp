// The flattened view of extensions.
#include "issuance/elementwriter.h"
#include "issuance/extensions.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/distributionpoint.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/policies.h>
#include <zov/x509/x509.h>

#include <sstream>

using namespace zov;

namespace {

constexpr char kSource[] = "zovasnutility";

constexpr int kFullName = 0;

// For the extensions that a reader may ignore unless they are critical (RFC 5280, 4.2). False if it is ignored.
bool readUnlessIgnorable(const ZOVASNx509Extension& extension, ZOVASNObject& value) {
    const int status = readExtensionValue(extension, value);
    bool critical = false;
    ZOV_CHECK_ASN(extension.critical.get_value(critical));
    if (critical) ZOV_CHECK_ASN(status);
    return status == 0;
}

// As NUL-terminated text, "good.example\0.evil.example" would read as "good.example".
void addIa5Name(ElementWriter& out, CertElement id, const ZOVASNIA5String& name) {
    ZOVASNBuffer text;
    if (name.get_value_IA5(text) != 0 || asText(text.bytes()).find('\0') != std::string_view::npos) return;
    out.text(id, ZOVString(text));
}

void addAlternativeName(ElementWriter& out, const ZOVASNGeneralName& name) {
    switch (name.selected()) {
        case GENERALNAME_rfc822name: return addIa5Name(out, kElementAltMail, name.rfc822Name.value);
        case GENERALNAME_dnsname: return addIa5Name(out, kElementAltDns, name.dNSName.value);
        case GENERALNAME_directoryname: return out.name(kElementAltDirectory, name.directoryName.value);
        case GENERALNAME_uri: return addIa5Name(out, kElementAltUri, name.uniformResourceIdentifier.value);
        case GENERALNAME_ipaddress:
            return out.text(kElementAltAddress, ZOVString(asText(name.iPAddress.value.bytes())));
        default: return;
    }
}

void addAlternativeNames(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNSequenceOf<ZOVASNGeneralName> names;
    ZOV_CHECK_ASN(readExtensionValue(extension, names));
    for (const ZOVASNGeneralName& name : names) {
        try {
            addAlternativeName(out, name);
        } catch (const ZOVException&) {
            ZOV_TRACE_EVENT(ZOVTrace::ASN, ZOVTrace::EXCEPTION,
                            "Caching ZOVException caused by query of SAN, probably a private OID in the mix. "
                            "Check the certificate. The invalid value has been ignored");
        }
    }
}

void addPolicies(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNSequenceOf<ZOVASNPolicyInformation> policies;
    if (!readUnlessIgnorable(extension, policies)) return;
    for (const ZOVASNPolicyInformation& policy : policies) out.oid(kElementPolicy, policy.policyIdentifier);
}

void addKeyPurposes(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNSequenceOf<ZOVASNObjectID> purposes;
    if (!extension.extnValue.is_present() || !readUnlessIgnorable(extension, purposes)) return;
    for (const ZOVASNObjectID& purpose : purposes) {
        ZOVASNBuffer dotted;
        if (purpose.display(dotted) == 0) {
            out.text(kElementKeyPurpose, ZOVString(dotted));
        } else {
            ZOV_TRACE_EVENT(ZOVTrace::ASN, ZOVTrace::EXCEPTION, "keyPurposeId->display(ekuBuf) fail");
        }
    }
}

void addBasicConstraints(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNXBasicConstraints constraints;
    ZOV_CHECK_ASN(readExtensionValue(extension, constraints));
    bool isCa = false;
    ZOV_CHECK_ASN(constraints.cA.get_value(isCa));
    out.number(kElementIsCa, isCa ? 1 : 0);
    if (!isCa || !constraints.pathLenConstraint.is_present()) return;
    long pathLength = 0;
    ZOV_CHECK_ASN(constraints.pathLenConstraint.get_value(pathLength));
    out.number(kElementPathLength, pathLength);
}

void addKeyUsage(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNXKeyUsage usage;
    ZOV_CHECK_ASN(readExtensionValue(extension, usage));
    long mask = 0;
    ZOV_CHECK_ASN(usage.get_value(mask));
    out.number(kElementKeyUsage, mask);
}

void addDistributionPoints(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNSequenceOf<ZOVASNDistributionPoint> points;
    ZOV_CHECK_ASN(readExtensionValue(extension, points));
    for (const ZOVASNDistributionPoint& point : points) {
        const ZOVASNDistributionPointName& pointName = point.distributionPoint.value;
        if (!pointName.is_present() || pointName.selected() != kFullName) continue;
        for (const ZOVASNGeneralName& name : pointName.fullName.value) {
            if (name.selected() == GENERALNAME_directoryname) {
                out.name(kElementDistributionPoint, name.directoryName.value);
            } else if (name.selected() == GENERALNAME_uri) {
                addIa5Name(out, kElementDistributionPoint, name.uniformResourceIdentifier.value);
            }
        }
    }
}

void addAuthorityAccess(ElementWriter& out, const ZOVASNx509Extension& extension) {
    ZOVASNSequenceOf<ZOVASNAccessDescription> descriptions;
    ZOV_CHECK_ASN(readExtensionValue(extension, descriptions));
    for (const ZOVASNAccessDescription& description : descriptions) {
        const ZOVASNGeneralName& location = description.accessLocation;
        if (!description.accessMethod.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP)) {
            std::ostringstream note;
            description.accessMethod.dump(note << "OCSP unknown access method : ");
            out.text(kElementOcsp, note.str());
        } else if (location.selected() == GENERALNAME_uri) {
            addIa5Name(out, kElementOcsp, location.uniformResourceIdentifier.value);
        } else {
            out.text(kElementOcsp, "OCSP unknown access location : " + std::to_string(location.selected()));
        }
    }
}

enum class Occurrence { kFirst, kEvery };

struct Interpreter {
    Arcs id;
    void (*add)(ElementWriter&, const ZOVASNx509Extension&);
    Occurrence occurrence = Occurrence::kFirst;
};

// The elements come in this order, whatever that of the extensions.
constexpr Interpreter kInterpreters[] = {
    {ZOVASNOID::VALUE_SubjectAlternativeName, addAlternativeNames},
    {ZOVASNOID::VALUE_CertificatePolicies, addPolicies},
    {ZOVASNOID::VALUE_ExtendedKeyUsage, addKeyPurposes, Occurrence::kEvery},
    {ZOVASNOID::VALUE_BasicConstraints, addBasicConstraints},
    {ZOVASNOID::VALUE_KeyUsage, addKeyUsage},
    {ZOVASNOID::VALUE_CRLDistributionPoints, addDistributionPoints},
    {ZOVASNOID::VALUE_AuthorityInfoAccess, addAuthorityAccess},
};

}  // namespace

int ZOVASNUtility::getExtensionData(const ZOVASNx509Extensions& extensions, ZOVVector<veb_cert_data_elem_t>& list) {
    for (const ZOVASNx509Extension& extension : extensions) {
        ZOVASNBuffer name;
        extension.extnID.display_name_printable(name);  // An identifier without a name leaves it empty.
        const ZOVString value = ZOVUtility::binaryToHexString(getDEREncoding(extension.extnValue).get());
        addCertElem(list, kElementExtension, ZOVString(name) + ":" + value);
    }
    return 0;
}

int ZOVASNUtility::getExtensionData(const ZOVASNx509Certificate& certificate, ZOVVector<veb_cert_data_elem_t>& list) {
    ElementWriter out(list);
    for (const Interpreter& interpreter : kInterpreters) {
        for (const ZOVASNx509Extension& extension : certificate.tbsCertificate.extensions.value) {
            if (!extension.extnID.is_equal(interpreter.id)) continue;
            interpreter.add(out, extension);
            if (interpreter.occurrence == Occurrence::kFirst) break;
        }
    }
    return 0;
}
