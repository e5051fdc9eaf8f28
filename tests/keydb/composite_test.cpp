// The composite store, over members that note what they are asked.
#include "support/expect.h"
#include "support/pki.h"
#include "support/trace.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/keydb/zovcompositedatastore.h>

namespace zovtest {
namespace {

using Composite = ZOVCompositeDataStore;
// As an answer this makes a member throw; 0 and above are returned as they are.
constexpr int kFails = -1;

/// One item of each kind, under one label.
struct Items {
    // The members are initialised in the order of their declarations: `label` has to come before
    // the items that carry it, and `key` and `cert` before the pair and the request built from
    // them.
    explicit Items(const std::string& name)
        : label(bufferOf(tlv(0x0C, name))),
          crl(ZOVBuffer(), label),
          cert(ZOVBuffer(), label),
          key(makeKeys().getPrivateKey(), label),
          pair(key, cert),
          request(key, *makeRequest()) {}

    ZOVBuffer label;
    ZOVCrlItem crl;
    ZOVCertItem cert;
    ZOVKeyItem key;
    ZOVKeyCertItem pair;
    ZOVKeyCertReqItem request;
};

/// Holds `answer` items of each kind, labelled with its name, and gives `answer` to every change. With kFails it throws
/// an exception whose message is its name. Every such call appends the name to `log`.
class Member : public ZOVDataStore {
    // Counts what this one iterator has handed out, so that two walks over the same member do not
    // disturb each other.
    struct Position : Iterator {
        int given = 0;
    };

    // The name is logged before the throw, so a member that fails still shows up among those
    // asked.
    int ask() const {
        log += name_;
        if (answer_ == kFails) throw ZOVException("member", 0, ZOVDB_ERR_DB_WRITE_FAILED, name_.c_str());
        return answer_;
    }

    std::string name_;
    int answer_;
    // Shared and const: copies made by duplicate() give out copies of the same items.
    std::shared_ptr<const Items> items_;

public:
    // One log for all members, which is what makes the order of calls across members visible. It
    // outlives a test, so a test empties it with asked() before it compares.
    static inline std::string log;
    // Makes getAlgorithmFactory() throw, whatever the answer is.
    bool failsToShowFactory = false;

