// Labels, and the items that only keep and decode DER.
#include <zov/store/zovstoreitems.h>

#include "internal/asn1/ber.h"
#include "internal/x509/exactencoding.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <optional>

namespace {

constexpr char kSource[] = "zovstoreitems";

// An empty buffer would leave an OPTIONAL target absent, without an error.
void decode(const ZOVBuffer& der, ZOVASNObject& target) {
    if (der.empty()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    ZOVASNUtility::setDEREncoding(der.get(), target);
}

template <class T>
const ZOVSharedPtr<T>& decodeOnce(const ZOVBuffer& der, const zov::DecodedCache<T>& cache) {
    if (!cache.object && !der.empty()) {
        auto object = std::make_unique<T>();
        decode(der, *object);
        cache.object = ZOVSharedPtr<T>(std::move(object));
    }
    return cache.object;
}

// Labels that come from C strings often bring their terminator along.
ZOVBuffer encodeLabel(const ZOVASNUTF8String& label) {
    if (!label.is_present()) return {};
    zov::Bytes text = label.bytes();
    while (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
    ZOVASNUTF8String trimmed;
    ZOV_CHECK_ASN(trimmed.set_value_UTF8(ZOVASNCBuffer(text)));
    return ZOVASNUtility::getDEREncoding(trimmed);
}

// Nearly every label is short and already as it would be encoded, and is then shared.
ZOVBuffer checkedLabel(const ZOVBuffer& der) {
    zov::BerCursor<zov::Encoding::kShortDer> element(der.bytes());
    const std::optional<zov::Bytes> text = element.content(zov::kUtf8StringIdentifier);
    const bool plain = text && element.atEnd() && text->back() != 0;
    if (plain || der.empty()) return der;
    ZOVASNUTF8String label;
    decode(der, label);
    return encodeLabel(label);
}

}  // namespace

// ZOVStoreItem

ZOVStoreItem::ZOVStoreItem(const ZOVBuffer& label) : label_(checkedLabel(label)) {}
ZOVStoreItem::ZOVStoreItem(const ZOVASNUTF8String& label) : label_(encodeLabel(label)) {}
ZOVStoreItem::~ZOVStoreItem() = default;

void ZOVStoreItem::getLabel(ZOVASNUTF8String& label) const {
    if (label_.empty()) {
        ZOV_CHECK_ASN(label.set_value_UTF8(""));
    } else {
        decode(label_, label);
    }
}

ZOVString ZOVStoreItem::getLabelAsString() const {
    ZOVASNUTF8String label;
    getLabel(label);
    return ZOVString(zov::asText(label.bytes()));
}

void ZOVStoreItem::setLabel(const ZOVASNUTF8String& label) { label_ = encodeLabel(label); }

// ZOVCertItem

ZOVCertItem::ZOVCertItem(const ZOVASNx509Certificate& certificate, const ZOVBuffer& label)
    : ZOVCertItem(zov::exactEncoding(certificate), label) {}
ZOVCertItem::ZOVCertItem(const ZOVASNx509Certificate& certificate, const ZOVASNUTF8String& label)
    : ZOVStoreItem(label), der_(zov::exactEncoding(certificate)) {}
ZOVCertItem::ZOVCertItem(const ZOVBuffer& certificateDER, const ZOVBuffer& label)
    : ZOVStoreItem(label), der_(certificateDER) {}

void ZOVCertItem::getCertificate(ZOVASNx509Certificate& certificate) const { decode(der_, certificate); }
ZOVSharedPtr<ZOVASNx509Certificate> ZOVCertItem::getCertificate() const { return decodeOnce(der_, decoded_); }

// ZOVKeyItem

ZOVKeyItem::ZOVKeyItem() : ZOVStoreItem(ZOVBuffer()) {}
ZOVKeyItem::ZOVKeyItem(const ZOVKRYKey& key, const ZOVBuffer& label) : ZOVStoreItem(label), key_(key) {}
ZOVKeyItem::ZOVKeyItem(const ZOVKRYKey& key, const ZOVASNUTF8String& label) : ZOVStoreItem(label), key_(key) {}
ZOVKeyItem::ZOVKeyItem(const ZOVASNPrivateKeyInfo& info, const ZOVASNEncryptedPrivateKeyInfo& encrypted,
                       const ZOVBuffer& label)
    : ZOVStoreItem(label), key_(info), encrypted_(ZOVASNUtility::getDEREncoding(encrypted)) {}

void ZOVKeyItem::getKeyInfo(ZOVASNPrivateKeyInfo& info) const {
    // A PKCS#8 key of an unknown algorithm has no format, yet a store must be able to write it back.
    if (key_.getType() == ZOVKRYKey::TYPE_PRIVATE && key_.getFormat() == ZOVKRYKey::FORMAT_NONE) {
        decode(key_.getKeyBlob(), info);
    } else {
        key_.getAsn(info);
    }
}

void ZOVKeyItem::getEncKeyInfo(ZOVASNEncryptedPrivateKeyInfo& encrypted) const { decode(encrypted_, encrypted); }

// ZOVKeyCertItem

ZOVKeyCertItem::ZOVKeyCertItem(const ZOVKeyItem& key, const ZOVCertItem& certificate)
    : ZOVKeyCertItem(key, certificate, certificate.getLabelDER()) {}
ZOVKeyCertItem::ZOVKeyCertItem(const ZOVKeyItem& key, const ZOVCertItem& certificate, const ZOVBuffer& label)
    : ZOVStoreItem(label), key_(key), certificate_(certificate) {}

ZOVKRYKey ZOVKeyCertItem::getKey() const { return key_.getKey(); }
ZOVKeyItem ZOVKeyCertItem::getKeyItem() const { return described(key_); }
void ZOVKeyCertItem::setKey(const ZOVKRYKey& key) { key_ = ZOVKeyItem(key, ZOVBuffer()); }

// ZOVKeyCertReqItem

ZOVKeyCertReqItem::ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNCertificationRequest& request)
    : ZOVStoreItem(key.getLabelDER()), key_(key) {
    setCertificationRequest(request);
}
ZOVKeyCertReqItem::ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNCertificationRequestInfo& info,
                                     const ZOVBuffer& label)
    : ZOVStoreItem(label), key_(key), info_(ZOVASNUtility::getDEREncoding(info)) {}

