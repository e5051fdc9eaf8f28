// A password or PIN held masked in memory.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <mutex>

/// The mask keeps the password from showing in a core dump or in swap; it is no defence against someone who can read
/// the process and knows this class. It needs no provider, and threads may share a holder.
class ZOV_API ZOVPasswordEncryptor {
public:
    /// Holds no password.
    ZOVPasswordEncryptor() = default;
    /// Takes the bytes and leaves `password` wiped and empty. Copies of that buffer are wiped when the last one goes.
    explicit ZOVPasswordEncryptor(ZOVBuffer& password);
    ZOVPasswordEncryptor(const ZOVPasswordEncryptor& other);
    virtual ~ZOVPasswordEncryptor();

    virtual ZOVPasswordEncryptor& operator=(const ZOVPasswordEncryptor& other);

    /// In bytes.
    unsigned int getLength() const;
    /// The clear password in a new sensitive buffer. Keep it no longer than it is needed.
    ZOVFastBuffer getPassword() const;

private:
    mutable std::mutex mutex_;
    ZOVASNBuffer mask_{ASN_SECURE};
    ZOVASNBuffer masked_{ASN_SECURE};
};
