// INTEGER, BOOLEAN, NULL, OCTET STRING and BIT STRING.
#include "engine.h"

#include <sys/mman.h>

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// The encodings that OpenSSL makes of the `values`, in hexadecimal, as one SEQUENCE.
std::string generatedSequence(const std::vector<std::string>& values) {
    // SEQUENCE:all points at the section [all], whose entries become the elements in the order
    // written. The keys do not reach the DER, but they must differ, because a repeated key in a
    // section replaces the earlier entry.
    std::string config = "asn1=SEQUENCE:all\n[all]\n";
    for (std::size_t i = 0; i < values.size(); ++i) config += "v" + std::to_string(i) + "=" + values[i] + "\n";
    const TempDir dir;
    dir.write("conf", config);
    dir.run("openssl asn1parse -genconf conf -noout -out der");
    return toHex(dir.read("der"));
}

// `innermost` inside `depth` constructed elements of definite length.
std::string nested(const std::string& identifier, int depth, std::string innermost) {
    while (depth-- > 0) innermost = identifier + "81" + toHex(std::string(1, innermost.size() / 2)) + innermost;
    // Each round puts the identifier, 81 and one length octet in front, so a layer adds three
    // octets when the identifier has one. 33 layers around 040141 give an outermost length of 99,
    // which still fits the single length octet. The text must hold no spaces, as its size is
    // halved to count octets.
    return innermost;
}

// The shortest encoding changes its length next to powers of two: for power 7 the four numbers are
// 127 (7f), 128 (0080), -128 (80) and -129 (ff7f). The loop stops at power 30, so the two ends of
// the 32-bit range are listed by hand.
TEST(AsnInteger, AgreesWithOpenSslAroundEveryPowerOfTwo) {
    std::vector<long> numbers = {2147483647, -2147483648L};
    for (int power = 0; power < 31; ++power) {
        const long edge = 1L << power;
        numbers.insert(numbers.end(), {edge - 1, edge, -edge, -edge - 1});
    }
    std::vector<std::string> values;
    ZOVASNSequenceOf<ZOVASNInteger> list;
    for (const long number : numbers) {
        values.push_back("INTEGER:" + std::to_string(number));
        list.add_child()->set_value(number);
    }
    const std::string expected = generatedSequence(values);
    EXPECT_EQ(writeHex(list), expected);
    ASSERT_EQ(readHex(list, expected), 0);
    for (unsigned int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numberOf(*list[i]), numbers[i]);
}

TEST(AsnInteger, NumbersHave32BitsAndOctetsAreKeptAsReceived) {
    // Each pair is an input and what it is written as after reading. An INTEGER without content
    // and one with redundant zeros both come back octet for octet, not in their shortest form.
    expectReadings<ZOVASNInteger>({{"0200", "0200"}, {"0203000001", "0203000001"}});
    expectReadings<ZOVASNEnumerated>({{"0a0101", "0a0101"}, {"020101", failure(ASN_WRONG_TYPE)}});
    ZOVASNInteger number;
    long value = 7;
    EXPECT_EQ(number.get_value(value), ASN_VALUE_NOT_SET);
    // Only the low 32 bits count, and they are all set here, so the number is -1 and takes the one
    // octet ff.
    number.set_value(4294967295L);
    EXPECT_EQ(writeHex(number), "0201ff");
    ASSERT_EQ(readHex(number, "0200"), 0);
    EXPECT_EQ(numberOf(number), 0);
    // Five content octets hold 2 to the power 32. Reading accepts them, and only asking for the
    // number reports the overflow.
    ASSERT_EQ(readHex(number, "02050100000000"), 0);
    EXPECT_EQ(number.get_value(value), ASN_VALUE_OVERFLOW);

    EXPECT_EQ(number.set_value(nullptr, 1), ASN_INVALID_VALUE);
    EXPECT_EQ(number.set_value_strict(viewOf("")), ASN_INVALID_VALUE);
    // The two refused setters must have left the five octets in place, which is what this getter
    // shows.
    ZOVASNCBuffer octets;
    ASSERT_EQ(number.get_value(octets), 0);
    EXPECT_EQ(hexOf(octets.bytes()), "0100000000");
    // Skipping the 01 leaves four zero octets. The plain setter keeps all four, where
    // set_value_strict would reduce them to one.
    octets.advance(1);
    ASSERT_EQ(number.set_value(octets), 0);  // From its own storage.
    EXPECT_EQ(hexOf(number.bytes()), "00000000");
}

