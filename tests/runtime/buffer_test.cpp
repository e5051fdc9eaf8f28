// Byte views and buffers.
#include "support/expect.h"

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovsafeptr.h>

#include <functional>

namespace {

using namespace zovtest;

// The text that a view's isValid(), a buffer's crop() and operator[] all give when they refuse a
// range.
constexpr char kBounds[] = "isValid() failed bounds check";

TEST(AsnBuffer, RefusesBadRangesAndChangesNothing) {
    ZOVASNBuffer buffer;
    buffer.append("0123456");
    ZOVASNCBuffer view = viewOf("0123456");
    const unsigned int word = 0;
    // The buffer and the view hold seven bytes. 0x80000000 is negative as a signed 32-bit length;
    // 1U << 30 words of four bytes come to 2^32 bytes, which 32 bits would cut to 0; 0x7FFFFFFF
    // more than seven overflows; and (1UL << 32) + 5 would pass for 5 if it were cut before the
    // check.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { view.set(nullptr, 0); }, "d == NULL"},
        {[&] { view.set(buffer.data, 0x80000000); }, "Length < 0"},
        {[&] { ZOVASNCBuffer(&word, 1U << 30); }, "Length < 0"},
        {[&] { ZOVASNCBuffer(view, 8); }, "underflow"},
        {[&] { view.resize(8); }, "Length > init_data_len"},
        {[&] { view.isValid(view.data - 1, 1); }, kBounds},
        {[&] { buffer.append(view.data, 0x7FFFFFFF); }, "Length < 0"},
        {[&] { buffer.extend(0x7FFFFFFF); }, "Length < 0"},
        {[&] { buffer.resize((1UL << 32) + 5); }, "Length < 0"},
        {[&] { buffer.crop(5, 2); }, kBounds},
        {[&] { buffer.crop(8); }, kBounds},
    };
    // The rows share one buffer and one view, so a refused call that changed either would also
    // spoil the rows after it. Hence both are compared after each row.
    for (const auto& row : cases) {
        // Named, not bound, as the check's lambda takes them.
        const auto& action = row.first;
        const auto& message = row.second;
        EXPECT_ZOV_THROW(action(), ZOVASNException, ASN_NO_MEMORY, message);
        EXPECT_EQ(bytesOf(buffer), "0123456");
        EXPECT_EQ(bytesOf(view), "0123456");
    }
}

TEST(AsnBuffer, EditsWithItsOwnBytesAsTheSource) {
    // Run for both kinds of memory, as the source of an edit must survive the growth of the block
    // it lies in, however that block is moved.
    for (const ZOVASNSecurityType type : {ASN_NORMAL, ASN_SECURE}) {
        ZOVASNBuffer buffer(type);
        std::string expected = "0123456789-42";
        buffer.append("0123456789");
        buffer.append_int(-42);
        // A length L becomes 2L by the append and 4L - 3 by the prepend: 13, 49, 193 and so on to
        // 49153 after six rounds. The block has to grow repeatedly while its own bytes are being
        // read.
        for (int round = 0; round < 6; ++round) {
            buffer.append(buffer);
            buffer.prepend(ZOVASNCBuffer(buffer.bytes().subspan(3)));
            expected += expected;
            expected = expected.substr(3) + expected;
        }
        // An end beyond the 49153 bytes is cut to the size, whereas a start beyond the size
        // throws. The crop drops two bytes and the assign one more, hence substr(3) below.
        buffer.crop(2, 1'000'000);
        buffer.assign(buffer.bytes().subspan(1));
        EXPECT_EQ(bytesOf(buffer), expected.substr(3));
    }
}

TEST(AsnBuffer, OrdersTheShorterFirst) {
    // Length decides before content: "zz" comes before "aaa" though z is greater than a. At equal
    // length the bytes compare as unsigned, so 0x80 is above 0x7F.
    EXPECT_LT(ZOVASNCBuffer::compare(viewOf("zz"), viewOf("aaa")), 0);
    EXPECT_GT(bufferOf("\x80").compare(bufferOf("\x7F")), 0);
    EXPECT_EQ(ZOVBuffer().compare(ZOVASNCBuffer()), 0);
}

// A secure block moves whenever it grows, so few moves mean linear time.
TEST(Buffer, ByteWiseAppendsRarelyMoveTheBytes) {
    ZOVBuffer buffer;
    buffer.setSensitiveData();
    int moves = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const unsigned char* const before = buffer.getValue();
        // append() returns the buffer, so the pointer is read after the growth. The comparison
        // adds 1 when the block has moved.
        moves += buffer.append('x').getValue() != before;
    }
    // Doubling from one byte passes a million after 20 moves, as 2^20 is 1,048,576. Growth by a
    // fixed step would need far more than 32.
    EXPECT_LT(moves, 32);
}

