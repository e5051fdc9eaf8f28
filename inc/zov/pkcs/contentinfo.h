// The PKCS #7 envelope (RFC 2315, 7), in a form that goes by the content's shape and one that goes by its type.
#pragma once

#include <zov/pkcs/signeddata.h>

namespace zov {

/// The five kinds of content. Decoding selects the first that accepts the element.
template <class SignedData>
class ZOV_API ContentOf : public ZOVASNChoice {
public:
    enum Alternative { DATA, ENCRYPTED_DATA, DIGESTED_DATA, SIGNED_DATA, ENVELOPED_DATA };

    ZOVASNOctetString data;
    ZOVASNEncryptedData encryptedData;
    ZOVASNDigestedData digestedData;
    SignedData signedData;
    ZOVASNEnvelopedData envelopedData;

protected:
    explicit ContentOf(ZOVASNSecurityType security) : ZOVASNChoice(security) {
        register_members(*this, data, encryptedData, digestedData, signedData, envelopedData);
    }
};

}  // namespace zov

class ZOV_API ZOVASNContent : public zov::ContentOf<ZOVASNPKCSSignedData> {
public:
    explicit ZOVASNContent(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNContent() override;
};

class ZOV_API ZOVASNPKCS7Content : public zov::ContentOf<ZOVASNPKCS7SignedData> {
public:
    explicit ZOVASNPKCS7Content(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS7Content() override;
};

/// Decoding neither consults nor checks the content type. In a secure one, plain data is secure too.
class ZOV_API ZOVASNContentInfo : public ZOVASNSequence {
public:
    explicit ZOVASNContentInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNContentInfo() override;

    ZOVASNObjectID contentType;
    ZOVASNExplicit<ZOVASNContent, 2, 0u> content;  ///< OPTIONAL
};

class ZOV_API ZOVASNContents : public ZOVASNSequenceOf<ZOVASNContentInfo> {
public:
    using ZOVASNSequenceOf::ZOVASNSequenceOf;
};

/// The raw content of a ZOVASNPKCS7. Anywhere else it is a plain ANY.
class ZOV_API ZOVASNPKCS7Any : public ZOVASNAny {
public:
    explicit ZOVASNPKCS7Any(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS7Any() override;

    /// Signed data goes straight into the owner's typed content, and so may have an indefinite length.
    int read(ZOVASNCBuffer& in) override;

private:
    friend class ZOVASNPKCS7;
};

/// A message whose content is decoded as its content type says.
class ZOV_API ZOVASNPKCS7 : public ZOVASNSequence {
public:
    explicit ZOVASNPKCS7(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS7() override;

    /// ASN_NO_SELECTION for a content type other than the five, ASN_NO_MORE_DATA for a message without content.
    /// When only the content is at fault, the envelope stays decoded and the view stands behind it.
    int read(ZOVASNCBuffer& in) override;
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNObjectID contentType;
    ZOVASNExplicit<ZOVASNPKCS7Any, 2, 0u> content;  ///< OPTIONAL
    /// Not a component: read() fills it, and selects an alternative only when it succeeds.
    ZOVASNExplicit<ZOVASNPKCS7Content, 2, 0u> typedContent;

private:
    void forgetTypedContent();
    int decodeTypedContent();
};
