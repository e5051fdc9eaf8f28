// The table of numbered nodes by hash under the indexes of the PKCS #12, PEM and PKCS #7 stores.
#include "store/hashchains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using zov::HashChains;
using Positions = std::vector<unsigned long>;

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
        for (size_t at = 0; at < 3000; ++at) {
            table.add(c.hashAt(at));
            expected[c.hashAt(at)].push_back(at);
            // Right after each rehash, and at the end.
            if ((at & (at + 1)) != 0 && at != 2999) continue;
            for (const auto& [hash, positions] : expected) ASSERT_EQ(table.positionsOf(hash), positions) << at;
        }
        EXPECT_EQ(table.size(), 3000U);
        EXPECT_EQ(table.positionsOf(c.hashAt(0) + 1), expected[c.hashAt(0) + 1]);

        // The walk stops at the first position that the visitor accepts, from the latest back.
        Positions visited;
        EXPECT_TRUE(table.anyOf(c.hashAt(2999), [&](unsigned long at) {
            visited.push_back(at);
            return visited.size() == 2;
        }) == (expected[c.hashAt(2999)].size() >= 2));
        EXPECT_EQ(visited.front(), 2999U);

        table.clear();
        EXPECT_EQ(table.positionsOf(c.hashAt(0)), Positions{});
        table.add(c.hashAt(5));
        EXPECT_EQ(table.positionsOf(c.hashAt(5)), Positions{0});
    }
}

}  // namespace

// Built at once, then nodes leave and join at random, one hash shared by many or each by few: every chain must keep
// the others' nodes in the order they were filed, each node its value, and a freed number must be given out again
// rather than a new one.
TEST(HashChains, RemovesAnyNodeAndGivesItsNumberOut) {
    using Table = zov::HashChainsOf<long>;
    for (const size_t vocabulary : {size_t{3}, size_t{5000}}) {
        SCOPED_TRACE(vocabulary);
        std::minstd_rand random(static_cast<unsigned>(vocabulary));
        std::map<size_t, Positions> expected;
        std::map<unsigned long, long> values;
        std::vector<Table::Filing> filings(2000);
        for (size_t at = 0; at < filings.size(); ++at) {
            filings[at] = {random() % vocabulary, -static_cast<long>(at)};
            expected[filings[at].hash].push_back(at);
            values[at] = filings[at].value;
        }
        Table table;
        table.assign(filings);
        size_t live = filings.size();
        size_t mostLive = live;
        for (int round = 0; round < 20000; ++round) {
            const size_t hash = random() % vocabulary;
            Positions& filed = expected[hash];
            if (random() % 2 == 0) {
                const unsigned long node = table.add(hash, round);
                filed.push_back(node);
                values[node] = round;
                mostLive = std::max(mostLive, ++live);
            } else if (filed.empty()) {
                ASSERT_FALSE(table.remove(hash, [](unsigned long) { return true; }));
            } else {
                const unsigned long victim = filed[random() % filed.size()];
                ASSERT_TRUE(table.remove(hash, [&](unsigned long node) { return node == victim; }));
                std::erase(filed, victim);
                values.erase(victim);
                --live;
            }
            if (round % 1000 == 0) {
                for (const auto& [any, positions] : expected) ASSERT_EQ(table.positionsOf(any), positions) << round;
                for (const auto& [node, value] : values) ASSERT_EQ(table.valueOf(node), value) << round;
                ASSERT_EQ(table.size(), mostLive) << round;
            }
        }
    }
}
