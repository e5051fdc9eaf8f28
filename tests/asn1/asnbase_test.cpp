// One element: identifier, length, OPTIONAL and DEFAULT, the cached encoding, texts and secrecy.
#include "asn1/readstate.h"
#include "engine.h"
#include "support/der.h"
#include "support/heapwatch.h"

#include <zov/asn1/asnoid.h>

#include <sstream>

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// Puts single elements through setting, reading, writing, printing and comparing, and checks the
// exact octets as hex together with the status codes. An expected string is either the encoding or
// `failure(code)`, so one comparison covers both outcomes. Several cases write first and change
// something afterwards, since that order is what would expose a cached encoding that outlived its
// value. Small local subclasses count or log the engine's virtual calls, and a lambda without
// captures serves as a hook where the moment of the call matters.
struct CountingSequence : ZOVASNSequence {
    CountingSequence() { register_children(number); }
    int encode_value(ZOVASNBuffer& out) const override {
        ++encodings;
        return ZOVASNSequence::encode_value(out);
    }
    ZOVASNInteger number;
    // Mutable because encode_value is const. Compared with the number of writes, it shows whether
    // a cached encoding was reused.
    mutable int encodings = 0;
};

// Writes what it can: a part that fails is left out, and the next one takes its place in the buffer.
struct Lenient : ZOVASNSequence {
    Lenient() {
        written.register_children(number);
        failing.register_children(written, unwritable);
        after.register_children(two);
        register_children(failing, after);
    }
    int encode_value(ZOVASNBuffer& out) const override {
        // The status is dropped, so the error from `unwritable` does not end the write. By then
        // `written` has already produced 3003020101, which must not turn up in the result.
        failing.write(out);
        return after.write(out);
    }
    ZOVASNSequence written;  // Complete before its parent fails.
    ZOVASNInteger number;
    ZOVASNSequence failing;
    ZOVASNObjectID unwritable;  // Present, but one arc cannot be encoded.
    ZOVASNSequence after;
    ZOVASNInteger two;
};

std::string displayOf(const ZOVASNObject& object) {
    ZOVASNBuffer out;
    EXPECT_EQ(object.display(out), 0);
    return bytesOf(out);
}

TEST(AsnObject, IdentifiersRoundTripAtEveryWidth) {
    // Tags up to 30 sit in the low five bits of the first octet; from 31 on those bits are all
    // ones and the tag follows in groups of seven bits. Tag 128 of class 2 gives 9f, then 81 00.
    // The last row needs five groups for 32 bits, the first of them holding just four: 8f.
    const struct {
        int tagClass;
        unsigned int tag;
        std::string hex;
    } cases[] = {{0, 30, "1e"},
                 {0, 31, "1f1f"},
                 {1, 127, "5f7f"},
                 {2, 128, "9f8100"},
                 {3, 16384, "df818000"},
                 {0, 0xFFFFFFF, "1fffffff7f"},
                 {0, 0xFFFFFFFF, "1f8fffffff7f"}};
    for (const auto& c : cases) {
        ZOVASNNull null;
        null.set_class(c.tagClass);
        null.set_tag(c.tag);
        // A NULL has no content, so the length octet 00 is all that follows the identifier.
        EXPECT_EQ(writeHex(null), c.hex + "00");
        ZOVASNAny any;
        ASSERT_EQ(readHex(any, c.hex + "00"), 0);
        EXPECT_EQ(any.get_tag(), c.tag);
        EXPECT_EQ(any.get_class(), c.tagClass);
    }
}

