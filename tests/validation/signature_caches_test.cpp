// Validations over the provider's caches of keys and verdicts: a certificate changed after the original's verdict was
// kept fails, and a validation writes the same trace whether the caches know its signatures or not.
#include "crypto/forgetsignatures.h"
#include "support/forging.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace zovtest;

class SignatureCaches : public testing::Test {
protected:
    const Identity root = makeCa("CN=Root");
    const Identity ca = makeCa("CN=CA", &root);
    const Identity leaf = makeLeaf(ca);
    const Engine engine{{root.der()}};
};

// The last octet of the serial number, which nothing but the signature covers.
std::string withSerialChanged(const Identity& identity) {
    std::string der = identity.der();
    const std::string serial = derOf(identity.tbs().serialNumber);
    const size_t at = der.find(serial);
    if (at == std::string::npos) throw std::runtime_error("no serial number");
    der[at + serial.size() - 1] ^= 0x01;
    return der;
}

TEST_F(SignatureCaches, ACertificateChangedByOneOctetFailsAfterTheOriginalPassed) {
    ASSERT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
    EXPECT_NE(engine.validate(withSerialChanged(leaf), {ca.der()}), 0);
    EXPECT_NE(engine.validate(leaf.der(), {withSerialChanged(ca)}), 0);
    EXPECT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
}

TEST_F(SignatureCaches, AValidationTracesTheSameWithTheirVerdictsKept) {
    // What a first use builds once, such as the provider itself, is built before the trace begins.
    ASSERT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
    const auto traced = [&] {
        const TraceCapture capture;
        EXPECT_EQ(engine.validate(leaf.der(), {ca.der()}), 0);
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, std::string, std::string>> seen;
        for (const TraceRecord& record : capture.records) {
            seen.emplace_back(record.component, record.event, record.depth, record.line, record.source, record.text);
        }
        return seen;
    };
    ASSERT_GE(zov::forgetSignatures(), 1U);
    const auto cold = traced();
    const auto warm = traced();
    EXPECT_GT(cold.size(), 10U);
    EXPECT_EQ(cold, warm);
}

}  // namespace
