// The library's own SHA-2 (FIPS 180-4), which needs no provider.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <array>
#include <cstdint>

class ZOVDuvidedaKRYUtility {
public:
    class Algorithm {
    public:
        /// Selects the algorithm of a built-in object: a hash for a digest or an HMAC, the others for a signature.
        enum ID : int { SHA256, SHA384, SHA512, SHA224, SHA256WithRSA, SHA384WithRSA, SHA512WithRSA, SHA224WithRSA };
    };
};

using zovint64 = std::uint64_t;

/// Hashes whole messages, any number one after the other. Results are sensitive, and the state is wiped at the end.
class ZOV_API zovDuvidedaKRYUtilitySHA2 {
public:
    virtual ~zovDuvidedaKRYUtilitySHA2();
    virtual ZOVBuffer digestData(const ZOVASNCBuffer& message) = 0;
};

class ZOV_API zovDuvidedaKRYUtilitySHA256 : public zovDuvidedaKRYUtilitySHA2 {
public:
    /// False selects SHA-224.
    explicit zovDuvidedaKRYUtilitySHA256(bool fullLength) : fullLength_(fullLength) {}
    ~zovDuvidedaKRYUtilitySHA256() override;

    ZOVBuffer digestData(const ZOVASNCBuffer& message) override;
    /// The bare steps, which pad nothing. A block is 64 bytes.
    void digestDataInit();
    void digestDataUpdate(const unsigned char* block);
    ZOVBuffer digestDataFinal();

private:
    bool fullLength_;
    std::array<std::uint32_t, 8> state_{};
};

class ZOV_API zovDuvidedaKRYUtilitySHA512 : public zovDuvidedaKRYUtilitySHA2 {
public:
    /// False selects SHA-384.
    explicit zovDuvidedaKRYUtilitySHA512(bool fullLength);
    ~zovDuvidedaKRYUtilitySHA512() override;

    ZOVBuffer digestData(const ZOVASNCBuffer& message) override;
    /// The bare steps, which pad nothing. A block is 128 bytes.
    void digestDataInit();
    void digestDataUpdate(const unsigned char* block);
    ZOVBuffer digestDataFinal();

private:
    bool fullLength_;
    std::array<zovint64, 8> state_{};
};
