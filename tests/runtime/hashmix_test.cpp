// The one hash of octets. A certificate's read tells its saved signed part from a changed one by this hash alone, so
// a change of any one octet, or of the length, must give another hash.
#include "internal/runtime/hashmix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

std::uint64_t hashOf(const std::string& octets) { return zov::hashBytes(zov::asBytes(octets)); }

// Lengths around the sixteen octets of a step, so that whole steps, the zeroed tail and an empty tail all occur.
TEST(HashBytes, EveryOctetAndTheLengthCount) {
    std::set<std::uint64_t> hashes;
    for (std::size_t length = 0; length <= 48; ++length) {
        const std::string zeros(length, '\0');
        EXPECT_TRUE(hashes.insert(hashOf(zeros)).second) << length << " zeros";
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = zeros;
            changed[at] = '\x80';
            EXPECT_TRUE(hashes.insert(hashOf(changed)).second) << length << " octets, changed at " << at;
        }
    }
}

}  // namespace
