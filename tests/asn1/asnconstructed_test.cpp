// SEQUENCE, SET, CHOICE and ANY.
#include "engine.h"

#include "asn1/readstate.h"

#include <zov/asn1/asnoid.h>

#include <array>
#include <tuple>
#include <utility>

using namespace zovtest;
using namespace zovtest::engine;

namespace {

template <class Base>
struct Record : Base {
    Record() { this->register_children(text, this->optional(flag), number); }
    ZOVASNOctetString text;
    ZOVASNBoolean flag;
    ZOVASNInteger number;
};

struct Algorithm : ZOVASNSequence {
    Algorithm() { register_children(id, optional(parameters)); }
    ZOVASNInteger id;
    ZOVASNAny parameters;
};

struct Either : ZOVASNChoice {
    explicit Either(ZOVASNSecurityType security = ASN_NORMAL) : ZOVASNChoice(security) {
        register_children(number, list);
    }
    ZOVASNInteger number;
    ZOVASNSequenceOf<ZOVASNInteger> list;
};

TEST(AsnSequence, ReadsComponentsInOrder) {
    expectReadings<Record<ZOVASNSequence>>({
        {"3006 040141 020101", "3006040141020101"},
        {"3009 040141 010101 020101", "30090401410101ff020101"},
        {"3080 040141 020101 0000", "3006040141020101"},
        {"3080 040141 020101", failure(ASN_INVALID_ENCODING)},
        {"3080 040141 0000", failure(ASN_NO_MORE_DATA)},
        {"3008 040141 020101 0500", failure(ASN_UNCONSUMED_DATA)},
        {"3005 040141 0201 01", failure(ASN_NO_MORE_DATA)},
        {"3006 020101 040141", failure(ASN_WRONG_TYPE)},
        {"1006 040141 020101", failure(ASN_MUST_BE_CONSTRUCTED)},
    });
}

TEST(AsnSequence, AnOptionalAnyLeavesTheEndOfContentsAlone) {
    expectReadings<Algorithm>({{"3080 020101 0000", "3003020101"}, {"3080 020101 0500 0000", "30050201010500"}});
}

TEST(AsnSequence, PresenceFollowsTheComponents) {
    Record<ZOVASNSequence> record;
    record.text.set_value(zov::asBytes("A"));
    EXPECT_EQ(writeHex(record), failure(ASN_VALUE_NOT_SET));
    record.number.set_value(1);
    EXPECT_TRUE(record.is_present());

    EXPECT_EQ(readHex(record, "3005 040142 0500"), ASN_WRONG_TYPE);
    EXPECT_FALSE(record.is_present() || record.text.is_present() || record.number.is_present());

    const std::string content = fromHex("040142 020102");
    ZOVASNCBuffer view = viewOf(content);
    EXPECT_EQ(record.decode_value(view, 7), ASN_NO_MORE_DATA);
    EXPECT_EQ(record.decode_value(view, 6), 0);
    EXPECT_EQ(writeHex(record), "3006040142020102");

    ZOVASNSequence allOptional(1, ASN_NORMAL);
    ZOVASNBoolean flag;
    flag.set_optional(true);
    allOptional.register_child(&flag);
    EXPECT_EQ(writeHex(allOptional), "3000");
    allOptional.set_empty_permitted(false);
    EXPECT_EQ(writeHex(allOptional), failure(ASN_VALUE_NOT_SET));
}

TEST(AsnSet, ReadsInAnyOrderAndWritesByTag) {
    expectReadings<Record<ZOVASNSet>>({
        {"3109 040141 010101 020101", "31090101ff020101040141"},
        {"3106 020101 040141", "3106020101040141"},
        {"3180 040141 020101 0000", "3106020101040141"},
        {"3103 040141", failure(ASN_ELEMENTS_MISSING)},
        {"3108 020101 040141 0500", failure(ASN_WRONG_TYPE)},
        {"3109 020101 040141 020102", failure(ASN_WRONG_TYPE)},
        {"3106 040141 020501", failure(ASN_NO_MORE_DATA)},
        {"3180 040141 020101", failure(ASN_WRONG_TYPE)},
    });
    expectReadings<ZOVASNSet>({{"3100", "3100"}, {"3102 0500", failure(ASN_WRONG_TYPE)}});
}

TEST(AsnSet, AMemberAddedAfterAWriteIsWritten) {
    ZOVASNNull null;
    ZOVASNInteger first;
    ZOVASNInteger second;
    first.set_value(2);
    second.set_value(1);
    ZOVASNSet set;
    set.register_children(null, first);
    EXPECT_EQ(writeHex(set), "31050201020500");
    set.register_child(&second);
    EXPECT_EQ(writeHex(set), "31080201020201010500");
    EXPECT_EQ(set[0], &null);
    EXPECT_EQ(set[3], nullptr);
}

// A schema class lists its components in an array of its own; one registered later moves the list to the heap, and
// the list reads and writes as one that was on the heap from the start.
TEST(AsnSequence, ComponentsListedInlineMoveOutWhenMoreAreRegistered) {
    struct Four : ZOVASNSequence {
        Four() { register_children_inline(list, first, second, third, fourth); }
        ZOVASNInteger first, second, third, fourth;
        ZOVASNObject* list[4];
    } four;
    ASSERT_EQ(readHex(four, "300c 020101 020102 020103 020104"), 0);
    EXPECT_EQ(four.children().data(), four.list);
    ZOVASNInteger fifth;
    fifth.set_value(5);
    four.register_child(&fifth);
    EXPECT_NE(four.children().data(), four.list);
    ASSERT_EQ(four.get_child_count(), 5);
    EXPECT_EQ(four[0], &four.first);
    EXPECT_EQ(four[4], &fifth);
    EXPECT_EQ(writeHex(four), "300f020101020102020103020104020105");
}

// A schema class of the library registers its members through register_members, which works out the presence that
// check_valid(false) would give from the members' flags where their classes answer from them, and from their values'
// for the tagging wrappers of such values. Whatever the members and values are marked as, and whatever a wrapper holds
// beside its value, the composite must come out as one registered by register_children, which asks each of them.
TEST(AsnSequence, RegisteringMembersSettlesPresenceAsRegisteringChildrenDoes) {
    enum Marks : unsigned int {
        kNumber = 1,
        kFlag = 2,
        kTagged = 4,
        kAny = 8,
        kList = 16,
        kId = 32,
        kInner = 64,
        kText = 128,
        kSpare = 256,  // Of the defaults: the IMPLICIT wrapper holds another child ahead of its value.
    };
    struct Members : ZOVASNSequence {
        Members(bool byMembers, unsigned int optionals, unsigned int defaults, ZOVASNSecurityType security)
            : ZOVASNSequence(security) {
            if (defaults & kNumber) number.set_default_value(7);
            if (defaults & kFlag) flag.set_default_value(false);
            if (defaults & kTagged) tagged.value.set_default_value(zov::asBytes("A").data(), 1);
            if (defaults & kId) id.set_default_value(std::array{1U, 2U, 3U}.data(), 3);
            if (defaults & kText) text.value.set_default_value(zov::asBytes("B").data(), 1);
            if (defaults & kSpare) {
                spare.set_default_value(5);
                tagged.register_child_before(&spare);
            }
            const auto mark = [&](unsigned int which, ZOVASNObject& member) -> ZOVASNObject& {
                if (optionals & which) member.set_optional(true);
                return member;
            };
            mark(kNumber, number), mark(kFlag, flag), mark(kTagged, tagged), mark(kAny, any), mark(kList, list);
            mark(kId, id), mark(kInner, inner.value), mark(kText, text.value);  // The value answers for its wrapper.
            if (byMembers) {
                register_members(*this, number, flag, tagged, any, list, id, inner, text);
            } else {
                register_children(number, flag, tagged, any, list, id, inner, text);
            }
        }
        ZOVASNInteger number;
        ZOVASNBoolean flag;
        ZOVASNImplicit<ZOVASNOctetString, 2, 0> tagged;
        ZOVASNAny any;
        ZOVASNSequenceOf<ZOVASNInteger> list;
        ZOVASNObjectID id;
        ZOVASNExplicit<ZOVASNNull, 2, 1> inner;
        ZOVASNExplicit<ZOVASNOctetString, 2, 2> text;
        ZOVASNInteger spare;
    };
    const auto state = [](const Members& members) {
        ZOVASNBuffer out;
        const int status = members.write(out);
        return std::tuple(members.is_present(), members.is_valid(), members[0]->get_parent() == &members, status,
                          hexOf(out.bytes()));
    };
    for (unsigned int optionals = 0; optionals < 256; ++optionals) {
        for (const unsigned int defaults :
             {0U, kNumber | kFlag | kTagged | kId | kText, unsigned{kFlag}, kSpare | kText}) {
            for (const ZOVASNSecurityType security : {ASN_NORMAL, ASN_SECURE}) {
                SCOPED_TRACE(testing::Message() << "optional " << optionals << ", defaults " << defaults);
                const Members byMembers(true, optionals, defaults, security);
                const Members byChildren(false, optionals, defaults, security);
                EXPECT_EQ(state(byMembers), state(byChildren));
                EXPECT_EQ(byMembers.any.get_security(), security);
            }
        }
    }
    // A class without members registers as well.
    struct Nothing : ZOVASNSequence {
        explicit Nothing(bool byMembers) {
            if (byMembers) {
                register_members(*this);
            } else {
                register_children();
            }
        }
    };
    EXPECT_EQ(Nothing(true).is_present(), Nothing(false).is_present());
    EXPECT_EQ(writeHex(Nothing(true)), "3000");
}

TEST(AsnChoice, SelectsByReadingOrOnRequest) {
    Either either;
    either.number.set_value(1);
    EXPECT_EQ(writeHex(either), failure(ASN_NO_SELECTION));
    EXPECT_EQ(either.select(2), ASN_SELECTION_OUT_OF_RANGE);
    EXPECT_EQ(either.select(0), 0);
    EXPECT_EQ(writeHex(either), "020101");

    ASSERT_EQ(readHex(either, "3003020107"), 0);
    EXPECT_EQ(either.selected(), 1);
    either.select(0);
    EXPECT_FALSE(either.is_present());
    either.select(1);
    ZOVASNBuffer flags;
    either.display_state_flags(flags, 0);
    EXPECT_NE(bytesOf(flags).find(")\n SELECTED:\n  ZOVASNObject(valid=Y"), std::string::npos);

    ASSERT_EQ(readHex(either, "020101"), 0);
    either.select(1);
    EXPECT_EQ(writeHex(either), "3000");

    EXPECT_EQ(readHex(either, "0101ff"), ASN_WRONG_TYPE);
    EXPECT_EQ(either.selected(), -1);
    either.set_optional(true);
    EXPECT_EQ(readHex(either, "0101ff", 3), 0);
    EXPECT_EQ(writeHex(either), "");
}

// Reading a CHOICE again must reach the encoding cached above it, and reading an absent element again must not let a
// component below it keep a value that the next input lacks: `inner` is absent but touched, since `inner.bound` still
// holds what an earlier input gave it.
TEST(AsnChoice, ReadingAgainReachesTheEnclosingEncoding) {
    struct Range : ZOVASNSequence {
        Range() { register_children(start, with_default(bound, 300)); }
        ZOVASNInteger start;
        ZOVASNInteger bound;
    };
    struct Holder : ZOVASNSequence {
        Holder() { register_children(either, optional(inner)); }
        Either either;
        Range inner;
    } holder;
    ASSERT_EQ(readHex(holder, "300d 3003020107 3006 020101 020102"), 0);
    EXPECT_EQ(writeHex(holder), "300d30030201073006020101020102");

    ASSERT_EQ(readHex(holder.either, "020102"), 0);
    EXPECT_EQ(holder.either.selected(), 0);
    EXPECT_EQ(writeHex(holder), "300b0201023006020101020102");

    holder.inner.start.empty();
    EXPECT_FALSE(holder.inner.is_present());
    EXPECT_EQ(readHex(holder.either, "0101ff"), ASN_WRONG_TYPE);
    EXPECT_FALSE(holder.is_present());
    EXPECT_EQ(writeHex(holder), failure(ASN_VALUE_NOT_SET));

    ASSERT_EQ(readHex(holder, "3005 3003020108"), 0);
    EXPECT_FALSE(holder.inner.bound.is_present());
    EXPECT_EQ(numberOf(holder.inner.bound), 300);
    EXPECT_EQ(writeHex(holder), "30053003020108");
    holder.inner.start.set_value(9);
    EXPECT_EQ(writeHex(holder), "300a30030201083003020109");
}

TEST(AsnChoice, AnOverrideOfSetValueValidHearsOfEachRead) {
    struct Watched : Either {
        void set_value_valid() override {
            Either::set_value_valid();
            ++calls;
        }
        int calls = 0;
    };
    Watched either;
    for (const char* hex : {"020105", "3003020107"}) {
        SCOPED_TRACE(hex);
        either.calls = 0;
        ASSERT_EQ(readHex(either, hex), 0);
        EXPECT_EQ(either.calls, 1);
        EXPECT_TRUE(either.is_present());
    }
}

// A new empty list is present, so a fresh CHOICE holds something below an alternative that its read may pass over:
// reading the other alternative must leave the list absent, and an override below must hear of it, as on a read again.
TEST(AsnChoice, ReadingEmptiesAnAlternativeThatWasPresentFromTheStart) {
    struct Heard : ZOVASNSequenceOf<ZOVASNInteger> {
        void invalidate_value(ZOVASNInvalidateType kind) override {
            ZOVASNSequenceOf<ZOVASNInteger>::invalidate_value(kind);
            ++values;
        }
        void invalidate_encoding() const override {
            ZOVASNSequenceOf<ZOVASNInteger>::invalidate_encoding();
            ++encodings;
        }
        int values = 0;
        mutable int encodings = 0;
    };
    struct Fresh : ZOVASNChoice {
        Fresh() { register_children(number, list); }
        ZOVASNInteger number;
        Heard list;
    };
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        Fresh fresh;
        if (again) {
            ASSERT_EQ(readHex(fresh, "3003020107"), 0);
        }
        ASSERT_TRUE(fresh.list.is_present());
        fresh.list.values = fresh.list.encodings = 0;
        ASSERT_EQ(readHex(fresh, "020105"), 0);
        EXPECT_EQ(fresh.selected(), 0);
        EXPECT_FALSE(fresh.list.is_present());
        EXPECT_EQ(fresh.list.values, 1);
        EXPECT_GE(fresh.list.encodings, 1);
        EXPECT_EQ(fresh.list.get_child_count(), 0);
        EXPECT_EQ(writeHex(fresh), "020105");
    }
}

