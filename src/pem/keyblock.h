// The private key in a PEM block.
#pragma once

#include "store/pem.h"

class ZOVASNPrivateKeyInfo;
class ZOVKRYAlgorithmFactory;
class ZOVPasswordEncryptor;

namespace zov::pem {

enum class KeyBody { NoKey, Key, KeyAndMore };

/// Tries PKCS#8, PKCS#1, encrypted PKCS#8 and the DEK-Info form, whatever the block's label. NoKey if none fits, as
/// with a wrong password. Only a DEK-Info vector that is not hexadecimal throws a ZOVException.
KeyBody decodeKeyBlock(const PemBlock& block, const ZOVPasswordEncryptor& password,
                       const ZOVKRYAlgorithmFactory* factory, ZOVASNPrivateKeyInfo& key);

}  // namespace zov::pem
