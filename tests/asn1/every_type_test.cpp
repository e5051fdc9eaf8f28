// Hostile input against a schema that uses every type.
#include "support/every_type.h"

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

TEST(AsnEveryType, TheFuzzerStartsFromTheSample) {
    EXPECT_EQ(toHex(readFile(sourcePath("fuzz/corpus/asn1/sample"))), toHex(everyTypeSample()));
}

TEST(AsnEveryType, SurvivesEveryTruncationAndMutation) {
    const std::string sample = everyTypeSample();
    // The untouched sample has to read without fault first, since otherwise a fault in the loop
    // would say nothing about the change made there.
    ASSERT_STREQ(faultInReading(sample), nullptr);
    for (std::size_t at = 0; at < sample.size(); ++at) {
        // The first input ends before byte `at`, so position 0 gives the empty input; the second
        // lacks just that byte, which leaves the lengths written before it one too high.
        std::vector<std::string> inputs = {sample.substr(0, at), sample.substr(0, at) + sample.substr(at + 1)};
        const int original = sample[at];
        for (const int byte : {0, 0x80, 0xFF, original + 1, original - 1, original ^ 0x20}) {
            // The cast keeps the low eight bits, so neighbours wrap: 0x00 less one becomes 0xFF.
            inputs.push_back(sample);
            inputs.back()[at] = static_cast<char>(byte);
        }
        for (const std::string& input : inputs) ASSERT_STREQ(faultInReading(input), nullptr) << toHex(input);
    }
}

}  // namespace
