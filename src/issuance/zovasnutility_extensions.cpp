// Editing lists of extensions, and carrying them in the attributes of a request.
#include "internal/asn1/readonly.h"
#include "issuance/extensions.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/attribute.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/x509.h>

#include <utility>

namespace {

constexpr char kSource[] = "zovasnutility";

// RFC 5280, 4.2.1.1 and 4.2.1.2: neither key identifier may be critical.
void putKeyIdentifier(ZOVASNx509Extensions& extensions, zov::Arcs id, const ZOVASNObject& value) {
    ZOVASNx509Extension* const existing = zov::findExtension(extensions, id);
    ZOVASNUtility::setExtension(existing ? existing : extensions.add_child(), value, id.data(),
                                static_cast<int>(id.size()), false);
}

}  // namespace

void ZOVASNUtility::setExtension(ZOVASNx509Extension* extension, const ZOVASNObject& value, const unsigned int* arcs,
                                 int arcCount, bool critical) {
    if (!extension || arcCount < 0) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    ZOV_CHECK_ASN(extension->extnID.set_value(arcs, static_cast<unsigned int>(arcCount)));
    ZOVASNBuffer der;
    ZOV_CHECK_ASN(value.write(der));
    ZOV_CHECK_ASN(extension->extnValue.set_value(der.bytes()));
    ZOV_CHECK_ASN(extension->critical.set_value(critical));
}

const ZOVASNx509Extension* ZOVASNUtility::getExtension(const ZOVASNx509Extensions& extensions,
                                                       const ZOVASNObjectID& id) {
    for (const ZOVASNx509Extension& extension : extensions) {
        if (ZOVASNObjectID::compare(extension.extnID, id) == 0) return &extension;
    }
    return nullptr;
}

ZOVASNx509Extension* ZOVASNUtility::getExtension(ZOVASNx509Extensions& extensions, const ZOVASNObjectID& id) {
    return const_cast<ZOVASNx509Extension*>(getExtension(std::as_const(extensions), id));
}

void ZOVASNUtility::getSkid(ZOVASNOctetString& keyId, const ZOVASNx509Extensions& extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getSkid");
    const ZOVASNx509Extension* const extension = zov::findExtension(extensions, ZOVASNOID::VALUE_SubjectKeyIdentifier);
    if (!extension) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "SKID not found");
    ZOV_CHECK_ASN(zov::readExtensionValue(*extension, keyId));
}

void ZOVASNUtility::setSkid(ZOVASNx509Extensions& extensions, const ZOVASNOctetString& keyId, bool replace) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setSkid");
    if (!replace && zov::findExtension(extensions, ZOVASNOID::VALUE_SubjectKeyIdentifier)) return;
    putKeyIdentifier(extensions, ZOVASNOID::VALUE_SubjectKeyIdentifier, keyId);
}

void ZOVASNUtility::setAkid(ZOVASNx509Extensions& extensions, const ZOVASNOctetString& issuerKeyId) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setAkid(iskid, ...)");
    ZOVASNXAuthorityKeyID authority;
    if (const auto* existing = zov::findExtension(extensions, ZOVASNOID::VALUE_AuthorityKeyIdentifier)) {
        ZOV_CHECK_ASN(zov::readExtensionValue(*existing, authority));
    }
    zov::Bytes octets;
    ZOV_CHECK_ASN(zov::octetsOf(issuerKeyId, octets));
    ZOV_CHECK_ASN(authority.keyIdentifier.value.set_value(octets));
    ZOV_CHECK_ASN(authority.authorityCertIssuer.value.set_empty_permitted(false));
    putKeyIdentifier(extensions, ZOVASNOID::VALUE_AuthorityKeyIdentifier, authority);
}

void ZOVASNUtility::setAkid(ZOVASNx509Extensions& extensions, const ZOVASNx509Certificate& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setAkid(ZOVASNx509Certificate, ...)");
    const ZOVASNx509Extensions& issuerExtensions = issuer.tbsCertificate.extensions.value;
    if (issuerExtensions.size() == 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "no issuer extensions");
        return;
    }
    try {
        ZOVASNOctetString keyId;
        getSkid(keyId, issuerExtensions);
        setAkid(extensions, keyId);
    } catch (const ZOVException& e) {
        // The identifier is only a hint for building paths, so a certificate can do without.
        if (e.getError() == ZOV_ERR_INVALID_DATA) ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "no SKID on issuer found");
    }
}

void ZOVASNUtility::mergeExtensions(const ZOVASNx509Extensions& source, ZOVASNx509Extensions& target) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "mergeExtensions");
    for (const ZOVASNx509Extension& extension : source) {
        const ZOVBuffer der = getDEREncoding(extension);
        ZOVASNx509Extension* const existing = getExtension(target, extension.extnID);
        setDEREncoding(der.get(), existing ? *existing : *target.add_child());
    }
}

void ZOVASNUtility::extensionsFromAttributes(const ZOVASNAttributes& attributes, ZOVASNx509Extensions& extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "extensionsFromAttributes");
    ZOV_CHECK_ASN(extensions.empty());
    for (const ZOVASNAttribute& attribute : attributes) {
        if (!attribute.type.is_equal(ZOVASNOID::VALUE_PKCS9extensionReq)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "attribute OID not PKCS9extensionReq - ignored");
            continue;
        }
        ZOVASNx509ExtensionReq lists;
        asncpy(lists, attribute.values);
        for (const ZOVASNx509Extensions& list : lists) {
            for (const ZOVASNx509Extension& extension : list) asncpy(*extensions.add_child(), extension);
        }
    }
}

void ZOVASNUtility::attributesFromExtensions(const ZOVASNx509Extensions& extensions, ZOVASNAttributes& attributes) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "attributesFromExtensions");
    ZOV_CHECK_ASN(attributes.empty());
    if (extensions.size() == 0) return;

    ZOVASNx509ExtensionReq lists;
    asncpy(*lists.add_child(), extensions);
    ZOVASNAttribute* const attribute = attributes.add_child();
    if (!attribute) ZOV_THROW(ZOVASNException, ZOV_ERR_BAD_ALLOC);
    ZOV_CHECK_ASN(attribute->type.set_value(ZOVASNOID::VALUE_PKCS9extensionReq));
    asncpy(attribute->values, lists);
}
