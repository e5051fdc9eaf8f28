// Between the friendly names of bags and the labels of items. A label's text has one byte for each character (Latin-1).
#pragma once

#include <zov/asn1/asnstrng.h>
#include <zov/runtime/zovbuffer.h>

#include <optional>

class ZOVASNx500Name;
class ZOVStoreItem;

namespace zov::pfx {
class CertificateBag;
}

namespace zov::p12 {

/// None for a string that is absent or has a character above U+00FF.
std::optional<ZOVString> latin1Of(const ZOVASNCharString& string);
/// The RFC 2253 text. Its UTF-8 bytes pass for Latin-1, which keeps any name storable. None if it cannot be rendered.
std::optional<ZOVString> textOfName(const ZOVASNx500Name& name);
/// The friendly name if it is usable, else the subject.
std::optional<ZOVString> labelText(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject);
/// The same for the bag's own name, or the one given. The subject is decoded only if it is needed.
std::optional<ZOVString> labelText(const pfx::CertificateBag& bag);
std::optional<ZOVString> labelText(const ZOVASNBMPString& friendlyName, const pfx::CertificateBag& bag);

/// A label's DER; empty for none.
ZOVBuffer encodeLabel(const std::optional<ZOVString>& text);
/// As encodeLabel, tracing a certificate that has no label.
ZOVBuffer certificateLabel(const std::optional<ZOVString>& text);
/// As encodeLabel, of labelText, and of the friendly name or else "PEMPrivateKey".
ZOVBuffer certificateLabel(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject);
ZOVBuffer certificateLabel(const ZOVASNBMPString& friendlyName, const pfx::CertificateBag& bag);
ZOVBuffer keyLabel(const ZOVASNBMPString& friendlyName);

/// The label as an item keeps it, which is without trailing zeros.
ZOVBuffer storedLabel(const ZOVBuffer& label);

/// 0, or the status of the conversion.
int toFriendlyName(const ZOVASNUTF8String& label, ZOVASNBMPString& friendlyName);
int toFriendlyName(const ZOVStoreItem& item, ZOVASNBMPString& friendlyName);

}  // namespace zov::p12