// The library's CHOICEs register their alternatives through register_alternatives, whose read refuses a marked
// wrapper by its identifier without calling its read. Whatever the alternatives held before, hook or are marked as, and
// whatever was added to the list since, every read must leave the CHOICE and each alternative as a CHOICE of the same
// alternatives registered by register_children leaves them.
TEST(AsnChoice, RefusingByIdentifierLeavesWhatReadingLeaves) {
    struct Pair : ZOVASNSequence {
        explicit Pair(ZOVASNSecurityType security = ASN_NORMAL) : ZOVASNSequence(security) {
            register_children(id, optional(note));
        }
        ZOVASNInteger id;
        ZOVASNOctetString note;
    };
    struct Alternatives : ZOVASNChoice {
        explicit Alternatives(bool marked) {
            if (marked) {
                register_alternatives(list, number, text, names, flag, record);
            } else {
                register_children(number, text, names, flag, record);
            }
        }
        ZOVASNImplicit<ZOVASNInteger, 2, 0> number;
        ZOVASNImplicit<ZOVASNOctetString, 2, 1> text;
        ZOVASNExplicit<ZOVASNSequenceOf<ZOVASNInteger>, 2, 2> names;  // Present from the start.
        ZOVASNBoolean flag;                                           // Not a wrapper: always read.
        ZOVASNImplicit<Pair, 2, 3> record;
        ZOVASNObject* list[5];
    };
    static int hooks = 0;
    using Extra = ZOVASNImplicit<ZOVASNInteger, 2, 9>;
    using Setup = void (*)(Alternatives&, Extra&);
    const std::initializer_list<std::pair<const char*, Setup>> setups = {
        {"fresh", [](Alternatives&, Extra&) {}},
        {"read before", [](Alternatives& c, Extra&) { readHex(c, "a3 06 020101 040141"); }},
        {"hooked",
         [](Alternatives& c, Extra&) {
             c.text.set_preread([](ZOVASNObject*, ZOVASNCBuffer&) { ++hooks; });
             c.names.set_postread([](ZOVASNObject*, ZOVASNCBuffer&, int) { ++hooks; });
         }},
        {"optional", [](Alternatives& c, Extra&) { c.text.set_optional(true); }},
        {"default", [](Alternatives& c, Extra&) { c.text.value.set_default_value(zov::asBytes("A").data(), 1); }},
        {"value set", [](Alternatives& c, Extra&) { c.text.value.set_value(zov::asBytes("B")); }},
        {"wrapper of two", [](Alternatives& c, Extra& more) { c.text.register_child_before(&more); }},
        // Every alternative moves one place on; the number, which is not marked, takes an element that is not its own
        // by its DEFAULT, which is kept as a value.
        {"added first",
         [](Alternatives& c, Extra& more) {
             c.number.value.set_default_value(7);
             c.register_child_before(&more);
         }},
        {"added last", [](Alternatives& c, Extra& more) { c.register_child(&more); }},
    };
    // An OPTIONAL or DEFAULT alternative takes an element that is not its own without consuming it.
    const auto readAndState = [](Alternatives& c, const char* input) {
        const std::string bytes = fromHex(input);
        ZOVASNCBuffer view = viewOf(bytes);
        const int status = c.read(view);
        ZOVASNBuffer flags;
        c.display_state_flags(flags, 0);
        std::string unchanged;
        for (const ZOVASNObject* child : c.children()) unchanged += zov::ReadState::unchanged(*child) ? 'Y' : 'N';
        return std::tuple(status, view.data_len, c.selected(), bytesOf(flags), unchanged,
                          status == 0 ? writeHex(c) : "", hooks);
    };
    // Each alternative, a long form of tag, an identifier cut short, another class, a universal tag and nothing.
    for (const char* input : {"800105", "810141", "a203 020107", "0101ff", "a3 06 020101 040141", "9f2101 00", "9f",
                              "4001 00", "0500", ""}) {
        for (const auto& [name, setup] : setups) {
            SCOPED_TRACE(testing::Message() << input << ", " << name);
            Extra extraMarked;
            Extra extraPlain;
            hooks = 0;
            Alternatives marked(true);
            setup(marked, extraMarked);
            const auto byMarks = readAndState(marked, input);
            hooks = 0;
            Alternatives plain(false);
            setup(plain, extraPlain);
            EXPECT_EQ(byMarks, readAndState(plain, input));
        }
    }
}