// Any int is kept as the class, though only the four have room beside the other flags: the rest are written as
// universal, match only themselves and pass on to a DEFAULT, as the four do.
TEST(AsnObject, AClassOutsideTheFourReadsBackAsSet) {
    // Two positive values beyond 3, a negative one and one with a high bit set: a class squeezed
    // into two bits would read back as something else.
    for (const int tagClass : {4, 7, -1, 1 << 30}) {
        ZOVASNOctetString string;
        string.set_class(tagClass);
        string.set_tag(5);
        EXPECT_EQ(string.get_class(), tagClass);
        EXPECT_TRUE(string.check_type(5, tagClass));
        EXPECT_FALSE(string.check_type(5, ASN_UNIVERSAL));
        // The octet 05 says class 0, tag 5. The tag agrees, so the refusal comes from the class
        // alone.
        EXPECT_EQ(readHex(string, "050162"), ASN_WRONG_TYPE) << "none of the four is the class that was set";
        EXPECT_EQ(string.get_class(), tagClass);
        string.set_value(zov::asBytes(std::string_view("b")));
        EXPECT_EQ(writeHex(string), "050162");
        // The default is an object of its own, created after the class was set, and has to take
        // that class over.
        ASSERT_EQ(string.set_default_value(reinterpret_cast<const unsigned char*>("a"), 1), 0);
        EXPECT_EQ(string.get_default_value()->get_class(), tagClass);

        ZOVASNSequence sequence;
        ZOVASNNull null;
        sequence.register_children(null);
        sequence.set_class(tagClass);
        EXPECT_EQ(displayOf(sequence),
                  "COMPOSITE-OBJECT(tag=16, class=" + std::to_string(tagClass) + ") {OBJECT(tag=5, class=0)}");
        // One of the four again replaces it.
        sequence.set_class(ASN_CONTEXT_SPECIFIC);
        EXPECT_EQ(sequence.get_class(), ASN_CONTEXT_SPECIFIC);
        // b0 is class 2 in the top two bits (80), the constructed bit (20) and tag 16 (10). With a
        // class outside the four, the top bits are zero and 30 remains.
        EXPECT_EQ(writeHex(sequence), "b0020500");
        sequence.set_class(tagClass);
        EXPECT_EQ(writeHex(sequence), "30020500");

        // An ANY takes the class of what it reads.
        ZOVASNAny any;
        any.set_class(tagClass);
        ASSERT_EQ(readHex(any, "c10100"), 0);
        EXPECT_EQ(any.get_class(), ASN_PRIVATE);
    }
    // A constructor's identifier too.
    ZOVASNImplicit<ZOVASNInteger, 6, 3> tagged;
    EXPECT_EQ(tagged.get_class(), 6);
    EXPECT_TRUE(tagged.check_type(3, 6));
    tagged.value.set_value(1L);
    EXPECT_EQ(writeHex(tagged), "030101");
}

TEST(AsnObject, LengthsAreMinimal) {
    // The pairs stand on both sides of each step: 127 still fits one octet, 128 needs the prefix
    // 81, and 65536 needs three length octets, 83 010000.
    const std::pair<unsigned int, std::string> cases[] = {
        {0, "00"},       {127, "7f"},       {128, "8180"},       {255, "81ff"},
        {256, "820100"}, {65535, "82ffff"}, {65536, "83010000"}, {16777216, "8401000000"}};
    for (const auto& [length, hex] : cases) {
        std::string content(length, 'x');
        // Different octets at the two ends make a shift or a cut by one visible, which a run of
        // equal octets would hide.
        if (length != 0) content.front() = content.back() = 'y';
        ZOVASNOctetString string;
        string.set_value(zov::asBytes(content));
        ZOVASNBuffer out;
        // There is no encoding yet to take the length from. After the write below, the same call
        // succeeds.
        EXPECT_EQ(string.write_length(out), ASN_INVALID_ENCODING);
        ASSERT_EQ(string.write(out), 0);
        // EXPECT_TRUE instead of EXPECT_EQ, so that a mismatch does not print up to 16 MB of
        // content.
        EXPECT_TRUE(bytesOf(out) == fromHex("04" + hex) + content) << length;
        out.clear();
        ASSERT_EQ(string.write_length(out), 0);
        EXPECT_EQ(toHex(bytesOf(out)), hex);
    }
}

