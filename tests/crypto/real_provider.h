// Reaching the provider over OpenSSL through its makers.
#pragma once

#include "support/genpkey.h"

#include <zov/crypto/zovkryutility.h>

#include <stdexcept>

namespace zovtest {

inline const ZOVKRYAlgorithmFactory& realProvider() { return *ZOVKRYUtility::getDefaultAlgorithmFactory(); }

template <class Algorithm>
std::unique_ptr<Algorithm> owned(Algorithm* made) {
    if (!made) throw std::runtime_error("the maker answered null");
    return std::unique_ptr<Algorithm>(made);
}

}  // namespace zovtest