// An alternative's hook may move the view before the next alternative looks at it; a refusal by the identifier judges
// the identifier that the view then begins with, as that alternative's read would.
TEST(AsnChoice, AnAlternativeSeesTheViewAsTheHookBeforeItLeftIt) {
    static const std::string kMovedTo = fromHex("810142");
    struct Moved : ZOVASNChoice {
        explicit Moved(bool marked) {
            if (marked) {
                register_alternatives(list, zero, first, second);
            } else {
                register_children(zero, first, second);
            }
            first.set_postread([](ZOVASNObject*, ZOVASNCBuffer& in, int status) {
                if (status != 0) in = ZOVASNCBuffer(zov::asBytes(kMovedTo));
            });
        }
        ZOVASNImplicit<ZOVASNOctetString, 2, 2> zero;  // Refused by the identifier first read.
        ZOVASNInteger first;
        ZOVASNImplicit<ZOVASNOctetString, 2, 1> second;
        ZOVASNObject* list[3];
    };
    const std::string bytes = fromHex("800105");
    for (const bool marked : {false, true}) {
        Moved choice(marked);
        ZOVASNCBuffer view = viewOf(bytes);  // Not readHex, which wants the view to end where the bytes do.
        EXPECT_EQ(choice.read(view), 0) << marked;
        EXPECT_EQ(choice.selected(), 2) << marked;
        EXPECT_EQ(view.data_len, 0U) << marked;
    }
}

