// The one thing that the two libraries' entry functions need.
#pragma once

class ZOVKRYAlgorithmFactory;

namespace zov::openssl {

/// A factory that the caller owns. Throws ZOVKRYException if OpenSSL cannot be brought up.
ZOVKRYAlgorithmFactory* newFactory();

}  // namespace zov::openssl
