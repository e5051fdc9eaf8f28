// The table of values by hash under the indexes of the PKCS #12, PEM and PKCS #7 stores.
#include "store/hashchains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using zov::HashChains;
using Positions = std::vector<std::uint32_t>;

// Each table grows through several rehashes, with hashes that share a slot's low bits, runs of one hash, and a hash
// that every other position has: what a look-up gives must stay what a walk over the list gives.
TEST(HashChains, GivesEveryPositionOfAHashInOrderThroughEveryRehash) {
    const struct {
        const char* name;
        size_t (*hashAt)(size_t);
    } cases[] = {
        {"distinct", [](size_t at) { return at * 7919; }},
        {"same low bits", [](size_t at) { return at << 40; }},
        {"runs", [](size_t at) { return at / 37; }},
        {"one in two", [](size_t at) { return at % 2 == 0 ? size_t{42} : at; }},
        {"all one", [](size_t) { return size_t{0}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HashChains table;
        std::map<size_t, Positions> expected;
        for (std::uint32_t at = 0; at < 3000; ++at) {
            table.add(c.hashAt(at), at);
            expected[c.hashAt(at)].push_back(at);
            // Right after each rehash, and at the end.
            if ((at & (at + 1)) != 0 && at != 2999) continue;
            for (const auto& [hash, positions] : expected) ASSERT_EQ(table.valuesOf(hash), positions) << at;
        }
        EXPECT_EQ(table.size(), 3000U);
        EXPECT_EQ(table.valuesOf(c.hashAt(0) + 1), expected[c.hashAt(0) + 1]);

        // The walk stops at the first position that the visitor accepts, from the latest back.
        Positions visited;
        EXPECT_TRUE(table.anyOf(c.hashAt(2999), [&](std::uint32_t at) {
            visited.push_back(at);
            return visited.size() == 2;
        }) == (expected[c.hashAt(2999)].size() >= 2));
        EXPECT_EQ(visited.front(), 2999U);

        // Built at once, it holds what it holds when built one by one.
        std::vector<HashChains::Filing> filings;
        for (std::uint32_t at = 0; at < 3000; ++at) filings.push_back({c.hashAt(at), at});
        HashChains built;
        built.assign(filings);
        for (const auto& [hash, positions] : expected) ASSERT_EQ(built.valuesOf(hash), positions);

        table.clear();
        EXPECT_EQ(table.valuesOf(c.hashAt(0)), Positions{});
        table.add(c.hashAt(5), 7);
        EXPECT_EQ(table.valuesOf(c.hashAt(5)), Positions{7});
    }
}

}  // namespace

// Built at once, then values leave and join at random, one hash shared by many or each by few: every chain must keep
// the others' values in the order they were filed, whether the one removed was the latest of its hash, kept in its
// slot, or an earlier one; and a hash that loses its last value must not hide those that probed past it.
TEST(HashChains, RemovesAnyValueAndKeepsTheRestInOrder) {
    using Table = zov::HashChainsOf<long>;
    for (const size_t vocabulary : {size_t{3}, size_t{5000}}) {
        SCOPED_TRACE(vocabulary);
        std::minstd_rand random(static_cast<unsigned>(vocabulary));
        std::map<size_t, std::vector<long>> expected;
        std::vector<Table::Filing> filings(2000);
        for (size_t at = 0; at < filings.size(); ++at) {
            filings[at] = {random() % vocabulary, -static_cast<long>(at)};
            expected[filings[at].hash].push_back(filings[at].value);
        }
        Table table;
        table.assign(filings);
        size_t live = filings.size();
        for (long round = 0; round < 20000; ++round) {
            const size_t hash = random() % vocabulary;
            std::vector<long>& filed = expected[hash];
            if (random() % 2 == 0) {
                table.add(hash, round);
                filed.push_back(round);
                ++live;
            } else if (filed.empty()) {
                ASSERT_FALSE(table.remove(hash, [](long) { return true; }));
            } else {
                const long victim = filed[random() % filed.size()];
                ASSERT_TRUE(table.remove(hash, [&](long value) { return value == victim; }));
                std::erase(filed, victim);
                --live;
            }
            if (round % 1000 == 0) {
                for (const auto& [any, values] : expected) ASSERT_EQ(table.valuesOf(any), values) << round;
                ASSERT_EQ(table.size(), live) << round;
            }
        }
    }
}