TEST(AsnObject, ReadsLenientlyAndRefusesWithTheViewRestored) {
    // The first two rows take lengths longer than needed, even six octets with leading zeros. A
    // length of ffffffff still fits 32 bits and fails for lack of data, while 0100000001 does not
    // fit and is an overflow. The tag 1f9080808002 overflows too: its groups add up to 2^32 + 2.
    // Identifier 22 is an INTEGER with the constructed bit set.
    expectReadings<ZOVASNInteger>({
        {"02 8101 05", "020105"},
        {"02 86000000000001 05", "020105"},
        {"", failure(ASN_NO_MORE_DATA)},
        {"02", failure(ASN_NO_MORE_DATA)},
        {"02 8200", failure(ASN_NO_MORE_DATA)},
        {"02 02 05", failure(ASN_NO_MORE_DATA)},
        {"02 84ffffffff 05", failure(ASN_NO_MORE_DATA)},
        {"02 850100000001 05", failure(ASN_VALUE_OVERFLOW)},
        {"1f9080808002 01 05", failure(ASN_VALUE_OVERFLOW)},
        {"04 01 05", failure(ASN_WRONG_TYPE)},
        {"82 01 05", failure(ASN_WRONG_TYPE)},
        {"22 01 05", failure(ASN_MUST_BE_PRIMITIVE)},
        {"02 80 05 0000", failure(ASN_INDEFINITE_NOT_ALLOWED)},
    });

    ZOVASNInteger number;
    // The 1 stands for the octet 07, which belongs to whatever follows and has to stay in the
    // view.
    EXPECT_EQ(readHex(number, "020105 07", 1), 0);
    // A failed read also discards the 5 that the read before it stored, so the write has nothing
    // to fall back on.
    EXPECT_EQ(readHex(number, "0202"), ASN_NO_MORE_DATA);
    EXPECT_FALSE(number.is_present());
    EXPECT_EQ(writeHex(number), failure(ASN_VALUE_NOT_SET));
}

TEST(AsnObject, OptionalIsAbsentOnlyWhenItsElementIsNotNext) {
    ZOVASNInteger number;
    number.set_optional(true);
    // Given a value first, so that its absence below is the work of the read and not the initial
    // state.
    number.set_value(1);
    // Another element comes next: the read succeeds, consumes none of the three octets and leaves
    // the number absent.
    EXPECT_EQ(readHex(number, "040141", 3), 0);
    EXPECT_FALSE(number.is_present());
    EXPECT_EQ(readHex(number, ""), 0);
    EXPECT_EQ(writeHex(number), "");
    // The identifier matches, so this is the number's own element, cut short. OPTIONAL does not
    // excuse that.
    EXPECT_EQ(readHex(number, "0205"), ASN_NO_MORE_DATA);
}

TEST(AsnObject, DefaultIsLeftOutUnlessTheModeKeepsIt) {
    CountingSequence outer;
    outer.number.set_default_value(5);
    ASSERT_EQ(readHex(outer, "3000"), 0);
    EXPECT_EQ(numberOf(outer.number), 5);
    ZOVASNBuffer content;
    // get_encoding yields the content octets without identifier and length, and it works for a
    // value that comes from the DEFAULT.
    EXPECT_EQ(outer.number.get_encoding(content), 0);
    EXPECT_EQ(hexOf(content.bytes()), "05");

    ASSERT_EQ(readHex(outer, "3003 020105"), 0);
    // The value was spelled out in the input, but it equals the DEFAULT and is dropped on writing.
    EXPECT_EQ(writeHex(outer), "3000");
    outer.set_bug56mode(true);  // After a write, so a stale cache would show.
    EXPECT_EQ(writeHex(outer), "3003020105");
    // The mode keeps a value that was given, even if it equals the DEFAULT. Once emptied, the
    // number has none, and the sequence is written empty again.
    outer.number.empty();
    EXPECT_EQ(writeHex(outer), "3000");
    outer.set_bug56mode(false);
    outer.number.set_value(6);
    EXPECT_EQ(writeHex(outer), "3003020106");
}