// A leading 00 goes only while the next octet has its top bit clear. In 000080 the first zero goes
// and the second stays, because 80 alone would mean -128 and not 128. At least one octet remains,
// and a redundant leading ff is left alone.
TEST(AsnInteger, StrictSetterDropsOnlyRedundantZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"000080", "0080"}, {"00007f", "7f"}, {"000000", "00"}, {"ffff01", "ffff01"}, {"80", "80"}};
    for (const auto& [given, stored] : cases) {
        ZOVASNInteger number;
        ASSERT_EQ(number.set_value_strict(viewOf(fromHex(given))), 0);
        EXPECT_EQ(hexOf(number.bytes()), stored);
    }
}

// A BOOLEAN takes exactly one content octet and a NULL takes none. The octet 01 is read as true
// and written back as ff, the form that DER requires.
TEST(AsnBooleanAndNull, ContentHasOneLength) {
    const std::string invalid = failure(ASN_INVALID_ENCODING);
    expectReadings<ZOVASNBoolean>(
        {{"010101", "0101ff"}, {"010100", "010100"}, {"01020101", invalid}, {"0100", invalid}});
    expectReadings<ZOVASNNull>({{"0500", "0500"}, {"050100", invalid}});
    ZOVASNNull null;
    // Being optional lets the NULL accept an empty input. It is still written as 0500 afterwards.
    null.set_optional(true);
    EXPECT_EQ(readHex(null, ""), 0);
    EXPECT_EQ(writeHex(null), "0500");
}

// A DEFAULT given by value is kept as the value until an object is asked for; it must answer as the object would.
TEST(AsnBoolean, ADefaultGivenByValueAnswersAsItsObject) {
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback);
        ZOVASNBoolean flag;
        ZOVASNInteger number;
        ZOVASNSequence both;
        // The tag has to be set before the DEFAULT, because the check further down expects the
        // object made from the value to carry tag 1.
        flag.set_tag(1);
        ASSERT_EQ(flag.set_default_value(fallback), 0);
        both.register_children(number, flag);
        ASSERT_EQ(number.set_value(7L), 0);
        EXPECT_TRUE(flag.is_defaultable());
        EXPECT_TRUE(flag.is_default_value());
        // Starting from the opposite value shows a getter that reports success without storing
        // anything.
        bool value = !fallback;
        ASSERT_EQ(flag.get_value(value), 0);
        EXPECT_EQ(value, fallback);
        EXPECT_EQ(writeHex(both), "3003020107");

        // Setting the DEFAULT's own value explicitly does not make the element appear: DER leaves
        // it out, so the SEQUENCE still holds only 020107.
        ASSERT_EQ(flag.set_value(fallback), 0);
        EXPECT_TRUE(flag.is_default_value());
        EXPECT_EQ(writeHex(both), "3003020107");
        // In this mode the SEQUENCE writes an element even if it equals its DEFAULT, so its
        // content grows from three octets to six. Turning the mode off again restores the omission
        // for the checks that follow.
        both.set_bug56mode(true);
        EXPECT_EQ(writeHex(both), fallback ? "30060201070101ff" : "3006020107010100");
        both.set_bug56mode(false);
        ASSERT_EQ(flag.set_value(!fallback), 0);
        EXPECT_FALSE(flag.is_default_value());
        EXPECT_EQ(writeHex(both), fallback ? "3006020107010100" : "30060201070101ff");

        // The object keeps the identifier that the owner had when the DEFAULT was given.
        flag.set_tag(2);
        const auto* const made = dynamic_cast<const ZOVASNBoolean*>(flag.get_default_value());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_tag(), 1u);
        ASSERT_EQ(made->get_value(value), 0);
        EXPECT_EQ(value, fallback);
        EXPECT_EQ(made->get_parent(), &flag);

        // An object given later replaces the value.
        auto replacement = std::make_unique<ZOVASNBoolean>();
        replacement->set_value(!fallback);
        // The raw pointer is handed over with release, so the flag has to own the replacement from
        // here on.
        flag.set_default_value(replacement.release());
        // The flag still holds the explicit value set above, which equals the replacement. Without
        // emptying it, the getter would give the right answer without consulting the new DEFAULT.
        flag.empty();
        ASSERT_EQ(flag.get_value(value), 0);
        EXPECT_EQ(value, !fallback);
    }
}