    explicit Member(const std::string& name, int answer = 1)
        : name_(name), answer_(answer), items_(std::make_shared<Items>(name)) {}

// Defines the calls for one kind of item. With answer 0 the iterator and the single item are null,
// while the list is there but empty. getNext##K##Item does not go through ask(), so walking leaves
// no trace in the log, and its dynamic_cast throws if it is given an iterator that is not a
// Position. Items are handed out as new copies that the caller owns.
#define ZOVTEST_KIND(K, field)                                                                                  \
    Iterator* get##K##Iterator() const override { return ask() ? new Position : nullptr; }                      \
    ZOV##K##Item* getNext##K##Item(Iterator& iterator) const override {                                         \
        return dynamic_cast<Position&>(iterator).given++ < answer_ ? new ZOV##K##Item(items_->field) : nullptr; \
    }                                                                                                           \
    ZOV##K##Item* getItem(K##UniqueIndex, const ZOVASNObject&) const override {                                 \
        return ask() ? new ZOV##K##Item(items_->field) : nullptr;                                               \
    }                                                                                                           \
    ZOV##K##ItemContainer* getItems(K##MultiIndex, const ZOVASNObject&) const override {                        \
        auto list = std::make_unique<ZOV##K##ItemContainer>();                                                  \
        for (int left = ask(); left > 0; --left) list->push_back(new ZOV##K##Item(items_->field));              \
        return list.release();                                                                                  \
    }                                                                                                           \
    unsigned long getItemCount(K##MultiIndex, const ZOVASNObject&) const override { return ask(); }             \
    int insertItem(const ZOV##K##Item&) override { return ask(); }                                              \
    int updateItem(const ZOV##K##Item&, const ZOV##K##Item&) override { return ask(); }                         \
    int deleteItem(const ZOV##K##Item&) override { return ask(); }
    ZOVTEST_KIND(Crl, crl)
    ZOVTEST_KIND(Cert, cert)
    ZOVTEST_KIND(KeyCert, pair)
    ZOVTEST_KIND(KeyCertReq, request)
    ZOVTEST_KIND(Key, key)
#undef ZOVTEST_KIND

    Member* duplicate() const override { return new Member(*this); }
    // Answer 0 also stands for a member that is read-only, empty and in no need of a login;
    // another answer turns all three round.
    bool isReadOnly() const override { return answer_ == 0; }
    bool isEmpty() const override { return answer_ == 0; }
    int insertItem(const ZOVStoreItem&) override { return ask(); }
    int updateItem(const ZOVKeyCertReqItem&, const ZOVCertItem&) override { return ask(); }
    bool isLoginRequired() const override { return answer_ != 0; }
    void login(const ZOVPasswordEncryptor&) override { ask(); }
    void logout() override { ask(); }
    void setPassword(const ZOVPasswordEncryptor&, const ZOVPasswordEncryptor&) override { ask(); }
    ZOVString getLabel() const override { return name_.c_str(); }
    const ZOVKRYAlgorithmFactory* getAlgorithmFactory() const override {
        if (failsToShowFactory) throw ZOVException("member", 0, ZOV_ERR_INVALID_DATA);
        return ZOVDataStore::getAlgorithmFactory();
    }
};

// Member ignores the key of a lookup, so one value serves for each index.
const ZOVASNUTF8String kKey;

// The composite adopts both members, hence the bare `new`.
Composite pairOf(int primary, int secondary) { return {new Member("P", primary), new Member("S", secondary), true}; }

/// The members that were called since the last time.
std::string asked() { return std::exchange(Member::log, {}); }

// Takes ownership of the item, and gives an empty string for null.
std::string labelOf(ZOVStoreItem* item) {
    const std::unique_ptr<ZOVStoreItem> owner(item);
    return item ? std::string(item->getLabelAsString().view()) : "";
}

/// The labels of a list, joined.
template <class Index>
std::string listed(const ZOVDataStore& store, Index index) {
    std::string labels;
    // The container type differs for each kind of index, so it is derived from what getItems
    // returns for this one.
    const std::unique_ptr<std::remove_pointer_t<decltype(store.getItems(index, kKey))>> items(
        store.getItems(index, kKey));
    for (const auto* item : *items) labels += item->getLabelAsString().view();
    // Comparing a count with a string length works because the labels used here are one character
    // long: "PPS" stands for three items.
    EXPECT_EQ(store.getItemCount(index, kKey), labels.size());
    return labels;
}

// Takes ownership of `made`, which must not be null. `next` points to a virtual method of the base
// class, so the call ends in the store's own override.
template <class Item>
std::string walked(const ZOVDataStore& store, ZOVDataStore::Iterator* made,
                   Item* (ZOVDataStore::*next)(ZOVDataStore::Iterator&) const) {
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(made);
    std::string labels;
    while (Item* item = (store.*next)(*iterator)) labels += labelOf(item);
    // A finished walk has to stay finished when it is asked again.
    EXPECT_EQ((store.*next)(*iterator), nullptr);
    return labels;
}

/// Every list, count and walk gives the items of these members.
void expectContents(const ZOVDataStore& store, const std::string& labels) {
    using S = ZOVDataStore;
    // Five lists and five walks, one of each per kind of item. Comparing them as one vector shows
    // in a single failure which of them differ.
    const std::vector<std::string> results = {
        listed(store, S::CRL_INDEX_ALL),
        listed(store, S::CERT_INDEX_ALL),
        listed(store, S::KEYCERT_INDEX_ALL),
        listed(store, S::KEYCERTREQ_INDEX_ALL),
        listed(store, S::KEY_INDEX_ALL),
        walked(store, store.getCrlIterator(), &S::getNextCrlItem),
        walked(store, store.getCertIterator(), &S::getNextCertItem),
        walked(store, store.getKeyCertIterator(), &S::getNextKeyCertItem),
        walked(store, store.getKeyCertReqIterator(), &S::getNextKeyCertReqItem),
        walked(store, store.getKeyIterator(), &S::getNextKeyItem),
    };
    EXPECT_EQ(results, std::vector<std::string>(results.size(), labels));
}

TEST(Composite, AsksTheSecondaryOnlyForWhatThePrimaryLacks) {
    // Drops what earlier tests in this process have logged.
    asked();
    // The secondary would throw if it were asked, so a plain "P" already shows that it was left
    // alone.
    EXPECT_EQ(labelOf(pairOf(1, kFails).getItem(Composite::CERT_INDEX_LABEL, kKey)), "P");
    EXPECT_EQ(asked(), "P");
    // Answer 0 makes the primary return null, and that is what sends the lookup on to the
    // secondary.
    EXPECT_EQ(labelOf(pairOf(0, 1).getItem(Composite::KEYCERT_INDEX_LABEL, kKey)), "S");
    EXPECT_EQ(pairOf(0, 0).getItem(Composite::CRL_INDEX_LABEL, kKey), nullptr);
    // An exception is not a miss: it leaves the composite although the secondary has the item. The
    // code is the one that Member::ask() throws.
    EXPECT_ZOV_THROW(pairOf(kFails, 1).getItem(Composite::KEY_INDEX_LABEL, kKey), ZOVException, 574009, "P");
}

TEST(Composite, ListsAndWalksBothMembersOrNeither) {
    // Two items of P come before the one of S.
    expectContents(pairOf(2, 1), "PPS");
    expectContents(pairOf(0, 2), "SS");
    expectContents(Composite(nullptr, new Member("S"), true), "S");
    expectContents(Composite(nullptr, nullptr, true), "");
    // The two items that the primary has already given are not returned as a partial list.
    EXPECT_ZOV_THROW(pairOf(2, kFails).getItems(Composite::CERT_INDEX_ALL, kKey), ZOVException, 574009, "S");
    // The members' iterators are asked for when the composite's own is made, so the failure comes
    // before the first step of the walk.
    EXPECT_ZOV_THROW(pairOf(2, kFails).getCertIterator(), ZOVException, 574009, "S");
}

TEST(Composite, LeavesAMemberTheItemsThatItOnlyLends) {
    // Its certificate list does not own the item in it, but points to `kept`, which must survive
    // the deletion of the list. The using-declaration keeps the getItems overloads of the other
    // kinds visible, which the override would hide.
    struct Lender : Member {
        using Member::getItems;
        using Member::Member;
        ZOVCertItemContainer* getItems(CertMultiIndex, const ZOVASNObject&) const override {
            auto list = std::make_unique<ZOVCertItemContainer>(ZOV_NOT_OWNER);
            list->push_back(&kept.cert);
            return list.release();
        }
        // Mutable because getItems is const, while the list takes a pointer to a non-const item.
        mutable Items kept{"L"};
    };
    const Composite store(new Lender("P"), nullptr, true);
    // The list is fetched and deleted twice. Had the first one taken the lent item with it, the
    // second would read freed memory.
    EXPECT_EQ(listed(store, Composite::CERT_INDEX_ALL) + listed(store, Composite::CERT_INDEX_ALL), "LL");
}

TEST(Composite, EachChangeHasItsRuleForFailures) {
    const Items i("item");
    using Change = std::function<int(ZOVDataStore&)>;
// Wraps a call so that it can be repeated on a new store for each pair of answers.
#define CHANGE(call) Change([&](ZOVDataStore& s) { return s.call; })
    // For a CRL insertion these give: 1 + 2 = 3 with both asked; P throws and S is not asked; S
    // throws after P took the item; S throws after P returned 0; P throws again. A pair differs in
    // the third case: the 1 of the primary stands and the failure of S is just traced. Changes to
    // a request ask both members in each case and let no exception out.
    const std::pair<int, int> answers[] = {{1, 2}, {kFails, 1}, {1, kFails}, {0, kFails}, {kFails, kFails}};
    // For each pair of answers: the members asked, the result or whose exception came, and whose was traced.
    const std::pair<std::string, std::vector<Change>> rules[] = {
        {"PS=3 P!P PS!S PS!S P!P ",
         {CHANGE(insertItem(i.crl)), CHANGE(insertItem(i.cert)), CHANGE(updateItem(i.crl, i.crl)),
          CHANGE(updateItem(i.cert, i.cert)), CHANGE(deleteItem(i.crl)), CHANGE(deleteItem(i.cert))}},
        {"PS=3 P!P PS=1(S)(ignore fails on secondary) PS!S P!P ",
         {CHANGE(insertItem(i.pair)), CHANGE(insertItem(i.request)), CHANGE(insertItem(i.key)),
          CHANGE(updateItem(i.pair, i.pair)), CHANGE(updateItem(i.key, i.key)), CHANGE(deleteItem(i.pair)),
          CHANGE(deleteItem(i.key))}},
        {"PS=3 PS=1 PS=1 PS=0 PS=0 ",
         {CHANGE(updateItem(i.request, i.request)), CHANGE(updateItem(i.request, i.cert)),
          CHANGE(deleteItem(i.request))}},
        {"PS=3 PS=1 PS=1 PS=0(S) PS=0(S) ", {CHANGE(insertItem(static_cast<const ZOVStoreItem&>(i.cert)))}},
    };
#undef CHANGE
    for (const auto& [expected, changes] : rules) {
        for (const Change& change : changes) {
            std::string outcomes;
            for (const auto& [primary, secondary] : answers) {
                // A new store for each pair of answers, as the answers are fixed when the members
                // are made.
                Composite store = pairOf(primary, secondary);
                asked();
                // Lives for one change, so the texts belong to that change alone.
                const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE | ZOVTrace::EXCEPTION);
                try {
                    const int result = change(store);
                    outcomes += asked() + "=" + std::to_string(result);
                } catch (const ZOVException& e) {
                    outcomes += asked() + "!" + e.getMessage().c_str();
                }
                for (const std::string& text : trace.texts()) {
                    // The text of an exception is cut down to its last character, which is the
                    // one-letter name of the member that threw. Other messages are kept whole.
                    outcomes += "(" + (text.starts_with("ZOVException") ? text.substr(text.size() - 1) : text) + ")";
                }
                outcomes += " ";
            }
            // The difference of the two addresses is the position of the change in its list.
            EXPECT_EQ(outcomes, expected) << "change " << &change - changes.data();
            // Without members there is nobody to ask, and each of the changes reports 0 changed
            // items instead of failing.
            Composite none(nullptr, nullptr, true);
            EXPECT_EQ(change(none), 0);
        }
    }
}

TEST(Composite, QueriesLoginAndPassword) {
    // Answer 0 means empty, read-only and no login. The composite is empty or read-only just when
    // both members are, but one member is enough to require a login.
    for (const auto& [primary, secondary] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
        const Composite store = pairOf(primary, secondary);
        const bool any = primary + secondary != 0;
        EXPECT_EQ(store.isEmpty(), !any);
        EXPECT_EQ(store.isReadOnly(), !any);
        EXPECT_EQ(store.isLoginRequired(), any);
    }
    const ZOVPasswordEncryptor password;
    Composite store = pairOf(1, 1);
    // Three calls on the store, then its label after the colon. The log keeps the order in which
    // the members were reached.
    const auto calls = [&] {
        asked();
        store.login(password);
        store.logout();
        store.setPassword(password, password);
        return asked() + ":" + store.getLabel().c_str();
    };
    // The three calls reach the members four times, with the secondary last and once. The label is
    // the primary's.
    EXPECT_EQ(calls(), "PPPS:P");
    store.remove(store[0]);
    // The secondary does not move up: it gets the one call that it got before, and the label is
    // empty because there is no primary.
    EXPECT_EQ(calls(), "S:");
    // Indexing skips the empty place, so store[0] is now the secondary.
    store.remove(store[0]);
    EXPECT_EQ(calls(), ":");
    EXPECT_TRUE(store.isEmpty() && store.isReadOnly() && !store.isLoginRequired());
}

TEST(Composite, NestsFurtherStoresAndDissolvesTheNesting) {
    Composite store(nullptr, nullptr, true);
    // The raw pointers stay valid after the store has adopted the members, and serve below to name
    // them, until the member in question is removed.
    Member* const members[] = {new Member("A"), new Member("B"), new Member("C"), new Member("D")};
    for (Member* member : members) store.add(member, true);
    // Adding null is accepted in both forms and has no effect.
    store.add(nullptr, true);
    store.add(nullptr);
    // A and B fill the two places. C then goes in front of B in a nested composite that becomes
    // the secondary, and D in front of that one: A, (D, (C, B)).
    expectContents(store, "ADCB");
    EXPECT_EQ(store.get_child_count(), 2U);
    // The index counts direct children, here A and the nesting, so 2 is past the end.
    EXPECT_ZOV_THROW(store[2], ZOVException, 571002, "underflow");

    const Member stranger("X");
    EXPECT_ZOV_THROW(store.remove(&stranger), ZOVException, 571002, "not my ds");
    // Members are found at any depth of this nesting. Ownership comes back to the caller, hence
    // the unique_ptr.
    const std::unique_ptr<ZOVDataStore> taken(store.remove_dont_delete(members[2]));
    EXPECT_EQ(taken.get(), members[2]);
    expectContents(store, "ADB");
    store.remove(members[3]);
    // With D gone the nesting holds B alone, so it is dissolved and B is a direct child again.
    EXPECT_EQ(store[1], members[1]);

    store.remove(members[0]);
    EXPECT_EQ(store[0], members[1]);
    EXPECT_EQ(store[1], nullptr);
    // B is still the secondary, so the newcomer fills the free primary place and is listed first.
    // This form stores a copy, which lets a const object on the stack be added.
    store.add(&stranger);
    expectContents(store, "XB");
    store.remove(members[1]);
    // An unknown store gives null here, where remove() throws.
    EXPECT_EQ(store.remove_dont_delete(&stranger), nullptr) << "the member is a copy";
}

TEST(Composite, CopiesAreDeep) {
    Member a("A"), b("B");
    auto store = std::make_unique<Composite>(&a, &b, false);
    store->add(&a, false);
    // Adds a copy of the store to itself. The store was A, (A, B), and becomes A, ((A, (A, B)),
    // (A, B)), which lists as "AAABAB".
    store->add(store.get());
    const Composite copy(*store);
    const std::unique_ptr<ZOVDataStore> duplicate(store->duplicate());
    // The copies are read after the original is gone, so they must not share members with it.
    store.reset();
    expectContents(copy, "AAABAB");
    expectContents(*duplicate, "AAABAB");
    // The two ways to copy differ: the copy constructor leaves the default factory in place,
    // duplicate() does not.
    EXPECT_EQ(copy.getAlgorithmFactory(), ZOVKRYUtility::getDefaultAlgorithmFactory());
    EXPECT_NE(duplicate->getAlgorithmFactory(), ZOVKRYUtility::getDefaultAlgorithmFactory());
}

TEST(Composite, NeverAdoptsAStoreTwice) {
    auto* const deep = new Member("A");
    auto* const inner = new Composite(deep, new Member("B"), true);
    auto* const sibling = new Member("C");
    // `outer` owns the whole tree, so the raw pointers are valid for as long as their stores stay
    // in it.
    Composite outer(inner, sibling, true);
    // Each attempt would give a store two owners or make it its own ancestor: the same member
    // twice, one that already sits somewhere in the tree, or the root below its own member.
    const std::function<void()> attempts[] = {
        [&] { Composite(deep, deep, true); },   [&] { Composite(&outer, deep, true); },
        [&] { Composite(deep, &outer, true); }, [&] { outer.add(inner, true); },
        [&] { outer.add(deep, true); },         [&] { inner->add(&outer, true); },
        [&] { inner->add(sibling, true); },
    };
    for (const auto& attempt : attempts) EXPECT_ZOV_THROW(attempt(), ZOVException, 571002);
    // Refused without adoption as well, unlike the form with one argument, which adds a copy.
    EXPECT_ZOV_THROW(outer.add(&outer, false), ZOVException, 571002, "cant add self");
    expectContents(outer, "ABC");

    // The nesting that `add` builds knows its owner too, until it is taken out.
    outer.add(new Member("D"), true);
    // The nesting holds D in front of C. `deep` belongs to the same tree through `inner`, so the
    // nesting must look beyond itself to refuse it.
    auto* const nested = static_cast<Composite*>(outer[1]);
    EXPECT_ZOV_THROW(nested->add(deep, true), ZOVException, 571002);
    const std::unique_ptr<ZOVDataStore> taken(outer.remove_dont_delete(nested));
    // `inner` has to leave `outer` before it can be adopted again; the call hands it straight to
    // its new owner.
    auto* const whole = new Composite(outer.remove_dont_delete(inner), nullptr, true);
    // Both are free of owners now, so the addition that was refused before goes through: D, ((A,
    // B), C).
    nested->add(whole, true);
    expectContents(*taken, "DABC");
}

TEST(Composite, AFailedAdditionChangesNothing) {
    Composite store = pairOf(1, 1);
    // Lives on the stack: if a failed call kept or deleted it in spite of the exception, it would
    // be destroyed twice.
    Member broken("X");
    broken.failsToShowFactory = true;
    for (const bool adopt : {true, false}) {
        EXPECT_ZOV_THROW(store.add(&broken, adopt), ZOVException, ZOV_ERR_INVALID_DATA);
        EXPECT_ZOV_THROW(Composite(&broken, nullptr, adopt), ZOVException, ZOV_ERR_INVALID_DATA);
    }
    expectContents(store, "PS");
}

TEST(CompositeIterator, IsKnownByItsClassAlone) {
    // `other` has no members and takes part to show that an iterator is not tied to the store it
    // is handed to.
    const Composite store = pairOf(1, 1), other(nullptr, nullptr, true);
    Composite::ZOVCompositeKeyIterator keys(&store);
    EXPECT_ZOV_THROW(store.getNextCrlItem(keys), ZOVException, 571002, "Invalid argument");
    EXPECT_ZOV_THROW(store.getNextCertItem(keys), ZOVException, 571002,
                     "Invalid argument: ZOVCompositeCertIterator expected.");
    EXPECT_ZOV_THROW(store.getNextKeyCertReqItem(keys), ZOVException, 571002,
                     "Invalid argument: ZOVCompositeDataStore expected.");
    // The item comes from the store that the iterator was made for, not from the one that was
    // called.
    EXPECT_EQ(labelOf(other.getNextKeyItem(keys)), "P");
}

TEST(CompositeIterator, SurvivesANullStoreAndALateMember) {
    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE);
    EXPECT_EQ(Composite::ZOVCompositeCrlItemIterator(nullptr).next(), nullptr);
    EXPECT_EQ(Composite::ZOVCompositeCertIterator(nullptr).next(), nullptr);
    EXPECT_EQ(Composite::ZOVCompositeKeyCertIterator(nullptr).next(), nullptr);
    EXPECT_EQ(Composite::ZOVCompositeKeyCertReqItemIterator(nullptr).next(), nullptr);
    // The key iterator throws where the other four are empty, but it traces the same message
    // first, which makes five.
    EXPECT_ZOV_THROW(Composite::ZOVCompositeKeyIterator(nullptr), ZOVException, 571002, "Invalid argument");
    EXPECT_EQ(trace.texts(),
              std::vector<std::string>(5, "The supplied datastore was not initialized. Iterator empty!"));

    Composite store(new Member("P"), nullptr, true);
    // Made while there is one member. The secondary that is added afterwards is not picked up, not
    // even by the extra step after the end.
    auto* const iterator = store.getCertIterator();
    store.add(new Member("S"), true);
    EXPECT_EQ(walked(store, iterator, &ZOVDataStore::getNextCertItem), "P");
}

}  // namespace
}  // namespace zovtest