TEST(AsnObject, OnlyThePathOfAChangeIsEncodedAgain) {
    CountingSequence left;
    CountingSequence right;
    ZOVASNSequence root;
    root.register_children(left, right);
    left.number.set_value(1);
    // `right` still lacks its number, and a sequence is present once its mandatory components are.
    EXPECT_FALSE(root.is_present());
    right.number.set_value(2);
    EXPECT_EQ(writeHex(root), "300a30030201013003020102");
    EXPECT_TRUE(root.check_encode_flags(true));

    // A new tag changes the octets just as a new value does, so it has to invalidate `right` and
    // `root`, while the encoding of `left` stays usable.
    right.number.set_tag(10);
    EXPECT_TRUE(root.check_encode_flags(false));
    EXPECT_EQ(writeHex(root), "300a300302010130030a0102");
    EXPECT_EQ(writeHex(root), "300a300302010130030a0102");
    // Three writes of the root in total: `left` was encoded for the first one, `right` for the
    // first and again after its change. The third write took everything from the cache.
    EXPECT_EQ(left.encodings, 1);
    EXPECT_EQ(right.encodings, 2);
}

// The parts of one write share the octets of the outermost, each keeping its place: a copy that a failed part left
// behind in the buffer is no part's, and the first write of a tree has a place for every level that later writes use.
TEST(AsnObject, EachLevelOfAWriteKeepsItsOwnOctets) {
    Lenient lenient;
    lenient.number.set_value(1);
    // The first two arcs of an object identifier share one octet group, so a single arc can be
    // stored but not encoded.
    const unsigned int oneArc = 1;
    lenient.unwritable.set_value(&oneArc, 1);
    lenient.two.set_value(2);
    EXPECT_EQ(writeHex(lenient), "30053003020102");
    // `after` took the place in the buffer where `written` had put its octets. Written by itself,
    // `written` must still give its number 1 and not the 2 that now stands there.
    EXPECT_EQ(writeHex(lenient.written), "3003020101");
    EXPECT_EQ(writeHex(lenient.after), "3003020102");

    // Lengths of the long form move the content up behind them, and the places of the levels inside with it.
    ZOVASNOctetString inner;
    ZOVASNSequence middle;
    ZOVASNSequence outer;
    middle.register_child(&inner);
    outer.register_child(&middle);
    inner.set_value(zov::asBytes(std::string(200, 'x')));
    const std::string whole = writeHex(outer);
    // From the inside out: 200 octets take the header 0481c8, which makes 203 (cb); with 3081cb in
    // front that is 206 (ce), hence 3081ce outermost.
    EXPECT_EQ(whole.substr(0, 18), "3081ce3081cb0481c8");
    // Six hex digits are the three header octets of `outer`; the rest has to be exactly `middle`.
    EXPECT_EQ(writeHex(middle), whole.substr(6));
}

