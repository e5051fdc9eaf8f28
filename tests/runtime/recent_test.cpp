// The back ends' one bounded cache of recent entries.
#include "internal/runtime/recent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace {

using Kept = zov::Recent<int>;

std::vector<std::optional<int>> findEach(Kept& kept, std::initializer_list<const char*> names) {
    std::vector<std::optional<int>> found;
    for (const char* name : names) found.push_back(kept.find(name));
    return found;
}

// Whichever bound is reached first, the least recently used entries leave, a find counting as a use.
TEST(Recent, KeepsTheLastUsedWithinBothBounds) {
    Kept byNumber(3, 1000);
    byNumber.keep("a", 1, 1);
    byNumber.keep("b", 2, 1);
    byNumber.keep("c", 3, 1);
    ASSERT_EQ(byNumber.find("a"), 1);
    byNumber.keep("d", 4, 1);
    EXPECT_EQ(findEach(byNumber, {"a", "b", "c", "d"}), (std::vector<std::optional<int>>{1, std::nullopt, 3, 4}));

    Kept bySize(100, 10);
    bySize.keep("a", 1, 4);
    bySize.keep("b", 2, 4);
    ASSERT_EQ(bySize.find("a"), 1);
    bySize.keep("c", 3, 4);  // 12 bytes: "b" goes.
    EXPECT_EQ(findEach(bySize, {"a", "b", "c"}), (std::vector<std::optional<int>>{1, std::nullopt, 3}));
    bySize.keep("huge", 4, 11);  // More than the whole bound: kept not at all, and nothing leaves for it.
    bySize.keep("ten", 5, 10);   // Exactly the bound: all else leaves.
    EXPECT_EQ(findEach(bySize, {"a", "c", "huge", "ten"}),
              (std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt, 5}));
}

// The first value for a name stays. What leaves, to make room or with the cache, is freed unless someone else holds it.
TEST(Recent, KeepsTheFirstValueAndFreesWhatLeaves) {
    const std::shared_ptr<int> alsoHeld = std::make_shared<int>(2);
    std::weak_ptr<int> first, last;
    {
        zov::Recent<std::shared_ptr<int>> kept(2, 100);
        {
            auto value = std::make_shared<int>(1);
            first = value;
            kept.keep("a", std::move(value), 1);
        }
        kept.keep("a", std::make_shared<int>(9), 1);
        EXPECT_EQ(**kept.find("a"), 1);
        kept.keep("b", alsoHeld, 1);
        ASSERT_TRUE(kept.find("a"));
        // "b" is the least recently used: it leaves, and is given back.
        const auto dropped = kept.keep("c", std::make_shared<int>(3), 1);
        ASSERT_EQ(dropped.size(), 1U);
        EXPECT_EQ(kept.find("b"), std::nullopt);
        // Then "a", which only the cache held.
        kept.keep("d", std::make_shared<int>(4), 1);
        EXPECT_TRUE(first.expired());
        last = *kept.find("d");
    }
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(*alsoHeld, 2);
}

// A value kept in place of another under its name: the one before leaves at once, and its bytes with it.
TEST(Recent, ReplacesTheValueUnderAName) {
    Kept kept(3, 10);
    kept.keep("a", 1, 6);
    kept.keep("b", 2, 2);
    EXPECT_EQ(kept.replace("a", 3, 7).size(), 1U);  // 7 and 2: "b" stays.
    EXPECT_EQ(findEach(kept, {"a", "b"}), (std::vector<std::optional<int>>{3, 2}));
    EXPECT_EQ(kept.replace("c", 4, 1).size(), 0U);  // None before it: kept as keep() keeps it, within the bound.
    EXPECT_EQ(findEach(kept, {"a", "b", "c"}), (std::vector<std::optional<int>>{3, 2, 4}));
    EXPECT_EQ(kept.replace("a", 5, 11).size(), 1U);  // More than the bound: the old value leaves, and none is kept.
    EXPECT_EQ(findEach(kept, {"a", "b", "c"}), (std::vector<std::optional<int>>{std::nullopt, 2, 4}));
}

// Against a plain list of the entries used last, through every size on either side of where the cache starts to index
// its entries: each find, keep and replace must answer as the list does, and each drop what the list drops.
TEST(Recent, AnswersAsAPlainListAtEverySize) {
    struct Model {
        size_t maxEntries, maxBytes;
        std::list<std::tuple<std::string, int, size_t>> entries;  // The most recently used first.

        auto locate(const std::string& name) {
            return std::find_if(entries.begin(), entries.end(),
                                [&](const auto& entry) { return std::get<0>(entry) == name; });
        }
        size_t bytes() const {
            size_t total = 0;
            for (const auto& entry : entries) total += std::get<2>(entry);
            return total;
        }
        std::optional<int> find(const std::string& name) {
            const auto found = locate(name);
            if (found == entries.end()) return std::nullopt;
            entries.splice(entries.begin(), entries, found);
            return std::get<1>(*found);
        }
        size_t keep(const std::string& name, int value, size_t charge) {
            if (charge > maxBytes || locate(name) != entries.end()) return 0;
            entries.emplace_front(name, value, charge);
            size_t dropped = 0;
            for (; entries.size() > maxEntries || bytes() > maxBytes; ++dropped) entries.pop_back();
            return dropped;
        }
        size_t replace(const std::string& name, int value, size_t charge) {
            const auto found = locate(name);
            const size_t before = found == entries.end() ? 0 : 1;
            if (before) entries.erase(found);
            return before + keep(name, value, charge);
        }
    };

    // A bound in entries beneath, at and beyond where the index is made, and one in bytes that binds first.
    for (const auto& [maxEntries, maxBytes] : {std::pair<size_t, size_t>{4, 1000}, {9, 1000}, {40, 1000}, {40, 60}}) {
        SCOPED_TRACE(testing::Message() << maxEntries << " entries, " << maxBytes << " bytes");
        Kept kept(maxEntries, maxBytes);
        Model model{maxEntries, maxBytes, {}};
        std::uint32_t state = 12345;
        const auto next = [&](std::uint32_t below) { return (state = state * 1103515245 + 12345) / 65536 % below; };
        for (int step = 0; step < 3000; ++step) {
            // Names that share a long beginning, as keys' DER does, and differ in length or in their last octets.
            const std::string name = std::string(40, 'k') + std::to_string(next(60));
            const int value = static_cast<int>(next(1000));
            const size_t charge = 1 + next(8);
            switch (next(3)) {
                case 0: ASSERT_EQ(kept.find(name), model.find(name)) << name; break;
                case 1:
                    ASSERT_EQ(kept.keep(name, value, charge).size(), model.keep(name, value, charge)) << name;
                    break;
                default:
                    ASSERT_EQ(kept.replace(name, value, charge).size(), model.replace(name, value, charge)) << name;
            }
        }
        for (const auto& [name, value, charge] : std::list(model.entries)) EXPECT_EQ(kept.find(name), value) << name;
    }
}

}  // namespace
