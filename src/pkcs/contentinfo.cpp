// The two PKCS #7 envelopes, and the decoding of a content by its type.

#include <zov/pkcs/contentinfo.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

struct ContentKind {
    zov::Arcs type;
    ZOVASNPKCS7Content::Alternative alternative;
    const char* dumpLabel;
};

constexpr ContentKind kContentKinds[] = {
    {ZOVASNOID::VALUE_PKCS7DataID, ZOVASNPKCS7Content::DATA, ", data: "},
    {ZOVASNOID::VALUE_PKCS7EncryptedDataID, ZOVASNPKCS7Content::ENCRYPTED_DATA, ", encryptedData: "},
    {ZOVASNOID::VALUE_PKCS7DigestedDataID, ZOVASNPKCS7Content::DIGESTED_DATA, ", digestedData: "},
    {ZOVASNOID::VALUE_PKCS7SignedDataID, ZOVASNPKCS7Content::SIGNED_DATA, ", signedData: "},
    {ZOVASNOID::VALUE_PKCS7EnvelopedDataID, ZOVASNPKCS7Content::ENVELOPED_DATA, ", envelopedData: "},
};

const ContentKind* kindOf(const ZOVASNObjectID& contentType) {
    for (const ContentKind& kind : kContentKinds) {
        if (contentType.is_equal(kind.type)) return &kind;
    }
    return nullptr;
}

}  // namespace

ZOVASNContent::ZOVASNContent(ZOVASNSecurityType security) : ContentOf(security) {}
ZOVASNContent::~ZOVASNContent() = default;

ZOVASNPKCS7Content::ZOVASNPKCS7Content(ZOVASNSecurityType security) : ContentOf(security) {}
ZOVASNPKCS7Content::~ZOVASNPKCS7Content() = default;

ZOVASNContentInfo::ZOVASNContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // Plain data may be a list of bags with clear keys, and being secure passes down only one level.
    content.value.data.set_secure(security);
    register_members(*this, contentType, optional(content));
}
ZOVASNContentInfo::~ZOVASNContentInfo() = default;

ZOVASNPKCS7Any::ZOVASNPKCS7Any(ZOVASNSecurityType security) : ZOVASNAny(security) {}
ZOVASNPKCS7Any::~ZOVASNPKCS7Any() = default;

int ZOVASNPKCS7Any::read(ZOVASNCBuffer& in) {
    auto* const owner = dynamic_cast<ZOVASNPKCS7*>(get_parent() ? get_parent()->get_parent() : nullptr);
    if (owner && this == &owner->content.value && owner->contentType.is_equal(ZOVASNOID::VALUE_PKCS7SignedDataID)) {
        ZOV_RETURN_IF_ERROR(set_syntax(&owner->typedContent.value.signedData));
    }
    return ZOVASNAny::read(in);
}

ZOVASNPKCS7::ZOVASNPKCS7(ZOVASNSecurityType security) : ZOVASNSequence(security), typedContent(security) {
    register_members(*this, contentType, optional(content));
}
ZOVASNPKCS7::~ZOVASNPKCS7() = default;

int ZOVASNPKCS7::read(ZOVASNCBuffer& in) {
    forgetTypedContent();
    ZOV_RETURN_IF_ERROR(ZOVASNSequence::read(in));
    return is_present() ? decodeTypedContent() : 0;
}

void ZOVASNPKCS7::forgetTypedContent() {
    ZOVASNPKCS7Content& typed = typedContent.value;
    content.value.clear_syntax();
    // While it was the syntax of the raw content, the signed data had that as its parent.
    typed.signedData.set_parent(&typed);
    typed.clear_selection();
    typed.emptyi();
}

int ZOVASNPKCS7::decodeTypedContent() {
    const ContentKind* const kind = kindOf(contentType);
    if (!kind) return ASN_NO_SELECTION;
    ZOVASNObject& target = *typedContent.value[kind->alternative];
    // Signed data is there already. Decoding it again would replace the bytes that its certificates arrived in.
    if (!target.is_present()) {
        ZOVASNBuffer raw;
        ZOV_RETURN_IF_ERROR(content.value.write(raw));
        ZOV_RETURN_IF_ERROR(target.read(raw));
    }
    return typedContent.value.select(kind->alternative);
}

std::ostream& ZOVASNPKCS7::dump(std::ostream& out) const {
    contentType.dump(out << "{ contentType: ");
    const ContentKind* const kind = kindOf(contentType);
    if (!kind) return typedContent.dump(out << ", ?: ") << "}";
    return typedContent.value[kind->alternative]->dump(out << kind->dumpLabel) << "}";
}
