// A running digest, for the digest objects and for the signatures, which hash their own input.
#pragma once

#include "libcrypto.h"

#include <array>

namespace zov::openssl {

/// Its digest context is made when the first message begins, so that an object that never hashes, such as a
/// verification made only to import its key, costs no context.
class Hasher {
public:
    /// Failures are thrown with the code `error`.
    Hasher(Hash hash, int error) : method_(fetch(hash)), error_(error) {}
    // Only finish() writes a digest, and it has a context by then.
    ~Hasher() {
        if (state_) OPENSSL_cleanse(digest_.data(), digest_.size());
    }

    void start() noexcept { running_ = false; }

    void add(Bytes data) {
        if (!running_) begin();
        running_ = true;
        check(EVP_DigestUpdate(state_.get(), data.data(), data.size()) == 1, error_);
    }

    /// The digest, valid until the next finish. What is added afterwards begins a new message.
    Bytes finish() {
        if (!running_) add({});
        running_ = false;
        unsigned int length = 0;
        check(EVP_DigestFinal_ex(state_.get(), digest_.data(), &length) == 1, error_);
        return {digest_.data(), length};
    }

    Bytes digest(Bytes data) {
        start();
        add(data);
        return finish();
    }

private:
    void begin() {
        if (!state_) {
            state_.reset(EVP_MD_CTX_new());
            check(state_ != nullptr, error_);
        }
        check(EVP_DigestInit_ex2(state_.get(), method_, nullptr) == 1, error_);
    }

    const EVP_MD* method_;
    Handle<EVP_MD_CTX, EVP_MD_CTX_free> state_;
    int error_;
    bool running_ = false;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest_{};
};

}  // namespace zov::openssl