// What a read settles on each of its ends: the form of the element, the presence and the mark of a tree as read. A
// hook may set the form before the element is read; the element's own form replaces it, and a hooked read is not
// marked.
TEST(AsnObject, EachEndOfAReadSettlesTheFormAndTheMark) {
    struct Case {
        const char* before;  // Read first into the same object, if not empty.
        const char* input;
        bool hooked;
        int status;
        bool constructed, indefinite, unchanged;
    };
    // `unchanged` tells whether the tree is still as it was read, not whether the input was
    // minimal: the long length 8103 and the indefinite form are marked as well. In the failing
    // rows the form follows the identifier that was refused, so 04 and 10 leave a primitive object
    // and 30 a constructed one.
    const Case cases[] = {
        {"", "3003 020105", false, 0, true, false, true},
        {"3003 020105", "3003 020106", false, 0, true, false, true},
        {"", "3080 020105 0000", false, 0, true, true, true},
        {"3080 020105 0000", "3003 020105", false, 0, true, false, true},
        {"", "3081 03 020105", false, 0, true, false, true},
        {"", "3003 020105", true, 0, true, false, false},
        {"3003 020105", "0403 020105", false, ASN_WRONG_TYPE, false, false, false},
        {"3003 020105", "3004 020105", false, ASN_NO_MORE_DATA, true, false, false},
        {"3003 020105", "1003 020105", false, ASN_MUST_BE_CONSTRUCTED, false, false, false},
    };
    for (const Case& c : cases) {
        struct Holder : ZOVASNSequence {
            Holder() { register_children(number); }
            ZOVASNInteger number;
        } holder;
        if (*c.before != 0) {
            ASSERT_EQ(readHex(holder, c.before), 0) << c.before;
        }
        if (c.hooked) {
            holder.set_preread([](ZOVASNObject* object, ZOVASNCBuffer&) {
                // Both settings contradict the input 3003, so the expected form can only come from
                // the element itself.
                object->set_constructed(false);
                object->set_indefinite_length(true);
            });
        }
        EXPECT_EQ(readHex(holder, c.input), c.status) << c.input;
        EXPECT_EQ(holder.is_present(), c.status == 0) << c.input;
        EXPECT_EQ(holder.is_constructed(), c.constructed) << c.input;
        EXPECT_EQ(holder.is_indefinite_length(), c.indefinite) << c.input;
        EXPECT_EQ(zov::ReadState::unchanged(holder), c.unchanged) << c.input;
        if (c.status == 0) {
            // The last digits of the input tell which number was read. This shows that a second
            // read replaced the 5 of the first.
            EXPECT_EQ(numberOf(holder.number), std::string(c.input).ends_with("06") ? 6 : 5) << c.input;
        }
    }
}

// Each read calls each hook once, an ANY's too, whatever the outcome.
TEST(AsnObject, HooksSeeEveryExit) {
    // Static, because a lambda without captures can still use it, and the hooks are passed as such
    // lambdas.
    static std::string log;
    ZOVASNInteger number;
    ZOVASNAny any;
    for (ZOVASNObject* object : std::initializer_list<ZOVASNObject*>{&number, &any}) {
        // The preread hook logs "<" and the octets left. The postread hook logs "+" or "-" for the
        // status and again the octets left.
        object->set_preread([](ZOVASNObject*, ZOVASNCBuffer& in) { log += "<" + std::to_string(in.data_len); });
        object->set_postread([](ZOVASNObject*, ZOVASNCBuffer& in, int status) {
            log += (status == 0 ? "+" : "-") + std::to_string(in.data_len);
        });
    }
    log.clear();
    for (const char* hex : {"020105", "0400", "0202"}) readHex(number, hex);
    number.set_preread(nullptr);
    readHex(number, "0200");
    // 020105 gives <3+0. The two refused inputs give <2-2 each, since the view is back at two
    // octets when the postread hook runs. The final +0 comes from the postread hook alone, and
    // shows that an INTEGER without content is accepted.
    EXPECT_EQ(log, "<3+0<2-2<2-2+0");

    log.clear();
    for (const char* hex : {"020105", "0202"}) readHex(any, hex);
    EXPECT_EQ(log, "<3+0<2-2");
}

// A subclass that extends set_value_valid finds its value present there, whether a setter or a read calls it.
TEST(AsnObject, ASubclassSeesItsValuePresentWhenItIsSet) {
    struct Watched : ZOVASNInteger {
        void set_value_valid() override {
            // The base class comes first, because it is what marks the value present; the sign
            // logged next depends on it.
            ZOVASNInteger::set_value_valid();
            seen += is_present() ? '+' : '-';
        }
        std::string seen;
    };
    struct Holder : ZOVASNSequence {
        Holder() { register_children(number); }
        Watched number;
    };
    Watched alone;
    alone.set_value(7);
    ASSERT_EQ(readHex(alone, "020105"), 0);
    // One sign from the setter and one from the read.
    EXPECT_EQ(alone.seen, "++");
    Holder holder;
    ASSERT_EQ(readHex(holder, "3003020105"), 0);
    EXPECT_EQ(holder.number.seen, "+");
    EXPECT_TRUE(holder.is_present());
}

