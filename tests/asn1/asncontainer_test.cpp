// The object containers.
#include <zov/asn1/asnconstructed.h>
#include <zov/asn1/asncontainer.h>

#include <gtest/gtest.h>

namespace {

// Adds its name to a log when it is destroyed.
struct Named : ZOVASNNothing {
    Named(char letter, std::string& deaths) : name(letter), log(deaths) {}
    ~Named() override { log += name; }
    char name;
    // Held by reference, so the string must be declared before the objects and lists that write to
    // it.
    std::string& log;
};

TEST(AsnContainer, AnOwnerDeletesWhatItStillHoldsFromFrontToBack) {
    std::string deaths;
    {
        ZOVASNTemplateContainer<Named> list(ZOV_OWNER);
        list.push_back(new Named('B', deaths));
        list.push_back(std::make_unique<Named>('C', deaths));
        list.push_back(new Named('Z', deaths));
        list.push_front(new Named('A', deaths));
        // This makes the list A D B C Z, so index 2 below is B. Erasing and popping hand the
        // pointer back, and the test must delete it.
        EXPECT_TRUE(list.insert(1, new Named('D', deaths)));
        EXPECT_EQ(list[1]->name, 'D');
        EXPECT_EQ(list.back()->name, 'Z');
        delete list.erase(2);
        delete list.pop_back();
        delete list.pop_front();
        EXPECT_EQ(list.front()->name, 'D');
        deaths += '|';
    }
    // D and C are left when the scope ends, and D goes first because it is at the front.
    EXPECT_EQ(deaths, "BZA|DC");
}

TEST(AsnContainer, RefusesWhatIsNotThereAndBorrowsUnlessToldToOwn) {
    std::string deaths;
    Named object('A', deaths);
    {
        // The object lives on the stack, so a list that took ownership here would delete memory
        // that new never returned.
        ZOVASNObjectContainer list(static_cast<ZOVOwnership>(2));
        EXPECT_FALSE(list.push_back(nullptr) || list.push_front(nullptr) || list.insert(0, &object));
        EXPECT_FALSE(list.front() || list.back() || list.pop_front() || list.pop_back() || list.erase(0) || list[0]);
        list.push_back(&object);
        // An index equal to the size is refused, so insert cannot append.
        EXPECT_FALSE(list.insert(1, &object) || list.insert(0, nullptr) || list[1]);
        EXPECT_EQ(list.size(), 1U);
    }
    EXPECT_EQ(deaths, "");
}

}  // namespace
