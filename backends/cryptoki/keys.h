// Private keys on a token, and the records that name them.
#pragma once

#include "token.h"

#include <zov/crypto/zovkrykey.h>

class ZOVASNTBSCertificate;

namespace zov::cryptoki {

/// A template for the token's objects of one class, and for those of them with one CKA_ID.
Attributes objectsOf(CK_OBJECT_CLASS objectClass);
Attributes objectsOf(CK_OBJECT_CLASS objectClass, const ZOVBuffer& id);

/// The one private key with this CKA_ID. None, or several, throw ZOVPKCS11_ERR_INVALID_OBJECTID.
CK_OBJECT_HANDLE findPrivateKey(const Token& token, const ZOVBuffer& id);

/// The key of FORMAT_PKCS11 that goes with a certificate, which gives it its algorithm, size and subject.
ZOVKRYKey keyRecord(const Token& token, const ZOVBuffer& id, const ZOVASNTBSCertificate& certificate);
/// The CKA_ID in such a key. A key on another token throws ZOVPKCS11_ERR_TOKEN_LABEL_MISMATCH.
ZOVBuffer idInRecord(const Token& token, const ZOVKRYKey& key);

/// Adds what makes a private, sensitive object of a PKCS#8 key. Any key but RSA and EC, which the token could store
/// but this back end never use or give back, throws ZOVPKCS11_ERR_INVALID_KEY.
void addPrivateKey(Attributes& attributes, const ZOVKRYKey& key);

}  // namespace zov::cryptoki