void ZOVKeyCertReqItem::getCertificationRequest(ZOVASNCertificationRequest& request) const {
    decode(request_, request);
}

void ZOVKeyCertReqItem::setCertificationRequest(const ZOVASNCertificationRequest& request) {
    const ZOVBuffer whole = ZOVASNUtility::getDEREncoding(request);
    info_ = ZOVASNUtility::getDEREncoding(request.certificationRequestInfo);
    request_ = whole;
}

void ZOVKeyCertReqItem::getCertificationRequestInfo(ZOVASNCertificationRequestInfo& info) const { decode(info_, info); }

void ZOVKeyCertReqItem::getSubjectName(ZOVASNx500Name& subject) const {
    ZOVASNCertificationRequestInfo info;
    decode(info_, info);
    ZOVASNUtility::asncpy(subject, info.subject);
}

// ZOVCrlItem

ZOVCrlItem::ZOVCrlItem(const ZOVASNCertificateList& crl, const ZOVBuffer& label)
    : ZOVCrlItem(zov::exactEncoding(crl), label) {}
ZOVCrlItem::ZOVCrlItem(const ZOVBuffer& crlDER, const ZOVBuffer& label) : ZOVStoreItem(label), der_(crlDER) {}

void ZOVCrlItem::getCrl(ZOVASNCertificateList& crl) const { decode(der_, crl); }

// The encrypted items

ZOVEncKeyItem::ZOVEncKeyItem(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const ZOVBuffer& label)
    : ZOVStoreItem(label), der_(ZOVASNUtility::getDEREncoding(encrypted)) {}

const ZOVASNEncryptedPrivateKeyInfo& ZOVEncKeyItem::getEncKeyInfo() const { return *decodeOnce(der_, decoded_); }

ZOVEncKeyCertItem::ZOVEncKeyCertItem(const ZOVEncKeyItem& key, const ZOVCertItem& certificate)
    : ZOVStoreItem(certificate.getLabelDER()), key_(key), certificate_(certificate) {}

ZOVEncKeyCertReqItem::ZOVEncKeyCertReqItem(const ZOVEncKeyItem& key, const ZOVASNCertificationRequest& request)
    : ZOVStoreItem(key.getLabelDER()), key_(key), request_(ZOVASNUtility::getDEREncoding(request)) {}

void ZOVEncKeyCertReqItem::getCertificationRequest(ZOVASNCertificationRequest& request) const {
    decode(request_, request);
}