TEST(AsnChoice, HasNoTagOrContentOfItsOwn) {
    Either either;
    ASSERT_EQ(readHex(either, "020101"), 0);
    EXPECT_ZOV_THROW(either.set_tag(1), ZOVASNException, ASN_WRONG_TYPE);
    EXPECT_ZOV_THROW(either.get_encoding(), ZOVASNException, ASN_WRONG_TYPE, "ZOVASNChoice::encode_value() called");
    using Tagged = ZOVASNImplicit<Either, 2, 0>;
    EXPECT_ZOV_THROW(Tagged(), ZOVASNException, ASN_WRONG_TYPE, "Attempted to implicitly tag polymorphic object");
}

TEST(AsnAny, KeepsIdentifierAndContent) {
    expectReadings<ZOVASNAny>({{"318103020105", "3103020105"},
                               {"9f810001ff", "9f810001ff"},
                               {"3080 0000", failure(ASN_INDEFINITE_NOT_ALLOWED)}});
    ZOVASNAny any;
    ASSERT_EQ(readHex(any, "3103020105"), 0);
    EXPECT_EQ(hexOf(any.bytes()), "020105");
    ASSERT_EQ(readHex(any, "0500"), 0);
    any.set_tag(4);
    any.set_value(viewOf("A"));
    EXPECT_EQ(writeHex(any), "040141");
}

