// Between the friendly names of bags and the labels of items.
#include "pkcs12/labels.h"

#include "internal/asn1/ber.h"

#include "pkcs12/certificatebag.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/asncodeset.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/store/zovstoreitems.h>
#include <zov/x500/asnnames.h>

namespace zov::p12 {
namespace {

constexpr char kSource[] = "zovp12datastore";

}  // namespace

std::optional<ZOVString> latin1Of(const ZOVASNCharString& string) {
    ZOVASNBuffer text;
    if (string.get_value_IA5(text) != 0) return std::nullopt;
    return ZOVString(asText(text.bytes()));
}

std::optional<ZOVString> textOfName(const ZOVASNx500Name& name) {
    try {
        return ZOVASNUtility::getRFC2253String(name, false, ZOV_UTF8_STRING);
    } catch (const ZOVASNException& e) {
        // One odd name must not put the rest of the store out of reach.
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, e);
        return std::nullopt;
    }
}

std::optional<ZOVString> labelText(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject) {
    if (auto text = latin1Of(friendlyName)) return text;
    return textOfName(subject);
}

std::optional<ZOVString> labelText(const ZOVASNBMPString& friendlyName, const pfx::CertificateBag& bag) {
    if (auto text = latin1Of(friendlyName)) return text;
    return textOfName(*bag.subject());
}

std::optional<ZOVString> labelText(const pfx::CertificateBag& bag) {
    // The bag keeps the DER of its BMPString, and the name's characters are converted where its content octets lie:
    // decoding them into a string first would give the same characters, at several times the cost, and a find asks
    // for the label of each certificate that it shows.
    if (const auto name = bag.name()) {
        ZOVASNBuffer text;
        if (zovasn_BMP2IA5(ZOVASNCBuffer(asBytes(*name)), text) == 0) return ZOVString(asText(text.bytes()));
    }
    return textOfName(*bag.subject());
}

// A UTF8String (X.690, 8.23.10) of the text's characters, written at once: each find labels the items that it builds.
ZOVBuffer encodeLabel(const std::optional<ZOVString>& text) {
    if (!text) return {};
    ZOVASNBuffer content;
    if (zovasn_IA52UTF8(ZOVASNCBuffer(asBytes(text->view())), content) != 0) return {};
    ZOVASNBuffer label;
    zov::DerHeader(zov::kUtf8StringIdentifier, content.data_len).appendTo(label);
    label.append(content.bytes());
    return ZOVBuffer(std::move(label));
}

ZOVBuffer certificateLabel(const std::optional<ZOVString>& text) {
    if (!text) ZOV_TRACE_MESSAGE(ZOVTrace::DB, "no friendlyName");
    return encodeLabel(text);
}

ZOVBuffer certificateLabel(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject) {
    return certificateLabel(labelText(friendlyName, subject));
}

ZOVBuffer certificateLabel(const ZOVASNBMPString& friendlyName, const pfx::CertificateBag& bag) {
    return certificateLabel(labelText(friendlyName, bag));
}

ZOVBuffer keyLabel(const ZOVASNBMPString& friendlyName) {
    return encodeLabel(latin1Of(friendlyName).value_or("PEMPrivateKey"));
}

ZOVBuffer storedLabel(const ZOVBuffer& label) {
    if (label.empty() || label.bytes().back() != 0) return label;
    return ZOVKeyItem(ZOVKRYKey(), label).getLabelDER();
}

int toFriendlyName(const ZOVASNUTF8String& label, ZOVASNBMPString& friendlyName) {
    ZOVASNBuffer text;
    ZOV_RETURN_IF_ERROR(label.get_value_IA5(text));
    return friendlyName.set_value_IA5(text, true);
}

int toFriendlyName(const ZOVStoreItem& item, ZOVASNBMPString& friendlyName) {
    ZOVASNUTF8String label;
    item.getLabel(label);
    return toFriendlyName(label, friendlyName);
}

}  // namespace zov::p12
