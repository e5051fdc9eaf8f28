// The crypto provider over a token's keys.
#pragma once

#include "token.h"

#include <zov/crypto/zovkryalgorithmfactory.h>

namespace zov::cryptoki {

/// It and the objects that it makes keep the token's session open.
std::unique_ptr<ZOVKRYAlgorithmFactory> makeFactory(std::shared_ptr<Token> token);

}  // namespace zov::cryptoki