TEST(AsnAny, ASyntaxObjectMayOutliveItAndServeAnother) {
    ZOVASNInteger number;
    alignas(ZOVASNAny) std::array<unsigned char, sizeof(ZOVASNAny)> storage;
    auto* const first = new (storage.data()) ZOVASNAny;
    first->set_syntax(&number);
    std::destroy_at(first);
    storage.fill(0);

    ZOVASNAny second;
    second.set_syntax(&number);
    ASSERT_EQ(readHex(second, "020105"), 0);
    EXPECT_EQ(numberOf(number), 5);
    EXPECT_EQ(storage, decltype(storage){});
}

// Signed ::= SEQUENCE { first INTEGER, algorithm SEQUENCE { id INTEGER, parameters ANY } }. The hooks below the
// algorithm change `first`, which the read or the write has already passed by then.
struct Signed : ZOVASNSequence {
    // An identifier whose read writes the parameters, as a subclass may to derive something from them.
    struct Peeking : ZOVASNInteger {
        static inline bool peeks = false;
        int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    };
    struct Algorithm : ZOVASNSequence {
        Algorithm() { register_children(id, parameters); }
        Peeking id;
        ZOVASNAny parameters;
    };

    Signed() { register_children(first, algorithm); }
    ZOVASNInteger first;
    Algorithm algorithm;
};

