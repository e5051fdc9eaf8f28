// Base64 (RFC 4648, 4).
#include "algorithms.h"
#include "collecting.h"

namespace zov::openssl {
namespace {

// Converts between bytes and Base64 text, in one call or in pieces. The piecewise form only
// collects: Init starts the collector, Update adds to it, and Final passes everything to the
// one-shot method, so no output exists before Final and the whole input is held until then.
// Decoding first drops white space, then checks the padding, which OpenSSL's block decoder does
// not do strictly.
class Base64Encoding final : public ZOVKRYEncodeAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYEncodeAlgorithm", ZOVKRYEncodeAlgorithm)

    ZOVBuffer encodeData(const ZOVASNCBuffer& data) override {
        // Each started group of 3 bytes becomes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8,
        // plus the NUL, which EVP_EncodeBlock leaves out of the length it returns.
        const Bytes bytes = data.bytes();
        // One more for the NUL that OpenSSL appends.
        return produce((bytes.size() + 2) / 3 * 4 + 1, data.security,
                       [&](unsigned char* out) { return EVP_EncodeBlock(out, dataOf(bytes), lengthOf(bytes)); });
    }
    void encodeDataInit() override { input_.start(); }
    void encodeDataUpdate(const ZOVASNCBuffer& data) override { input_.add(data); }
    ZOVBuffer encodeDataFinal() override { return encodeData(input_.take()); }

private:
    Collector input_;
};

ZOVBuffer withoutWhiteSpace(const ZOVASNCBuffer& text) {
    return produce(text.data_len, text.security, [&](unsigned char* out) {
        size_t length = 0;
        for (const unsigned char c : text.bytes()) {
            // The range from tab to carriage return also covers line feed, vertical tab and form
            // feed.
            if (c != ' ' && (c < '\t' || c > '\r')) out[length++] = c;
        }
        return length;
    });
}

class Base64Decoding final : public ZOVKRYDecodeAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYDecodeAlgorithm", ZOVKRYDecodeAlgorithm)

    ZOVBuffer decodeData(const ZOVASNCBuffer& data) override {
        const ZOVBuffer compact = withoutWhiteSpace(data);
        const std::string_view text = asText(compact.bytes());
        if (text.empty()) return compact;

        // OpenSSL reads '=' as a zero digit wherever it stands, and counts the padding into its result.
        const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
        // "QQ==" passes, its first '=' being at 4 - 2 = 2; "Q=Q=" fails, with one at 1, before 4 -
        // 1 = 3. Without any '=', find() gives npos, which passes.
        check(text.size() % 4 == 0 && text.find('=') >= text.size() - padding, ZOVKRY_ERR_DECODE_FAILED);
        const size_t padded = text.size() / 4 * 3;
        return produce(padded, data.security, [&](unsigned char* out) {
            const int written = EVP_DecodeBlock(out, compact.getValue(), lengthOf(compact.bytes()));
            // A character outside the alphabet makes the result -1, which differs from the full
            // size.
            check(written == static_cast<int>(padded), ZOVKRY_ERR_DECODE_FAILED);
            // For "QQ==" this is 3 - 2 = 1 byte.
            return padded - padding;
        });
    }
    void decodeDataInit() override { input_.start(); }
    void decodeDataUpdate(const ZOVASNCBuffer& data) override { input_.add(data); }
    ZOVBuffer decodeDataFinal() override { return decodeData(input_.take()); }

private:
    Collector input_;
};

}  // namespace

ZOVKRYEncodeAlgorithm* newBase64Encoding() { return new Base64Encoding; }

ZOVKRYDecodeAlgorithm* newBase64Decoding() { return new Base64Decoding; }

}  // namespace zov::openssl
