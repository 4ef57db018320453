// The identifier table: smallest free numbers, handles that go stale for
// good once their object has gone (also after the number is reused, after
// trailing slots were dropped and after a clear), and the gone-queries.
#include "base/identifier_table.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct SThing {
    int value;
};

unsigned add(CIdentifierTable<SThing>& table, int value) {
    return table.insert(std::make_unique<SThing>(SThing{value}));
}

TEST(IdentifierTable, AHandleNeverReachesANewerObjectUnderItsNumber) {
    CIdentifierTable<SThing> table;
    EXPECT_EQ(add(table, 10), 1u);
    EXPECT_EQ(add(table, 20), 2u);
    SHandle first = table.handle(1);
    SHandle second = table.handle(2);
    ASSERT_NE(table.get(second), nullptr);
    EXPECT_EQ(table.get(second)->value, 20);

    // Reused in the middle, and at the end after the trailing slot was
    // dropped: both old handles stay stale, the numbers still work.
    table.remove(1);
    table.remove(2);
    EXPECT_EQ(table.end(), 1u);
    EXPECT_EQ(add(table, 11), 1u);
    EXPECT_EQ(add(table, 21), 2u);
    EXPECT_EQ(table.get(first), nullptr);
    EXPECT_EQ(table.get(second), nullptr);
    EXPECT_EQ(table.get(2)->value, 21);
    EXPECT_EQ(table.get(table.handle(2))->value, 21);

    table.clear();
    EXPECT_EQ(add(table, 12), 1u);
    EXPECT_EQ(table.get(first), nullptr);
    EXPECT_EQ(table.count(), 1u);

    // Handles of nothing name nothing.
    EXPECT_EQ(table.get(SHandle{}), nullptr);
    EXPECT_EQ(table.get(table.handle(99)), nullptr);
    EXPECT_EQ(table.remove(99), nullptr);
}

TEST(IdentifierTable, RemovedWatchedNumbersAreReportedOnce) {
    CIdentifierTable<SThing> table;
    unsigned id = add(table, 1);
    EXPECT_FALSE(table.destroyed_query(id)); // watched from now on
    std::unique_ptr<SThing> gone = table.remove(id);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->value, 1);
    EXPECT_EQ(add(table, 2), id); // reused: the memory of the first wins once
    EXPECT_TRUE(table.destroyed_query(id));
    EXPECT_FALSE(table.destroyed_query(id)); // the new one, now watched
    // The watch does not pass to the next object under the number.
    table.remove(id);
    EXPECT_TRUE(table.destroyed_query(id));
    add(table, 3);
    table.remove(id);
    EXPECT_TRUE(table.destroyed_query(id)); // never asked about: simply gone
}

} // namespace