// The same for a number, which is kept as such only where its one content octet holds it.
TEST(AsnInteger, ADefaultGivenByValueAnswersAsItsObject) {
    // The first three fallbacks fit one content octet. 1000 needs the two octets 03e8, so it
    // covers the case that is not kept as a plain number.
    const struct {
        long fallback;
        const char* equal;   // The DEFAULT as an element, which DER leaves out.
        const char* longer;  // The same number with a redundant octet, which is not the DEFAULT's encoding.
    } cases[] = {{0, "020100", "02020000"},
                 {-1, "0201ff", "0202ffff"},
                 {127, "02017f", "0202007f"},
                 {1000, "020203e8", "02030003e8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallback);
        ZOVASNInteger number;
        ASSERT_EQ(number.set_default_value(c.fallback), 0);
        EXPECT_TRUE(number.is_defaultable());
        EXPECT_TRUE(number.is_default_value());
        long value = 5;
        ASSERT_EQ(number.get_value(value), 0);
        EXPECT_EQ(value, c.fallback);

        ASSERT_EQ(readHex(number, c.equal), 0);
        EXPECT_TRUE(number.is_default_value());
        EXPECT_EQ(writeHex(number), "");
        // The comparison goes by octets and not by number: 0202007f is also 127, but it differs
        // from 02017f, so it is not taken for the DEFAULT and is written as received.
        ASSERT_EQ(readHex(number, c.longer), 0);
        EXPECT_FALSE(number.is_default_value());
        EXPECT_EQ(writeHex(number), c.longer);

        // Retagging the owner after the DEFAULT was given must not reach the object, which keeps
        // the INTEGER's own tag 2.
        number.set_tag(9);
        const auto* const made = dynamic_cast<const ZOVASNInteger*>(number.get_default_value());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_tag(), 2u);
        EXPECT_EQ(made->get_parent(), &number);
        // Cutting four hexadecimal digits removes the identifier and the single length octet, so
        // 020203e8 leaves 03e8 to compare with the object's content.
        EXPECT_EQ(toHex(std::string(reinterpret_cast<const char*>(made->bytes().data()), made->bytes().size())),
                  std::string(c.equal).substr(4));
    }
}

// A subclass that extends the DEFAULT's operations and calls up through the class that it derives from.
template <class Leaf>
struct Extending : Leaf {
    using Leaf::set_default_value;
    // Declaring this overload alone would hide the one that takes a plain value. The
    // using-declaration above brings that one back, and the calls with `kept` below depend on it.
    void set_default_value(ZOVASNObject* value) override { Leaf::set_default_value(value); }
    void set_tag(unsigned int tag) override { Leaf::set_tag(tag); }
};

// Follows both ways out of a DEFAULT kept as a value: asking for its object, and replacing it by
// another object. `kept` must differ from Value{} and from `given`, or a getter that stores
// nothing or a replacement that is ignored would go unnoticed.
template <class Leaf, class Value>
void expectAnswersThroughASubclass(Value kept, Value given) {
    Extending<Leaf> owner;
    owner.set_tag(5);
    ASSERT_EQ(owner.set_default_value(kept), 0);
    owner.set_tag(6);
    const auto* const made = dynamic_cast<const Leaf*>(owner.get_default_value());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_tag(), 5u);
    Value value{};
    ASSERT_EQ(made->get_value(value), 0);
    EXPECT_EQ(value, kept);

    // Giving the value again makes the replacement meet a plain value, and not the object that was
    // made above.
    ASSERT_EQ(owner.set_default_value(kept), 0);
    auto replacement = std::make_unique<Leaf>();
    ASSERT_EQ(replacement->set_value(given), 0);
    owner.set_default_value(replacement.release());
    ASSERT_EQ(owner.get_value(value), 0);
    EXPECT_EQ(value, given);
}

TEST(AsnPrimitive, ADefaultKeptAsValueAnswersThroughASubclass) {
    // The suffix L matters: it makes Value a long, the type that the number's getter fills by
    // reference.
    expectAnswersThroughASubclass<ZOVASNInteger>(3L, 9L);
    expectAnswersThroughASubclass<ZOVASNBoolean>(true, false);
}

