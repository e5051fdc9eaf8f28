// Tagging, SEQUENCE OF and SET OF.
#include "engine.h"

using namespace zovtest;
using namespace zovtest::engine;

namespace {

using Numbers = ZOVASNSequenceOf<ZOVASNInteger>;
using NumberSet = ZOVASNSetOf<ZOVASNInteger>;

// One optional list of each kind: plain, under an IMPLICIT tag, and within a SEQUENCE under an
// EXPLICIT tag. Their identifiers 30, 31, a0 and a1 all differ, so the input shows which of the
// optional lists it lacks.
struct Lists : ZOVASNSequence {
    struct Group : ZOVASNSequence {
        // A wrapper makes its value with a security type, so a value class of its own needs a
        // constructor that takes one.
        explicit Group(ZOVASNSecurityType security) : ZOVASNSequence(security) { register_children(members); }
        NumberSet members;
    };
    Lists() { register_children(optional(sequence), optional(set), optional(tagged), optional(group)); }

    Numbers sequence;
    NumberSet set;
    ZOVASNImplicit<NumberSet, 2, 0> tagged;
    ZOVASNExplicit<Group, 2, 1> group;
};

TEST(AsnTagging, AgreesWithOpenSsl) {
    ZOVASNImplicit<ZOVASNInteger, ASN_CONTEXT_SPECIFIC, 0> number;
    // Tag 31 is the first that does not fit the identifier octet and takes one more, 1f. The 300
    // below takes two more, 82 2c, since 300 = 2 * 128 + 44.
    ZOVASNExplicit<ZOVASNBoolean, ASN_APPLICATION, 31> flag;
    ZOVASNImplicit<Numbers, ASN_PRIVATE, 300> list;
    ZOVASNExplicit<ZOVASNImplicit<ZOVASNNull, 2, 2>, 2, 1> twice;
    ZOVASNSequence all;
    all.register_children(number, flag, list, twice);
    // -129 is the first negative number that needs two content octets, ff7f.
    number.value.set_value(-129);
    flag.value.set_value(true);
    list.value.add_child()->set_value(7);

    const TempDir dir;
    // The letter after a tag number names its class: C context-specific, A application, P private.
    // The fields must stay in the order and with the values set above, as the two encodings are
    // compared octet by octet.
    dir.write("conf",
              "asn1=SEQUENCE:all\n[all]\na=IMPLICIT:0C,INTEGER:-129\nb=EXPLICIT:31A,BOOLEAN:TRUE\n"
              "c=IMPLICIT:300P,SEQUENCE:list\nd=EXPLICIT:1C,IMPLICIT:2C,NULL\n[list]\na=INTEGER:7\n");
    dir.run("openssl asn1parse -genconf conf -noout -out der");
    const std::string expected = toHex(dir.read("der"));
    EXPECT_EQ(writeHex(all), expected);

    // Emptied first, so that the values checked below can only come from the read.
    all.empty();
    ASSERT_EQ(readHex(all, expected), 0);
    EXPECT_EQ(numberOf(number.value), -129);
    EXPECT_EQ(list.get_child_count(), 1);
    EXPECT_EQ(writeHex(all), expected);
    // The IMPLICIT wrapper of a list gives the count of the list's elements, 1 above. This wrapper
    // of a BOOLEAN has no such count and throws.
    EXPECT_ZOV_THROW(flag.get_child_count(), ZOVASNException, ASN_WRONG_TYPE);
}

TEST(AsnTagging, WrappersTakeTheFormsOfTheirValue) {
    // 02 is the universal tag where 80 is wanted, hence the wrong type. a0 has the right class and
    // number, but its constructed bit does not suit an INTEGER.
    expectReadings<ZOVASNImplicit<ZOVASNInteger, 2, 0>>(
        {{"020105", failure(ASN_WRONG_TYPE)}, {"a003020105", failure(ASN_MUST_BE_PRIMITIVE)}});
    // An OCTET STRING may come in segments, so both 80 and a0 are taken. The segments 41 and 42
    // are joined, and the value is written back as one primitive element, 80024142.
    expectReadings<ZOVASNImplicit<ZOVASNOctetString, 2, 0>>(
        {{"800141", "800141"}, {"a080 040141 040142 0000", "80024142"}, {"a003 040141", "800141"}});
    expectReadings<ZOVASNImplicit<Numbers, 2, 0>>(
        {{"a080 020101 0000", "a003020101"}, {"8000", failure(ASN_MUST_BE_CONSTRUCTED)}});
    // In the second input the wrapper holds four octets and the INTEGER takes three of them, so
    // one is left over. In the third there is nothing for the INTEGER to read.
    expectReadings<ZOVASNExplicit<ZOVASNInteger, 2, 0>>({{"a080 020105 0000", "a003020105"},
                                                         {"a004 020105 00", failure(ASN_UNCONSUMED_DATA)},
                                                         {"a000", failure(ASN_NO_MORE_DATA)}});
}

TEST(AsnTagging, WrappersAnswerForTheDefaultOfTheirValue) {
    ZOVASNExplicit<ZOVASNInteger, 2, 0> version;
    ZOVASNImplicit<ZOVASNBoolean, 2, 1> flag;
    // The DEFAULT is given to the value and not to the wrapper, yet the SEQUENCE has to leave the
    // whole wrapper out when the value equals it.
    version.value.set_default_value(0);
    flag.value.set_default_value(false);
    ZOVASNSequence both;
    both.register_children(version, flag);
    // The first input lacks both fields and the second spells out both defaults, 0 and FALSE. Each
    // must read as the same values and be written as the empty SEQUENCE.
    for (const char* hex : {"3000", "3008 a003020100 810100"}) {
        ASSERT_EQ(readHex(both, hex), 0);
        EXPECT_EQ(numberOf(version.value), 0);
        EXPECT_EQ(writeHex(both), "3000");
    }
    version.value.set_value(2);
    flag.value.set_value(true);
    EXPECT_EQ(writeHex(both), "3008a0030201028101ff");
}

// A boolean that is FALSE unless set, from the moment it is made.
struct FalseByDefault : ZOVASNBoolean {
    explicit FalseByDefault(ZOVASNSecurityType security) : ZOVASNBoolean(security) { set_default_value(false); }
};

// An ANY answers is_valid itself, and its presence and DEFAULT from the flags.
struct AnyByDefault : ZOVASNAny {
    explicit AnyByDefault(ZOVASNSecurityType security) : ZOVASNAny(security) { set_default_value(new ZOVASNAny); }
};

// An OCTET STRING that holds its DEFAULT as an object, and one that is OPTIONAL: the wrappers read their presence from
// the flags of such values, whose classes answer for it as the base does.
struct EmptyByDefault : ZOVASNOctetString {
    explicit EmptyByDefault(ZOVASNSecurityType security) : ZOVASNOctetString(security) {
        set_default_value(new ZOVASNOctetString);
    }
};
struct MaybeText : ZOVASNOctetString {
    explicit MaybeText(ZOVASNSecurityType security) : ZOVASNOctetString(security) { set_optional(true); }
};

// A new wrapper is present when a SEQUENCE that may not be empty would be, with the same value as its one component:
// when the value is, or when it has a DEFAULT. So is a SEQUENCE of such wrappers. An IMPLICIT one answers with the
// presence of its value.
template <class T>
void expectWrappersStartAsTheirValue(bool present) {
    SCOPED_TRACE(typeid(T).name());
    struct Holder : ZOVASNSequence {
        Holder() {
            // Without this the holder could count as present while empty, and its answer would not
            // depend on its component.
            set_empty_permitted(false);
            register_children(value);
        }
        // The security type is passed because some of the tested classes have no constructor
        // without one. The member is complete before the constructor's body registers it.
        T value{ASN_NORMAL};
    } holder;
    ZOVASNImplicit<T, 2, 0> implicit;
    // Made with another security type than the default, so that the check below shows that the
    // wrapper hands its own on to the value.
    ZOVASNExplicit<T, 2, 1> explicitly(ASN_SECURE);
    EXPECT_EQ(holder.is_present(), present);
    EXPECT_EQ(explicitly.is_present(), present);
    EXPECT_EQ(implicit.is_present(), implicit.value.is_present());
    // The list needs one common pointer type, hence the casts. The calls then go through the base
    // class, as those of an enclosing SEQUENCE would.
    for (ZOVASNComposite* wrapper :
         {static_cast<ZOVASNComposite*>(&implicit), static_cast<ZOVASNComposite*>(&explicitly)}) {
        EXPECT_EQ(wrapper->is_valid(true), present);
        EXPECT_EQ(wrapper->get_child(0)->get_parent(), wrapper);
    }
    EXPECT_EQ(explicitly.value.get_security(), ASN_SECURE);

    ZOVASNSequence both;
    both.register_children(implicit, explicitly);
    EXPECT_EQ(both.is_present(), present);
}

TEST(AsnTagging, NewWrappersArePresentAsTheirValue) {
    expectWrappersStartAsTheirValue<ZOVASNInteger>(false);
    expectWrappersStartAsTheirValue<Numbers>(true);
    expectWrappersStartAsTheirValue<FalseByDefault>(true);
    expectWrappersStartAsTheirValue<EmptyByDefault>(true);
    expectWrappersStartAsTheirValue<ZOVASNNull>(true);
    // Classes that answer for their presence by calls of their own rather than from the flags.
    expectWrappersStartAsTheirValue<ZOVASNAny>(false);
    expectWrappersStartAsTheirValue<AnyByDefault>(true);
    expectWrappersStartAsTheirValue<ZOVASNNothing>(true);
    // The value's OPTIONAL flag shows through the wrapper, so writing the absent wrapper succeeds
    // with no octets instead of failing with ASN_VALUE_NOT_SET.
    const ZOVASNImplicit<MaybeText, 2, 0> maybe;
    EXPECT_FALSE(maybe.is_present());
    EXPECT_TRUE(maybe.is_optional());
    EXPECT_EQ(writeHex(maybe), "");

    ZOVASNImplicit<ZOVASNInteger, 2, 0> number;
    ZOVASNExplicit<Numbers, 2, 1> list;
    // The values are set directly, past the wrappers, which must notice that they have become
    // present.
    number.value.set_value(5);
    list.value.add_child()->set_value(7);
    EXPECT_EQ(writeHex(number), "800105");
    EXPECT_EQ(writeHex(list), "a1053003020107");
}

// A value class may keep its overrides private; a wrapper of it asks them all the same.
class PresentInPrivate : public ZOVASNInteger {
public:
    explicit PresentInPrivate(ZOVASNSecurityType security = ASN_NORMAL) : ZOVASNInteger(security) {}

private:
    // These say true although no number is ever set, so a wrapper that is present must have asked
    // them and not the flags of the value.
    bool is_valid(bool) const override { return true; }
    bool is_present() const override { return true; }
};

TEST(AsnTagging, WrappersAskAValueWhoseAnswersArePrivate) {
    const ZOVASNImplicit<PresentInPrivate, 2, 0> implicit;
    const ZOVASNExplicit<PresentInPrivate, 2, 1> explicitly;
    EXPECT_TRUE(explicitly.is_present());
    EXPECT_TRUE(explicitly.is_valid(true));
    // The call goes through the base class, where is_present is public. Access is checked against
    // the static type, so the same call on the value itself would not compile.
    EXPECT_TRUE(static_cast<const ZOVASNObject&>(implicit.value).is_present());
}

TEST(AsnTagging, StreamedCmsGivesItsPayload) {
    std::string payload;
    // The numbers with a zero octet after each make 23890 octets that do not repeat, so a segment
    // lost, doubled or out of place would show, as would a reader that stops at a zero.
    for (int i = 0; i < 5000; ++i) payload += std::to_string(i) + '\0';
    const TempDir dir;
    dir.write("payload", payload);
    const std::string ber = dir.run("openssl cms -data_create -stream -binary -in payload -outform DER");
    // SEQUENCE with an indefinite length. Without this check the test could pass on a definite
    // encoding and prove nothing about streamed input.
    ASSERT_TRUE(ber.starts_with("\x30\x80"));

    ZOVASNAny contentType;
    ZOVASNExplicit<ZOVASNOctetString, 2, 0> content;
    ZOVASNSequence contentInfo;
    contentInfo.register_children(contentType, content);
    ASSERT_EQ(readHex(contentInfo, toHex(ber)), 0);
    EXPECT_TRUE(zov::asText(content.value.bytes()) == payload);

    dir.write("der", fromHex(writeHex(contentInfo)));
    EXPECT_TRUE(dir.run("openssl cms -data_out -binary -inform DER -in der") == payload);
}

TEST(AsnCollection, Reads) {
    expectReadings<Numbers>({{"3000", "3000"},
                             {"3080 020101 0000", "3003020101"},
                             {"3080 020101", failure(ASN_NO_MORE_DATA)},
                             {"3005 020101 0500", failure(ASN_WRONG_TYPE)}});
    // The elements keep the order in which they were read: 2 stays before 1.
    expectReadings<NumberSet>({{"3106 020102 020101", "3106020102020101"}});
    // Elements with different tags are written in the order of the tags, so the INTEGER (02) moves
    // to the front. The two OCTET STRINGs (04) keep their order, 42 before 41.
    expectReadings<ZOVASNSetOf<ZOVASNAny>>({{"3109 040142 020101 040141", "3109020101040142040141"}});
    expectReadings<ZOVASNSequenceOf<ZOVASNNothing>>({{"3002 0500", failure(ASN_INVALID_ENCODING)}});
}

TEST(AsnCollection, EveryEditShowsInTheNextWrite) {
    ZOVASNSequenceOf<NumberSet> sets;
    EXPECT_EQ(writeHex(sets), "3000");
    // The pointer is used to the end of the test, while the element moves from index 0 to 1 and
    // back: adding or deleting a neighbour must not move the object itself.
    NumberSet* const set = sets.add_child();
    EXPECT_EQ(writeHex(sets), "30023100");
    sets.add_child_before();
    EXPECT_EQ(writeHex(sets), "300431003100");
    ZOVASNInteger* const number = set->add_child();
    // One unset element two levels down makes the write of the outermost list fail.
    EXPECT_EQ(writeHex(sets), failure(ASN_VALUE_NOT_SET));
    number->set_value(1);
    set->add_child_before()->set_value(2);
    EXPECT_EQ(writeHex(sets), "300a31003106020102020101");
    // There are two sets, so index 2 is just past the end. The refused call must leave the list as
    // it was for the deletions that follow.
    EXPECT_EQ(sets.delete_child(2), ASN_INVALID_PARAMETER);
    EXPECT_EQ(sets.delete_child(0), 0);
    // This ends the element that number points to, which must not be used from here on.
    EXPECT_EQ(set->delete_child(1), 0);
    EXPECT_EQ(writeHex(sets), "30053103020102");
    set->empty();
    EXPECT_EQ(writeHex(sets), "30023100");
}

TEST(AsnCollection, DeletingAnUnfilledElementBringsTheListBack) {
    Lists lists;
    ASSERT_EQ(readHex(lists, "3005 3003020101"), 0);
    // An element without a value would make the list unfit to write, so its deletion has to undo
    // that state too.
    lists.sequence.add_child();
    lists.sequence.delete_child(1);
    EXPECT_EQ(writeHex(lists), "30053003020101");
    lists.sequence.delete_child(0);
    EXPECT_EQ(writeHex(lists), "3000");
}

TEST(AsnCollection, ListsThatTheInputLacksAreEmptyAndStayOut) {
    Lists lists;
    // Before any read, the empty SEQUENCE OF stays out while the SET OF lists are written empty:
    // 3100, a000 and, within the group, a104 3002 3100.
    EXPECT_EQ(writeHex(lists), "300a3100a000a10430023100");
    // Fills the four lists, so that the read of an empty SEQUENCE has old elements to remove.
    // After it, unlike before the first read, none of the lists is written.
    ASSERT_EQ(readHex(lists, "3018 3003020101 3103020102 a003020103 a10730053103020104"), 0);
    ASSERT_EQ(readHex(lists, "3000"), 0);
    EXPECT_EQ(lists.sequence.size() + lists.set.size() + lists.tagged.value.size() + lists.group.value.members.size(),
              0U);

    ZOVASNChoice above;
    above.register_children(lists);
    EXPECT_TRUE(lists.is_valid(true));
    EXPECT_EQ(above.select(0), 0);
    EXPECT_EQ(writeHex(above), "3000");

    // The new element lies two levels below the CHOICE and is added after select, yet the next
    // write through the CHOICE must show it.
    lists.tagged.value.add_child()->set_value(5);
    EXPECT_EQ(writeHex(above), "3005a003020105");
}

// Counts how often the list looks at it.
struct Watched : ZOVASNInteger {
    using ZOVASNInteger::ZOVASNInteger;
    bool is_present() const override {
        ++looks;
        return ZOVASNInteger::is_present();
    }
    // Shared by all elements and by the classes derived from this one, so a test must reset it
    // before it measures.
    static inline long looks = 0;
};

TEST(AsnCollection, LongListsTakeLinearWork) {
    constexpr int kCount = 100000;
    Watched::looks = 0;
    ZOVASNSequenceOf<Watched> list;
    list.set_optional(true);
    for (int i = 0; i < kCount / 2; ++i) list.add_child()->set_value(i);
    // Half of the elements wait for their values, which then come front to back and are set again
    // back to front. A list that searched for unset elements on each change would look billions of
    // times, against the 2,000,000 allowed below.
    for (int i = 0; i < kCount / 2; ++i) list.add_child();
    long next = 0;
    for (Watched& element : list) element.set_value(next++);
    for (int i = kCount; i-- > 0;) list[i]->set_value(i);

    ZOVASNBuffer der;
    ASSERT_EQ(list.write(der), 0);
    ZOVASNCBuffer view = der;
    ASSERT_EQ(list.read(view), 0);
    ASSERT_EQ(list.get_child_count(), kCount);
    EXPECT_EQ(numberOf(*list[kCount - 1]), kCount - 1);
    EXPECT_LT(Watched::looks, 20L * kCount);
}

// The list skips elements that have a value without asking them, so only an element without one can see a search.
struct Unset : Watched {
    explicit Unset(ZOVASNSecurityType security) : Watched(security) { set_optional(true); }
};

TEST(AsnCollection, ChangingAnElementSearchesNoOthers) {
    constexpr int kCount = 1000;
    ZOVASNSequenceOf<Unset> list;
    for (int i = 0; i < kCount; ++i) list.add_child();
    for (const int index : {700, 300}) {
        // Once mandatory, these two decide whether the list is present. The other 998 are optional
        // and unset, and would be looked at by a search.
        list[index]->set_optional(false);
        list[index]->set_value(1);
    }
    for (const int index : {700, 300}) {
        Watched::looks = 0;
        list[index]->empty();
        EXPECT_LT(Watched::looks, 10);
        EXPECT_FALSE(list.is_present());
        // Filled again, so that in the next turn the list lacks just the one element that is
        // emptied.
        list[index]->set_value(2);
    }
    // Deleting a mandatory element while it is empty must make the list writable again. What
    // remains is the 2 at the old index 700, as unset optional elements write nothing.
    list[300]->empty();
    list.delete_child(300);
    EXPECT_EQ(writeHex(list), "3003020102");
}

// Counts the elements that live.
struct Counted : ZOVASNInteger {
    explicit Counted(ZOVASNSecurityType security) : ZOVASNInteger(security) { ++live; }
    ~Counted() override { --live; }
    static inline int live = 0;
};
using Counteds = ZOVASNSequenceOf<Counted>;

// A wrapper with a child registered beside its value.
struct Beside : ZOVASNExplicit<ZOVASNInteger, 2, 2> {
    // The base has registered its value already, so the list becomes the second child and is read
    // after the INTEGER.
    explicit Beside(ZOVASNSecurityType security = ASN_NORMAL) : ZOVASNExplicit(security) { register_child(&list); }
    Counteds list;
};

// A CHOICE empties the alternative that it held and each that it tries in vain: the elements below a wrapper go, and
// so do those beside its value.
TEST(AsnTagging, EmptyingAWrapperReleasesTheElementsBelowIt) {
    struct Alternatives : ZOVASNChoice {
        Alternatives() { register_children(implicit, explicitly, beside, number); }
        ZOVASNImplicit<Counteds, 2, 0> implicit;
        ZOVASNExplicit<Counteds, 2, 1> explicitly;
        Beside beside;
        // Holds no counted element, so once this alternative is chosen the count must fall to 0.
        ZOVASNExplicit<ZOVASNInteger, 2, 3> number;
    };
    Counted::live = 0;
    Alternatives choice;
    for (const char* hex : {"a006 020101 020102", "a108 3006020101020102", "a20b 020105 3006020101020102"}) {
        SCOPED_TRACE(hex);
        ASSERT_EQ(readHex(choice, hex), 0);
        EXPECT_EQ(Counted::live, 2);
        ASSERT_EQ(readHex(choice, "a303 020107"), 0);
        EXPECT_EQ(Counted::live, 0);
        // Read twice, first over another alternative and then over the same one: the second read
        // must replace the two elements and not add to them.
        ASSERT_EQ(readHex(choice, hex), 0);
        ASSERT_EQ(readHex(choice, hex), 0);
        EXPECT_EQ(Counted::live, 2);
        choice.empty();
        EXPECT_EQ(Counted::live, 0);
    }
}

// As a certificate holds the first RDN of its names: room and list side by side, in either order.
struct RoomBeforeList : ZOVASNSequence {
    RoomBeforeList() {
        register_children(list);
        use_element_room(list, room);
    }
    // Members end in reverse order, so here the list goes first and ends its element while the
    // room still exists.
    zov::ElementRoomFor<Counted> room;
    Counteds list;
};
struct RoomAfterList : ZOVASNSequence {
    RoomAfterList() {
        register_children(list);
        use_element_room(list, room);
    }
    Counteds list;
    // Here the room ends first, while the list may still hold the element that lives in it.
    zov::ElementRoomFor<Counted> room;
};
// As an RDN holds its first AVA: the list is the holder's base, which ends after the room. No destructor of its own.
struct RoomBesideItsList : Counteds {
    // Members end before the base, so the room goes before the list. The reference gives the list
    // the same name as in the other holders.
    RoomBesideItsList() : list(*this) { use_element_room(list, room); }
    Counteds& list;
    zov::ElementRoomFor<Counted> room;
};

template <class Holder>
struct AsnElementRoom : testing::Test {};
using Holders = testing::Types<RoomBeforeList, RoomAfterList, RoomBesideItsList>;
TYPED_TEST_SUITE(AsnElementRoom, Holders);

TYPED_TEST(AsnElementRoom, HoldsOneElementAtATimeAndEndsItWhicheverEndsFirst) {
    Counted::live = 0;
    {
        TypeParam holder;
        Counteds& list = holder.list;
        // Tells by address whether an element lies within the holder. The std function objects
        // order unrelated pointers, for which the plain operators promise no result.
        const auto inHolder = [&](const ZOVASNObject* element) {
            const auto* const at = reinterpret_cast<const char*>(element);
            const auto* const start = reinterpret_cast<const char*>(&holder);
            return std::less_equal<>()(start, at) && std::less<>()(at, start + sizeof holder);
        };
        list.add_child()->set_value(1);
        list.add_child()->set_value(2);
        EXPECT_TRUE(inHolder(list[0]));
        EXPECT_FALSE(inHolder(list[1]));
        // Frees the room, so the next element added must get it again, wherever in the list it
        // goes.
        ASSERT_EQ(list.delete_child(0), 0);
        list.add_child_before()->set_value(3);
        EXPECT_TRUE(inHolder(list[0]));
        EXPECT_EQ(writeHex(list), "3006020103020102");

        // Fails after one good INTEGER. The next read must still find the room free, and the count
        // of 3 shows that nothing from before is left alive.
        EXPECT_EQ(readHex(list, "3005 020101 0500"), ASN_WRONG_TYPE);
        ASSERT_EQ(readHex(list, "3009 020104 020105 020106"), 0);
        EXPECT_TRUE(inHolder(list[0]));
        EXPECT_EQ(Counted::live, 3);
    }
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