// An element read by itself tells the SEQUENCE that holds it, which listens, yet its override hears of it once.
TEST(AsnObject, AnOverrideHearsOfAValueOnceAReadWhereverItStands) {
    struct Watched : ZOVASNInteger {
        void set_value_valid() override {
            ZOVASNInteger::set_value_valid();
            ++calls;
        }
        int calls = 0;
    };
    struct Holder : ZOVASNSequence {
        Holder() { register_children(number); }
        Watched number;
    };
    Holder holder;
    // The number is read directly and not through its holder, so the holder can learn of the value
    // through the parent link alone.
    ASSERT_EQ(readHex(holder.number, "020105"), 0);
    EXPECT_EQ(holder.number.calls, 1);
    EXPECT_TRUE(holder.is_present());
    EXPECT_EQ(writeHex(holder), "3003020105");
}

TEST(AsnObject, Texts) {
    ZOVASNInteger number;
    ZOVASNOctetString note;
    ZOVASNSequence both;
    // Without this, the missing note would keep `both` from being present after the number is set.
    note.set_optional(true);
    both.register_children(number, note);
    EXPECT_EQ(dumpOf(both), "ZOVASNObject: <not valid>");
    EXPECT_EQ(dumpOf(note), "ZOVASNObject: <not present>");

    number.set_value(5);
    EXPECT_EQ(displayOf(both), "COMPOSITE-OBJECT(tag=16, class=0) {OBJECT(tag=2, class=0), <not present>}");
    // Writing just the number fills its cache and no other, hence enc_valid=Y on one line of the
    // three.
    writeHex(number);
    ZOVASNBuffer flags;
    both.display_state_flags(flags, 1);
    EXPECT_EQ(bytesOf(flags),
              " ZOVASNObject(valid=Y, present=Y, optional=N, defaultable=N, enc_valid=N)\n"
              "   ZOVASNObject(valid=Y, present=Y, optional=N, defaultable=N, enc_valid=Y)\n"
              "   ZOVASNObject(valid=Y, present=N, optional=Y, defaultable=N, enc_valid=N)\n");

    number.empty();
    // 0x41 is the letter A, so the text part of the dump shows the octets 02 01 41 as two dots and
    // an A.
    number.set_default_value(0x41);
    const std::string dump = dumpOf(number);
    EXPECT_TRUE(dump.starts_with("ZOVASNObject: Default:OBJECT(tag=2, class=0) value: ")) << dump;
    EXPECT_NE(dump.find("..A"), std::string::npos) << dump;
}

TEST(AsnObject, ComparesShorterFirstAndUnwritableByAddress) {
    // An array, since its elements have a known order of addresses: with neither number set,
    // numbers[1] compares greater.
    ZOVASNInteger numbers[2];
    EXPECT_EQ(ZOVASNObject::compare(numbers[0], numbers[0]), 0);
    EXPECT_EQ(ZOVASNObject::compare(numbers[1], numbers[0]), 1);
    // 256 is written as 02020100 and -1 as 0201ff. Their contents begin with 01 and ff, so the
    // greater result for 256 comes from its length.
    numbers[0].set_value(256);
    numbers[1].set_value(-1);
    EXPECT_GT(ZOVASNObject::compare(numbers[0], numbers[1]), 0);
    numbers[1].set_value(256);
    EXPECT_EQ(ZOVASNObject::compare(numbers[0], numbers[1]), 0);
}

TEST(AsnObject, SubclassesShareTheMarkerOfTheirBase) {
    EXPECT_TRUE(ZOVASNInteger::isSameClass(ZOVASNEnumerated()));
    EXPECT_TRUE(ZOVASNBitString::isSameClass(ZOVASNNamedBits()));
    // BOOLEAN answers to the marker of ZOVASNObject, while INTEGER has its own. So a match means a
    // shared marker and a mismatch does not rule out derivation.
    EXPECT_TRUE(ZOVASNObject::isSameClass(ZOVASNBoolean()));
    EXPECT_FALSE(ZOVASNInteger::isSameClass(ZOVASNBitString()));
    EXPECT_FALSE(ZOVASNObject::isSameClass(ZOVASNInteger()));
}