void changeFirst(ZOVASNObject* inside) {
    while (!dynamic_cast<Signed*>(inside)) inside = inside->get_parent();
    static_cast<Signed*>(inside)->first.set_value(7L);
}

int Signed::Peeking::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    if (peeks) {
        ZOVASNBuffer ignored;
        static_cast<Algorithm*>(get_parent())->parameters.write(ignored);
    }
    return ZOVASNInteger::decode_value(in, length);
}

constexpr char kSigned[] = "300a 020101 3005 020102 0500";
constexpr char kChanged[] = "300a 020107 3005 020102 0500";

// A hook may change what the read has passed, where the change is not reported to the levels still being read: each
// of those counts as changed, whichever kind of hook it was and wherever it ran.
TEST(AsnHooks, NoLevelThatAHookRanInIsMarkedUnchanged) {
    const struct {
        const char* kind;
        void (*install)(Signed&);
    } cases[] = {
        {"none", [](Signed&) {}},
        {"preread",
         [](Signed& object) {
             object.algorithm.parameters.set_preread([](ZOVASNObject* any, ZOVASNCBuffer&) { changeFirst(any); });
         }},
        {"postread",
         [](Signed& object) {
             object.algorithm.parameters.set_postread([](ZOVASNObject* any, ZOVASNCBuffer&, int) { changeFirst(any); });
         }},
        {"postread of an INTEGER",
         [](Signed& object) {
             object.algorithm.id.set_postread([](ZOVASNObject* id, ZOVASNCBuffer&, int) { changeFirst(id); });
         }},
        {"preparse",
         [](Signed& object) {
             object.algorithm.parameters.set_preparse([](ZOVASNAny* any) {
                 changeFirst(any);
                 return 0;
             });
         }},
        {"preencode of a write inside the read",
         [](Signed& object) {
             Signed::Peeking::peeks = true;
             object.algorithm.parameters.set_preencode([](ZOVASNAny* any) {
                 changeFirst(any);
                 return 0;
             });
         }},
    };
    for (const auto& c : cases) {
        const bool hooked = std::string_view(c.kind) != "none";
        Signed object;
        c.install(object);
        ASSERT_EQ(readHex(object, kSigned), 0) << c.kind;
        Signed::Peeking::peeks = false;
        EXPECT_EQ(zov::ReadState::unchanged(object), !hooked) << c.kind;
        EXPECT_EQ(zov::ReadState::unchanged(object.algorithm), !hooked) << c.kind;
        EXPECT_EQ(numberOf(object.first), hooked ? 7 : 1) << c.kind;
        EXPECT_EQ(writeHex(object), hooked ? toHex(fromHex(kChanged)) : toHex(fromHex(kSigned))) << c.kind;
    }

    // The ANY's own hooks run before it reads its element, and it is not marked either.
    Signed object;
    object.algorithm.parameters.set_preread([](ZOVASNObject*, ZOVASNCBuffer&) {});
    ASSERT_EQ(readHex(object, kSigned), 0);
    EXPECT_FALSE(zov::ReadState::unchanged(object.algorithm.parameters));
    EXPECT_TRUE(zov::ReadState::unchanged(object.algorithm.id));
}

