// What validations learn of a CRL, kept for the next ones: only for the very octets that it was learnt from, and only
// for the lists seen last.
#include "support/forging.h"
#include "support/heapwatch.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

using namespace zovtest;

constexpr int kUnknown = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;

class CrlMemo : public testing::Test {
protected:
    const Identity root = makeCa("CN=Root");
    const Identity leaf = makeLeaf(root);
};

// Whichever octet of a list differs from one that a validator has just checked, the list is judged for itself: a
// change in the signed part or in the signature breaks the signature, one in the entries' serial number lists the leaf
// too, and none gets the verdicts of the genuine list, whose entries are lent by its source and known by the buffer
// that lends them.
TEST_F(CrlMemo, AListThatDiffersInAnyOctetIsJudgedForItself) {
    std::string near(zov::asText(leaf.tbs().serialNumber.bytes()));
    near.back() ^= 1;
    const std::string genuine = crlBy(root, {.entries = tlv(0x30, tlv(0x02, near) + tlv(0x18, timeIn(-60)))});
    const Engine kept({root.der()}, {}, {genuine});
    ASSERT_EQ(kept.validate(leaf.der()), 0);

    int judged = 0;
    for (size_t at = 0; at < genuine.size(); ++at) {
        std::string changed = genuine;
        changed[at] ^= 1;
        std::unique_ptr<Engine> engine;
        try {
            engine = std::make_unique<Engine>(Ders{root.der()}, Ders{}, Ders{changed});
        } catch (const ZOVASNException&) {
            continue;  // Not a list at all.
        }
        ++judged;
        EXPECT_EQ(engine->validate(leaf.der()), kUnknown) << "octet " << at;
        EXPECT_EQ(kept.validate(leaf.der()), 0) << "octet " << at;
    }
    // Every octet but a few of identifiers and lengths.
    EXPECT_GT(judged, static_cast<int>(genuine.size()) * 3 / 4);
}

// The facts of the last 64 lists are kept, and the least recently used leave for the 65th. The facts of a list hold a
// copy of its entries, which is freed when they leave. Its entries are an INTEGER drawn at random, so that only the
// list's own blocks hold them; the other lists are checked on a thread of their own, whose blocks never held them.
TEST_F(CrlMemo, TheLeastRecentlyUsedListLeavesForThe65th) {
    std::random_device random;
    std::string serial(16, '\0');
    for (char& octet : serial) octet = static_cast<char>(random());
    serial[0] = static_cast<char>(0x40 | (serial[0] & 0x3F));
    const std::string entries = tlv(0x30, tlv(0x02, serial) + tlv(0x18, timeIn(-60)));
    const Engine first({root.der()}, {}, {crlBy(root, {.entries = entries})});
    ASSERT_EQ(first.validate(leaf.der()), 0);

    Ders others;
    for (long i = 0; i < 64; ++i) others.push_back(crlBy(root, {.thisUpdate = -100 - i}));
    std::vector<int> freed;
    std::thread([&] {
        const HeapWatch watch(entries);
        for (const std::string& other : others) {
            EXPECT_EQ(Engine({root.der()}, {}, {other}).validate(leaf.der()), 0);
            freed.push_back(watch.leaks());
        }
    }).join();
    std::vector<int> expected(64, 0);
    expected.back() = 1;
    EXPECT_EQ(freed, expected);
    // Read anew, it says what it said.
    EXPECT_EQ(first.validate(leaf.der()), 0);
}

}  // namespace