TEST(AsnObject, ASecureLeafLeavesNoCopyBehind) {
    const std::string longSecret = "a secret that is too long to be stored inline";
    const std::string padding(300, 'p');
    // Watches for the first 12 characters, which both lengths below contain, so a copy of either
    // is recognised.
    const HeapWatch watch(std::string_view(longSecret).substr(0, 12));
    for (const std::size_t length : {std::size_t{12}, longSecret.size()}) {
        // On the heap, so that octets kept inside the list object itself are released there too.
        const auto list = std::make_unique<ZOVASNSequenceOf<ZOVASNOctetString>>();
        ZOVASNOctetString* const secret = list->add_child();
        secret->set_secure(ASN_SECURE);
        secret->set_value(zov::asBytes(longSecret).first(length));
        // An ordinary neighbour of 300 octets makes the shared output grow past the secret.
        list->add_child()->set_value(zov::asBytes(padding));
        for (int round = 0; round < 2; ++round) {
            ZOVASNBuffer out;
            ASSERT_EQ(list->write(out), 0);
            // One secure leaf is enough to make the whole output secure, the padding included.
            EXPECT_TRUE(out.isSecure());
            ZOVASNCBuffer view = out;
            EXPECT_EQ(std::make_unique<ZOVASNSequenceOf<ZOVASNOctetString>>()->read(view), 0);
        }
    }
    // Checked after the loop, when the lists and buffers have been destroyed and their memory has
    // been given back.
    EXPECT_EQ(watch.leaks(), 0);
}

// A decode_value that throws leaves the object, and a SEQUENCE that was reading it, open to their setters again.
TEST(AsnObject, SettersWorkAfterADecodeThatThrows) {
    struct Refusing : ZOVASNInteger {
        int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
            // The length is tested first, so content that is empty is not indexed. The value 0x66
            // triggers the throw; 5, 7 and 8 pass.
            if (length == 1 && in.data[0] == 0x66) throw ZOVASNException("test", 1, ASN_INVALID_VALUE, "refused");
            return ZOVASNInteger::decode_value(in, length);
        }
    };
    struct Pair : ZOVASNSequence {
        Pair() { register_children(number, other); }
        Refusing number;
        ZOVASNInteger other;
    };
    // Once the number is read by itself and once through its sequence, where the exception passes
    // through two reads in progress.
    for (const bool whole : {false, true}) {
        Pair pair;
        ASSERT_EQ(readHex(pair, "3006 020105 020101"), 0);
        // Fills the cache with the old octets, so a setter that fails to report its change would
        // show up below as 3006020105020101.
        EXPECT_EQ(writeHex(pair), "3006020105020101");
        const std::string bytes = fromHex(whole ? "3006020166020101" : "020166");
        ZOVASNCBuffer view = viewOf(bytes);
        EXPECT_ZOV_THROW((whole ? static_cast<ZOVASNObject&>(pair) : pair.number).read(view), ZOVASNException,
                         ASN_INVALID_VALUE);
        EXPECT_FALSE(pair.number.is_present()) << whole;

        // When the whole pair was being read, the exception came before the second number, so it
        // is given a value here for both rounds.
        pair.other.set_value(2);
        EXPECT_EQ(pair.number.set_value(7), 0);
        EXPECT_TRUE(pair.number.is_present()) << whole;
        EXPECT_TRUE(pair.is_present()) << whole;
        EXPECT_EQ(writeHex(pair), "3006020107020102") << whole;
        // A second change, now after a successful write, shows that reporting to the sequence
        // works lastingly.
        pair.number.set_value(8);
        EXPECT_EQ(writeHex(pair), "3006020108020102") << whole;
    }
}

}  // namespace