TEST(Buffer, ChangesAreSeenByCopiesOnlyInSharedMode) {
    // Each change starts from "abcd". Two rows read from the buffer's own bytes; an assign of no
    // bytes changes nothing; assignAt() keeps the low octet of 0x142, which is 0x42 or 'B';
    // crop(1, 3) leaves out the byte at its end index.
    const std::pair<std::function<void(ZOVFastBuffer&)>, const char*> changes[] = {
        {[](auto& b) { b.append('e'); }, "abcde"},
        {[](auto& b) { b += b; }, "abcdabcd"},
        {[](auto& b) { b.assign(2, b.getValue() + 1); }, "bc"},
        {[](auto& b) { b.assign(0UL, "x"); }, "abcd"},
        {[](auto& b) { b.prepend(bufferOf("_")); }, "_abcd"},
        {[](auto& b) { b.assignAt(1, 0x142); }, "aBcd"},
        {[](auto& b) { b.getMutableUnsafePtr()[0] = 'A'; }, "Abcd"},
        {[](auto& b) { b.crop(1, 3); }, "bc"},
        {[](auto& b) { b.truncate(1); }, "a"},
        {[](auto& b) { b.clear(); }, ""},
    };
    for (const auto& [change, result] : changes) {
        for (const bool shared : {false, true}) {
            ZOVFastBuffer buffer = bufferOf("abcd");
            buffer.setSensitiveData();
            // The mode has to be set before the copy is made. Without it a change must first part
            // the buffer from its copy, even when the change goes through the raw pointer of
            // getMutableUnsafePtr().
            if (shared) buffer.setShared();
            const ZOVBuffer copy = buffer;
            change(buffer);
            EXPECT_EQ(bytesOf(buffer), result);
            EXPECT_EQ(bytesOf(copy), shared ? result : "abcd");
            // The mark belongs to the buffer and not to its present bytes: even clear() leaves it
            // set.
            EXPECT_TRUE(buffer.isSensitiveData());
        }
    }
}

TEST(Buffer, TheSensitiveMarkFollowsTheBytes) {
    ZOVFastBuffer secret = bufferOf("secret");
    secret.setSensitiveData();
    // In these lines the target starts unmarked, and takes the mark from the bytes that it is
    // given.
    EXPECT_TRUE((bufferOf("a") += secret).isSensitiveData());
    EXPECT_TRUE(ZOVFastBuffer().prepend(secret).isSensitiveData());
    EXPECT_TRUE(ZOVFastBuffer().assign(secret, 2).isSensitiveData());
    EXPECT_TRUE(ZOVBuffer(secret.get()).isSensitiveData());
    ZOVASNBuffer out;
    secret.write(out);
    EXPECT_TRUE(out.isSecure());

    const ZOVBuffer plain = bufferOf("plain");
    // A marked target keeps its mark when plain bytes are assigned to it. The mark then shows on
    // the source as well, although that is const, since the two share their bytes.
    secret = plain;
    EXPECT_TRUE(plain.isSensitiveData());
}

TEST(Buffer, ChecksIndexesAndCounts) {
    ZOVFastBuffer buffer(17, 0x0A);
    // 17 bytes have the indexes 0 to 16, so the size itself is already refused.
    EXPECT_ZOV_THROW(buffer[17], ZOVASNException, ASN_NO_MEMORY, kBounds);
    EXPECT_ZOV_THROW(buffer.assignAt(0x80000000, 'x'), ZOVASNException, ASN_NO_MEMORY, "index < 0");
    EXPECT_ZOV_THROW(buffer.assign((1UL << 32) + 5, "12345"), ZOVASNException, ASN_NO_MEMORY, "Length < 0");
    std::ostringstream out;
    // Sixteen bytes go on a line and the seventeenth starts another. The 10 written afterwards
    // shows that dump() gives the stream back in decimal; in hexadecimal it would read "a".
    buffer.dump(out) << ' ' << 10;
    EXPECT_EQ(out.str(), "\n0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a\n0a 10");
}

// Counts its deletions in an integer that belongs to the test, so the count can be read after the
// node has gone.
struct Node {
    explicit Node(int& deletions) : deletions(deletions) {}
    ~Node() { ++deletions; }
    int& deletions;
    ZOVSharedPtr<Node> next;
};

TEST(SharedPtr, DeletesOnceWhateverIsAssigned) {
    int deletions = 0;
    ZOVSharedPtr<Node> head(new Node(deletions));
    head->next.reset(new Node(deletions));
    // A reset to the pointer already held must not delete the node, which would leave the pointer
    // dangling.
    head.reset(head.get());
    EXPECT_EQ(deletions, 0);
    head = head->next;  // The source lives inside the object that the assignment releases.
    // The first node has gone, while the second lives on because head took hold of it before
    // letting go of the first.
    EXPECT_EQ(deletions, 1);
    head = ZOVSharedPtr<Node>();
    EXPECT_EQ(deletions, 2);

    EXPECT_ZOV_THROW(*head, ZOVException, ZOV_ERR_INVALID_DATA, "Attempting to use invalid object pointer");
    // A null pointer is refused by reset(), whereas assigning an empty pointer, as above, is the
    // way to let go.
    EXPECT_ZOV_THROW(head.reset(nullptr), ZOVException, ZOV_ERR_INVALID_DATA);
    EXPECT_ZOV_THROW(ZOVSafePtr<void>().get(), ZOVException, ZOV_ERR_INVALID_DATA, "Attempting to use invalid pointer");
}

}  // namespace