// A preencode hook that changes what its write has already put out: that write is as the tree was, and no level that
// holds the change keeps it as its encoding, whichever level was written.
TEST(AsnHooks, AnEncodingChangedWhileItIsMadeIsNotKept) {
    struct Wrapper : ZOVASNSequence {
        Wrapper() { register_child(&inner); }
        Signed inner;
    };
    static bool changed = false;
    const auto changeOnce = [](ZOVASNAny* any) {
        if (!std::exchange(changed, true)) changeFirst(any);
        return 0;
    };
    const std::string wrapped = "300c" + std::string(kSigned);
    for (const bool outermost : {true, false}) {
        Wrapper wrapper;
        ASSERT_EQ(readHex(wrapper, wrapped), 0);
        changed = false;
        wrapper.inner.algorithm.parameters.set_preencode(changeOnce);
        const ZOVASNObject& written = outermost ? static_cast<ZOVASNObject&>(wrapper) : wrapper.inner;
        EXPECT_EQ(writeHex(written), toHex(fromHex(outermost ? wrapped : kSigned)));
        ASSERT_TRUE(changed);
        EXPECT_EQ(writeHex(wrapper), "300c" + toHex(fromHex(kChanged))) << outermost;
        EXPECT_EQ(writeHex(wrapper.inner), toHex(fromHex(kChanged))) << outermost;
        // The algorithm holds no change, and keeps its encoding.
        EXPECT_TRUE(wrapper.inner.algorithm.is_encoding_valid()) << outermost;
    }
}

// A pre-read hook that fills the object and has it encoded before its members are read: what the read then finds is
// the object's value, and the encoding made in the hook stands for nothing any more.
TEST(AsnHooks, AnEncodingMadeBeforeTheMembersAreReadIsDroppedByTheRead) {
    struct Pair : ZOVASNSequence {
        Pair() { register_children(a, b); }
        ZOVASNInteger a;
        ZOVASNInteger b;
    } pair;
    pair.set_preread([](ZOVASNObject* object, ZOVASNCBuffer&) {
        auto& filled = *static_cast<Pair*>(object);
        filled.a.set_value(5);
        filled.b.set_value(6);
        ASSERT_EQ(filled.get_encoding(), 0);
    });
    ASSERT_EQ(readHex(pair, "3006 020101 020102"), 0);
    EXPECT_EQ(numberOf(pair.a), 1);
    EXPECT_EQ(writeHex(pair), "3006020101020102");

    // The same from the decode_value of a derived class, before it decodes the members.
    struct EncodedFirst : Pair {
        int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
            a.set_value(5);
            b.set_value(6);
            if (get_encoding() != 0) return ASN_INVALID_VALUE;
            return ZOVASNSequence::decode_value(in, length);
        }
    } derived;
    ASSERT_EQ(readHex(derived, "3006 020101 020102"), 0);
    EXPECT_EQ(writeHex(derived), "3006020101020102");
}

TEST(AsnAny, AHookChoosesTheSyntaxFromASibling) {
    struct Typed : Algorithm {
        ZOVASNBoolean flag;
    } typed;
    typed.parameters.set_preparse([](ZOVASNAny* any) -> int {
        auto* const owner = static_cast<Typed*>(any->get_parent());
        return numberOf(owner->id) == 1 ? any->set_syntax(&owner->flag) : ASN_INVALID_VALUE;
    });
    EXPECT_EQ(readHex(typed, "3006 020102 010101"), ASN_INVALID_VALUE);
    EXPECT_EQ(readHex(typed, "3005 020101 0500"), ASN_WRONG_TYPE);
    ASSERT_EQ(readHex(typed, "3006 020101 010101"), 0);
    EXPECT_TRUE(typed.parameters.is_present());
    EXPECT_EQ(writeHex(typed), "30060201010101ff");
    typed.flag.set_value(false);
    EXPECT_EQ(writeHex(typed), "3006020101010100");
    EXPECT_EQ(typed.parameters.set_value(viewOf("A")), ASN_SPECIFIC_SYNTAX_ESTABLISHED);

    ZOVASNNothing nothing;
    typed.parameters.set_syntax(&nothing);
    EXPECT_FALSE(typed.flag.is_present() || typed.flag.get_parent());
    EXPECT_EQ(writeHex(typed), "3003020101");
    typed.parameters.set_preencode([](ZOVASNAny*) -> int { return ASN_CANT_CONVERT; });
    EXPECT_EQ(writeHex(typed), failure(ASN_CANT_CONVERT));
}

// BOOLEAN DEFAULT FALSE, as an extension's criticality, and an OPTIONAL NULL, which is written whenever it is not read.
struct Flagged : ZOVASNSequence {
    Flagged() {
        flag.set_default_value(false);
        flag.set_optional(true);
        register_children(flag, optional(null), number);
    }
    ZOVASNBoolean flag;
    ZOVASNNull null;
    ZOVASNInteger number;
};

struct HoldsEither : ZOVASNSequence {
    HoldsEither() { register_children(either); }
    Either either;
};

std::string octets(unsigned int count) { return std::string(2 * count, '4'); }

