// Signing a new certificate or request.
#pragma once

#include <zov/crypto/zovkryutility.h>

namespace zov {

/// As ZOVKRYUtility::signData. But a Diffie-Hellman key cannot sign, so under the identifier VALUE_DiffieHellman a
/// single zero bit stands where the signature would be.
void signOrPlaceholder(const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm, const ZOVBuffer& der,
                       ZOVASNBitString& signature, const ZOVKRYAlgorithmFactory* factory);

}  // namespace zov