TEST(AsnOctetString, JoinsSegments) {
    // 200000 nested openings of indefinite length. The depth limit has to stop them early, before
    // recursion could use up the stack.
    std::string bottomless;
    for (int i = 0; i < 200000; ++i) bottomless += "2480";
    // Segments are joined into one primitive element: 4142 and 43 become 0403414243, whichever
    // length form encloses them. 32 constructed layers are accepted and 33 are refused. A segment
    // that runs past the element around it counts as missing data, and 0c0141 fails because each
    // segment must itself be an OCTET STRING.
    expectReadings<ZOVASNOctetString>({
        {"2480 04024142 040143 0000", "0403414243"},
        {"240c 2480 040141 0000 2403 040142", "04024142"},
        {"2400", "0400"},
        {nested("24", 32, "040141"), "040141"},
        {nested("24", 33, "040141"), failure(ASN_INVALID_ENCODING)},
        {bottomless, failure(ASN_INVALID_ENCODING)},
        {"2480 040141", failure(ASN_NO_MORE_DATA)},
        {"2403 040241 42", failure(ASN_NO_MORE_DATA)},
        {"2405 2480 040141 0000", failure(ASN_NO_MORE_DATA)},
        {"2403 0c0141", failure(ASN_WRONG_TYPE)},
    });
}

TEST(AsnOctetString, ContentEndsInAZeroByteAtEveryLength) {
    ZOVASNOctetString string;
    // One object grows to 100 octets and shrinks again to 23 and 0, so an x left over from a
    // longer text would show if the closing zero were not written anew.
    for (const unsigned int length : {0, 22, 23, 24, 100, 23, 0}) {
        const std::string text(length, 'x');
        string.set_value(zov::asBytes(text));
        // Comparing through a char pointer relies on that zero byte, which the size of bytes()
        // does not include.
        EXPECT_EQ(reinterpret_cast<const char*>(string.bytes().data()), text);
    }
    EXPECT_EQ(string.set_value(nullptr, 1), ASN_INVALID_VALUE);
    EXPECT_TRUE(string.is_present());
}

