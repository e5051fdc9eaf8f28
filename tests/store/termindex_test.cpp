// The index that list stores find their entries by, against a walk of the list.
#include "store/termindex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Applies random additions and removals to a list of entries and to an index over it, and compares
// their answers. The walk is the yardstick: it looks at every entry in order, so its result is
// plainly right, if slow. The index hands out pointers to entries that live in the list, which
// sets the order of calls: an entry joins the list before the index, and leaves the index before
// the list.
struct Entry {
    unsigned long order;
    zov::Terms terms;
};

zov::Terms termsOf(const Entry& entry) { return entry.terms; }

zov::Selection<Entry> walk(const zov::Entries<Entry>& entries, const std::string& term) {
    zov::Selection<Entry> found;
    for (const auto& [order, entry] : entries) {
        // An entry that lists the term twice is still taken once, and matches come in list order;
        // the comparisons below hold the index to both.
        if (std::ranges::find(entry.terms, term) != entry.terms.end()) found.push_back(&entry);
    }
    return found;
}

// Few terms make long runs of probed slots that wrap around the table, many make it grow, and a term that most
// entries share makes one long list. Removals must leave every other entry findable.
TEST(TermIndex, FindsWhatAWalkFindsThroughAddsAndRemovals) {
    struct Case {
        int vocabulary;
        int entries;  // At first.
        int rounds;
    };
    for (const Case& which : {Case{11, 4, 3000}, Case{12, 300, 600}, Case{5000, 3000, 6000}}) {
        SCOPED_TRACE(which.vocabulary);
        // The fixed seed makes a failing run repeatable.
        std::minstd_rand random(which.vocabulary);
        const auto termAt = [&](int i) { return "t" + std::to_string(i); };
        zov::Entries<Entry> entries;
        zov::Index<Entry> index(entries, termsOf);
        unsigned long next = 0;
        const auto add = [&] {
            zov::Terms terms{termAt(static_cast<int>(random() % which.vocabulary)), "shared"};
            // The extra term may equal the first one, which gives entries that hold a term twice.
            if (random() % 3 == 0) terms.push_back(termAt(static_cast<int>(random() % which.vocabulary)));
            const Entry& added = entries.emplace(next, Entry{next, terms}).first->second;
            ++next;
            index.add(added);
        };
        const auto check = [&] {
            for (int i = 0; i < std::min(which.vocabulary, 40); ++i) {
                const std::string term = termAt(static_cast<int>(random() % which.vocabulary));
                ASSERT_EQ(index.anyOf({term}), walk(entries, term));
            }
            ASSERT_EQ(index.anyOf({"shared"}), walk(entries, "shared"));
            // With an empty list this loop does not run, which also keeps the remainder by size()
            // from dividing by zero.
            for (int i = 0; i < std::min(static_cast<int>(entries.size()), 40); ++i) {
                const Entry& entry = std::next(entries.begin(), static_cast<long>(random() % entries.size()))->second;
                const std::string& term = entry.terms.front();
                // The entry holds this term itself, so the walk is never empty, and a different
                // first match means that an earlier one exists.
                const bool earlier = walk(entries, term).front() != &entry;
                ASSERT_EQ(index.anyBefore(entry, term, [](const Entry*) { return true; }), earlier);
                // A condition that accepts nothing must give false even where earlier entries
                // exist.
                ASSERT_FALSE(index.anyBefore(entry, term, [](const Entry*) { return false; }));
            }
            ASSERT_EQ(index.first("absent"), nullptr);
        };

        for (int i = 0; i < which.entries; ++i) add();
        check();  // Built from the list.
        for (int round = 0; round < which.rounds; ++round) {
            // An empty list forces an addition, so that a removal has a victim to choose.
            if (random() % 2 == 0 || entries.empty()) {
                add();
            } else {
                auto victim = entries.begin();
                std::advance(victim, static_cast<long>(random() % entries.size()));
                index.remove(victim->second);
                entries.erase(victim);
            }
            // This gives twenty checks per case: 3000 rounds check every 150th, from round 0 to
            // 2850. Fewer than 20 rounds would divide by zero.
            if (round % (which.rounds / 20) == 0) check();
        }
        check();
        // Draining from the front takes away the first match of "shared" each time; the check
        // after it wants every search empty.
        while (!entries.empty()) {
            index.remove(entries.begin()->second);
            entries.erase(entries.begin());
        }
        check();
    }
}

}  // namespace
