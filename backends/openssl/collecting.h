// The incremental operations of the ciphers and coders. Their Final gives the whole result, so they gather the input
// and run the one-shot operation on it.
#pragma once

#include <zov/crypto/zovkryalgorithm.h>

namespace zov::openssl {

class Collector {
public:
    void start() noexcept { input_.clear(); }
    void add(const ZOVASNCBuffer& data) { input_.append(data); }
    /// Leaves the collector empty.
    ZOVASNBuffer take() noexcept { return std::move(input_); }

private:
    ZOVASNBuffer input_{ASN_SECURE};
};

class CollectingEncryption : public ZOVKRYEncryptionAlgorithm {
public:
    void encryptDataInit() final { input_.start(); }
    void encryptDataUpdate(const ZOVASNCBuffer& data) final { input_.add(data); }
    ZOVBuffer encryptDataFinal() final { return encryptData(input_.take()); }

private:
    Collector input_;
};

class CollectingDecryption : public ZOVKRYDecryptionAlgorithm {
public:
    void decryptDataInit() final { input_.start(); }
    void decryptDataUpdate(const ZOVASNCBuffer& data) final { input_.add(data); }
    ZOVBuffer decryptDataFinal() final { return decryptData(input_.take()); }

private:
    Collector input_;
};

}  // namespace zov::openssl