// Inline and on the heap: the octets may come from the value that they replace.
TEST(AsnOctetString, TakesAValueFromItsOwnContent) {
    for (const unsigned int length : {2, 23, 24, 40}) {
        std::string text(length, 'x');
        // Differing letters reveal octets that were overwritten before they were copied; a run of
        // equal letters would hide that.
        for (unsigned int i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        ZOVASNOctetString string;
        string.set_value(zov::asBytes(text));
        string.set_value(string.bytes().subspan(1));
        EXPECT_EQ(reinterpret_cast<const char*>(string.bytes().data()), text.substr(1)) << length;
    }
}

// The first content octet counts the unused low bits of the last octet. It may be 0 to 7, and must
// be 0 if no octet follows. Unused bits are cleared on reading, so 01ff becomes 01fe.
TEST(AsnBitString, ChecksAndClearsUnusedBits) {
    const std::string badCount = failure(ASN_BAD_UNUSED_BITCOUNT);
    // Only the last segment may have unused bits: 00aa and 04ff join to 04aaf0, while the reverse
    // order fails, also inside a nested segment. Unlike OCTET STRING, the indefinite length is
    // refused at each level tried here.
    expectReadings<ZOVASNBitString>({
        {"03020780", "03020780"},
        {"030201ff", "030201fe"},
        {"030100", "030100"},
        {"2308 030200aa 030204ff", "030304aaf0"},
        {nested("23", 32, "03020780"), "03020780"},
        {nested("23", 33, "03020780"), failure(ASN_INVALID_ENCODING)},
        {"0300", badCount},
        {"030101", badCount},
        {"03020800", badCount},
        {"2300", badCount},
        {"2308 030204f0 030200aa", failure(ASN_SEGMENTED_BITCOUNT_ERROR)},
        {"230a 2304 030204f0 030200aa", failure(ASN_SEGMENTED_BITCOUNT_ERROR)},
        {"2304 030300aa bb", failure(ASN_NO_MORE_DATA)},
        {"2380 030200aa 0000", failure(ASN_INDEFINITE_NOT_ALLOWED)},
        {"2308 2380 030200aa 0000", failure(ASN_INDEFINITE_NOT_ALLOWED)},
    });

    ZOVASNBitString bits;
    const unsigned char source[] = {0xAA, 0xBF};
    // The setter counts bits, not octets. 12 bits leave 4 unused in the second octet, so bf is
    // stored as b0.
    bits.set_value(source, 12);
    EXPECT_EQ(writeHex(bits), "030304aab0");
    unsigned char* stored = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(bits.get_value(stored, count), 0);
    EXPECT_EQ(count, 12U);
}

TEST(AsnBitString, RefusesMoreBitsThanItCanCount) {
    // The length 20000001 covers the octet of unused bits and 2 to the power 29 octets of data.
    // That makes 2 to the power 32 bits, one more than an unsigned int holds. With the six octets
    // of identifier and length, the element fills the mapping exactly.
    constexpr unsigned int kSize = (1U << 29) + 7;  // Mapped, but never touched beyond the first page.
    void* const pages =
        mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // Seven octets are enough: the header and a zero count of unused bits. An anonymous mapping
    // supplies zeros for the rest.
    fromHex("03 8420000001 00").copy(static_cast<char*>(pages), 7);
    ZOVASNCBuffer view(static_cast<unsigned char*>(pages), kSize);
    ZOVASNBitString bits;
    EXPECT_EQ(bits.read(view), ASN_VALUE_OVERFLOW);
    EXPECT_EQ(bits.set_value(view), ASN_VALUE_OVERFLOW);
    munmap(pages, kSize);
}

TEST(AsnNamedBits, AgreeWithOpenSsl) {
    const std::vector<std::vector<unsigned int>> sets = {{0}, {0, 2}, {7}, {8}, {9, 1}, {3, 15}, {200, 16}};
    std::vector<std::string> values;
    ZOVASNSequenceOf<ZOVASNNamedBits> list;
    for (const auto& set : sets) {
        ZOVASNNamedBits* const bits = list.add_child();
        // Setting and clearing a high bit first leaves room for trailing zeros, which must be
        // trimmed for the result to equal OpenSSL's.
        bits->set_bit(300, true);
        bits->set_bit(300, false);
        std::string value = "FORMAT:BITLIST,BITSTRING:";
        for (const unsigned int bit : set) {
            bits->set_bit(bit, true);
            value += std::to_string(bit) + ",";
        }
        // Removes the comma after the last bit number.
        values.push_back(value.substr(0, value.size() - 1));
    }
    EXPECT_EQ(writeHex(list), generatedSequence(values));
}

TEST(AsnNamedBits, ClearingABitThatIsNotThereKeepsTheOthers) {
    ZOVASNNamedBits bits;
    bool value = true;
    EXPECT_EQ(bits.get_bit(0, value), ASN_VALUE_NOT_SET);
    // Clearing a bit in an unset value makes it present but empty, which is written as 030100.
    EXPECT_EQ(bits.set_bit(3, false), 0);
    EXPECT_EQ(writeHex(bits), "030100");
    // Bit 0 is the top bit of the first octet, so bit 9 is 40 in the second one, with 6 bits
    // unused. Clearing bit 100 must neither lengthen this nor lose bit 9.
    bits.set_bit(9, true);
    EXPECT_EQ(bits.set_bit(100, false), 0);
    EXPECT_EQ(writeHex(bits), "0303060040");
    EXPECT_TRUE(bits.get_bit(9, value) == 0 && value);
    EXPECT_TRUE(bits.get_bit(100, value) == 0 && !value);

    bits.empty();
    bits.set_bit(0, true);
    EXPECT_EQ(writeHex(bits), "03020780");
}

TEST(AsnNamedBits, TrimmingDropsACachedEncoding) {
    ZOVASNImplicit<ZOVASNNamedBits, 2, 1> tagged;
    ASSERT_EQ(readHex(tagged, "8103 00 8000"), 0);
    // The untouched element is written as it was received, trailing zeros included. Writing the
    // inner value trims it to one bit, after which the outer element must follow with 81020780
    // instead of repeating the octets it had kept.
    EXPECT_EQ(writeHex(tagged), "8103008000");
    EXPECT_EQ(writeHex(tagged.value), "03020780");
    EXPECT_EQ(writeHex(tagged), "81020780");
}

}  // namespace
