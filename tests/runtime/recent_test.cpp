// The back ends' one bounded cache of recent entries.
#include "internal/runtime/recent.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