template <class T>
std::unique_ptr<ZOVASNObject> make() {
    return std::make_unique<T>();
}

// Whether writing gives back the octets that were read is told from the read, and where it says so the write, which
// puts the element together afresh here, agrees; elsewhere the write is what the engine has always written.
TEST(AsnReadState, SaysThatAnElementWritesAsReadOnlyWhereItDoes) {
    struct Case {
        std::unique_ptr<ZOVASNObject> (*make)();
        std::string input;
        bool writesAsRead;
        std::string written;  // Empty if it is the input.
    };
    const auto record = make<Record<ZOVASNSequence>>;
    const auto flagged = make<Flagged>;
    const auto set = make<ZOVASNSetOf<ZOVASNAny>>;
    const auto string = make<ZOVASNOctetString>;
    const auto bits = make<ZOVASNBitString>;
    const auto named = make<ZOVASNNamedBits>;
    const auto id = make<ZOVASNObjectID>;
    const auto any = make<ZOVASNAny>;
    const auto tagged = make<ZOVASNImplicit<ZOVASNOctetString, 2, 1>>;
    const auto choice = make<HoldsEither>;
    const Case cases[] = {
        {record, "3006 040141 020101", true, ""},
        {record, "3009 040141 0101ff 020101", true, ""},
        {record, "3007 040141 02020005", true, ""},  // The octets of an INTEGER are written as they are.
        {flagged, "3005 0500 020101", true, ""},
        {set, "3106 020101 040141", true, ""},
        {set, "3100", true, ""},
        {string, "048180" + octets(128), true, ""},
        {bits, "030206c0", true, ""},
        {bits, "030200fe", true, ""},
        {named, "030206c0", true, ""},
        {id, "0603 2a0304", true, ""},
        {tagged, "810141", true, ""},
        {choice, "3003 020105", true, ""},
        {choice, "3005 3003020105", true, ""},

        {record, "308106 040141 020101", false, "3006040141020101"},
        {record, "3007 04810141 020101", false, "3006040141020101"},
        {string, "04820080" + octets(128), false, "048180" + octets(128)},
        {record, "3080 040141 020101 0000", false, "3006040141020101"},
        {record, "3009 040141 010101 020101", false, "30090401410101ff020101"},
        {flagged, "3008 010100 0500 020101", false, "30050500020101"},
        {flagged, "3003 020101", false, "30050500020101"},
        {record, "3008 2403040141 020101", false, "3006040141020101"},
        {set, "3106 040141 020101", false, "3106020101040141"},
        {bits, "030206ff", false, "030206c0"},
        {named, "0303008000", false, "03020780"},
        {named, "030200fe", false, "030201fe"},
        {id, "0604 2a800304", false, "06032a0304"},
        {id, "06012a", false, failure(ZOVASNObjectID::kTooFewArcs)},
        {any, "1f0201 05", false, "020105"},
        {tagged, "a103 040141", false, "810141"},
        {choice, "3004 02810105", false, "3003020105"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ZOVASNObject> object = c.make();
        ASSERT_EQ(readHex(*object, c.input), 0) << c.input;
        EXPECT_EQ(zov::ReadState::writesAsRead(*object), c.writesAsRead) << c.input;
        EXPECT_EQ(writeHex(*object), c.written.empty() ? toHex(fromHex(c.input)) : c.written) << c.input;
    }

    // Nothing may change after the read, and a secret is left to the engine, which makes its buffer secure.
    Record<ZOVASNSequence> object;
    ASSERT_EQ(readHex(object, "3006 040141 020101"), 0);
    ASSERT_TRUE(zov::ReadState::writesAsRead(object));
    object.number.set_value(1);
    EXPECT_FALSE(zov::ReadState::writesAsRead(object));
    object.number.set_secure(ASN_SECURE);
    ASSERT_EQ(readHex(object, "3006 040141 020101"), 0);
    EXPECT_FALSE(zov::ReadState::writesAsRead(object));
    // A hook that the write calls may change anything.
    Algorithm algorithm;
    algorithm.parameters.set_preencode([](ZOVASNAny*) { return 0; });
    ASSERT_EQ(readHex(algorithm, "3005 020101 0500"), 0);
    EXPECT_FALSE(zov::ReadState::writesAsRead(algorithm));
    algorithm.parameters.set_preencode(nullptr);
    ASSERT_EQ(readHex(algorithm, "3005 020101 0500"), 0);
    EXPECT_TRUE(zov::ReadState::writesAsRead(algorithm));
}

}  // namespace
