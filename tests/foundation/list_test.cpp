/*
 * Checks List, a linked list whose last node points on to the first while the first node's prev is
 * null, together with its cursor ListIter and the pool its nodes come from. Most tests build a
 * short list, edit it, compare its printed form and then let expect_well_formed walk the back
 * links, since a list can print correctly with a broken prev chain. The pool tests share static
 * per-type free lists with the other tests, so they empty those lists before counting blocks or
 * forcing a failure.
 */
#include "foundation/list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "report_log.h"

namespace {

// Gives the stream form, such as "( 1,2,3 )" or "( )" for an empty list, so one string comparison
// covers both values and order.
template <class T>
std::string printed(const List<T>& list) {
    std::ostringstream out;
    out << list;
    return out.str();
}

List<int16_t> make(std::initializer_list<int16_t> values) {
    List<int16_t> list;
    for (int16_t v : values) list.append(v);
    return list;
}

// The ring and back links agree with count: next from the last node is the
// first, prev of the first is null, and walking back from last reaches it.
template <class T>
void expect_well_formed(const List<T>& list) {
    using Node = typename List<T>::Node;
    // An empty list has no nodes to follow, so a null last node is the whole check.
    if (list.count() == 0) {
        EXPECT_EQ(list.last_node(), nullptr);
        return;
    }
    Node* first = list.first_node();
    EXPECT_EQ(first->prev, nullptr);
    Node* n = list.last_node();
    // Takes count - 1 steps back, so three nodes need two, and must then stand on the first node.
    // A count that disagrees with the chain fails here or at the end.
    for (int32_t i = 1; i < list.count(); ++i) {
        // A chain that is too short leaves this helper before the null prev is followed. ASSERT
        // returns from the helper only, so the calling test carries on.
        ASSERT_NE(n->prev, nullptr);
        EXPECT_EQ(n->prev->next, n);
        n = n->prev;
    }
    EXPECT_EQ(n, first);
}

TEST(List, AppendPrependAndPrint) {
    List<int16_t> list;
    EXPECT_EQ(printed(list), "( )");
    list.append(1);
    EXPECT_EQ(printed(list), "( 1 )");
    // A single node closes the ring on itself.
    EXPECT_EQ(list.first_node()->next, list.first_node());
    list.append(2);
    list.append(3);
    EXPECT_EQ(printed(list), "( 1,2,3 )");
    list.prepend(0);
    EXPECT_EQ(printed(list), "( 0,1,2,3 )");
    expect_well_formed(list);

    List<int16_t> single;
    // Prepending to an empty list must also set the last node, which the append path above doesn't
    // exercise.
    single.prepend(-4);
    EXPECT_EQ(printed(single), "( -4 )");
    expect_well_formed(single);
}

TEST(List, InsertAt) {
    struct Case {
        int32_t position;
        const char* expected;
    };
    const Case cases[] = {
        {1, "( 1,9,2,3 )"},  {2, "( 1,2,9,3 )"}, {0, "( 9,1,2,3 )"},
        {-5, "( 9,1,2,3 )"}, {3, "( 1,2,3,9 )"}, {99, "( 1,2,3,9 )"},
    };
    for (const Case& c : cases) {
        List<int16_t> list = make({1, 2, 3});
        // The position is the index the new value will have. Zero or less means the front, and the
        // count or more means the end, so no position is refused.
        list.insert_at(c.position, 9);
        EXPECT_EQ(printed(list), c.expected) << c.position;
        expect_well_formed(list);
    }
    List<int16_t> empty;
    empty.insert_at(5, 7);
    EXPECT_EQ(printed(empty), "( 7 )");
}

TEST(List, AppendAllAndPrependAllKeepTheOrder) {
    List<int16_t> list = make({1, 2});
    List<int16_t> other = make({7, 8, 9});
    list.append_all(other);
    EXPECT_EQ(printed(list), "( 1,2,7,8,9 )");
    // The block keeps its own order in front. Prepending the values one by one from the start
    // would give 9,8,7.
    list.prepend_all(other);
    EXPECT_EQ(printed(list), "( 7,8,9,1,2,7,8,9 )");
    expect_well_formed(list);
    // The values were copied into new nodes, so the source still holds its own after being used
    // twice.
    EXPECT_EQ(printed(other), "( 7,8,9 )");
}

TEST(List, RemoveFirstAndLast) {
    List<int16_t> list = make({1, 2, 3});
    list.remove_first();
    EXPECT_EQ(printed(list), "( 2,3 )");
    expect_well_formed(list);
    list.remove_last();
    EXPECT_EQ(printed(list), "( 2 )");
    expect_well_formed(list);
    list.remove_last();
    EXPECT_EQ(list.count(), 0);
    expect_well_formed(list);
    // Appending after the list has been emptied shows that removal left no stale link to the old
    // last node.
    list.append(5);
    list.remove_first();
    EXPECT_EQ(list.count(), 0);
}

TEST(List, RemoveAt) {
    struct Case {
        int32_t position;
        const char* expected;
    };
    const Case cases[] = {
        {0, "( 2,3 )"}, {1, "( 1,3 )"}, {2, "( 1,2 )"}, {3, "( 1,2,3 )"}, {50, "( 1,2,3 )"},
    };
    for (const Case& c : cases) {
        List<int16_t> list = make({1, 2, 3});
        // Unlike insert_at, a position past the end is not pulled back to the last node: 3 and 50
        // leave the list as it was. Position 2 removes the last node, so the end of the ring has
        // to move.
        list.remove_at(c.position);
        EXPECT_EQ(printed(list), c.expected) << c.position;
        expect_well_formed(list);
    }
}

TEST(List, LookUps) {
    List<int16_t> list = make({4, 5, 6, 5});
    // The pointer is asserted first because the next line dereferences it.
    ASSERT_NE(list.at(0), nullptr);
    EXPECT_EQ(*list.at(0), 4);
    EXPECT_EQ(*list.at(3), 5);
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    // Both calls must return the address of the same stored element, the first 5, not merely equal
    // values.
    EXPECT_EQ(list.find(5), list.at(1));
    EXPECT_EQ(list.find(7), nullptr);
    EXPECT_EQ(list.position_of(6), 2);
    EXPECT_EQ(list.position_of(5), 1);
    EXPECT_EQ(list.position_of(7), -1);
    List<int16_t> empty;
    EXPECT_EQ(empty.at(0), nullptr);
    EXPECT_EQ(empty.find(0), nullptr);
}

TEST(List, RemoveValue) {
    struct Case {
        std::initializer_list<int16_t> values;
        int16_t all;
        const char* expected;
    };
    const Case cases[] = {
        {{2, 1, 2, 2}, 1, "( 1 )"},      {{2, 1, 2, 2}, 0, "( 1,2,2 )"}, {{1, 2, 2}, 1, "( 1 )"},
        {{2, 2, 2}, 1, "( )"},           {{1, 3}, 1, "( 1,3 )"},         {{1, 2}, 0, "( 1 )"},
        {{2, 1, 2, 3, 2}, 1, "( 1,3 )"},
    };
    for (const Case& c : cases) {
        List<int16_t> list = make(c.values);
        // A nonzero second argument removes each match, zero only the first. The cases put matches
        // at the front, at the back, side by side and in all places, where unlinking has to move
        // the first or last node or empty the list.
        list.remove_value(2, c.all);
        EXPECT_EQ(printed(list), c.expected);
        expect_well_formed(list);
    }
}

TEST(List, CopyAssignAndCompare) {
    List<int16_t> a = make({1, 2, 3});
    List<int16_t> b(a);
    EXPECT_TRUE(a == b);
    b.append(4);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    // Equal values in different nodes: the copy owns its nodes, so editing one list can't reach
    // the other.
    EXPECT_NE(b.first_node(), a.first_node());
    const List<int16_t>& same = b;
    // Assigns b to itself through the reference. Clearing the target before copying would lose the
    // values.
    b = same;
    EXPECT_EQ(printed(b), "( 1,2,3 )");
    *b.at(1) = 7;
    // The write through at changed b alone. The counts still match, so the comparison has to look
    // at the values.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(List<int16_t>() == List<int16_t>());
}

TEST(ListIter, WalksWithoutWrapping) {
    List<int16_t> list = make({1, 2, 3});
    ListIter<int16_t> it(list);
    it.first();
    std::vector<int16_t> seen;
    // The nodes form a ring, so next must recognise the last node and set current to null;
    // following the link blindly would loop forever.
    for (; it.current != nullptr; it.next()) seen.push_back(it.value());
    EXPECT_EQ(seen, (std::vector<int16_t>{1, 2, 3}));
    // Stepping on from null stays at null and does not start again at the first node.
    it.next();
    EXPECT_EQ(it.current, nullptr);

    seen.clear();
    for (it.last(); it.current != nullptr; it.prev()) seen.push_back(it.value());
    EXPECT_EQ(seen, (std::vector<int16_t>{3, 2, 1}));

    List<int16_t> empty;
    ListIter<int16_t> none(empty);
    none.first();
    EXPECT_EQ(none.current, nullptr);
    none.last();
    EXPECT_EQ(none.current, nullptr);
    // Removing with no current node does nothing.
    none.remove();
    EXPECT_EQ(empty.count(), 0);
}

TEST(ListIter, RemoveMovesToTheRightNeighbour) {
    struct Case {
        int32_t position;
        const char* expected;
        int16_t now_on;
    };
    // From the first to the new first, from the last to the new last, from
    // the middle to the one that followed.
    const Case cases[] = {{0, "( 2,3,4 )", 2}, {3, "( 1,2,3 )", 3}, {1, "( 1,3,4 )", 3}};
    for (const Case& c : cases) {
        List<int16_t> list = make({1, 2, 3, 4});
        ListIter<int16_t> it(list);
        it.first();
        // Three steps from the first node reach the last of four, the case where the cursor has to
        // fall back to the new last node.
        for (int32_t i = 0; i < c.position; ++i) it.next();
        it.remove();
        EXPECT_EQ(printed(list), c.expected);
        ASSERT_NE(it.current, nullptr);
        EXPECT_EQ(it.value(), c.now_on);
        expect_well_formed(list);
    }
    List<int16_t> one = make({1});
    ListIter<int16_t> it(one);
    it.last();
    // With its only node gone there is no neighbour to move to, so current becomes null.
    it.remove();
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(one.count(), 0);
}

TEST(ListIter, InsertGoesBefore) {
    List<int16_t> list = make({1, 2, 3});
    ListIter<int16_t> it(list);
    it.last();
    // The cursor is on 3, so 8 goes between 2 and 3. Inserting never adds at the very end, even
    // from the last node.
    it.insert(8);
    EXPECT_EQ(printed(list), "( 1,2,8,3 )");
    it.first();
    // Inserting before the first node has to make the new node the first.
    it.insert(0);
    EXPECT_EQ(printed(list), "( 0,1,2,8,3 )");
    expect_well_formed(list);
}

TEST(List, StringsShareTheirBodiesWithTheNodes) {
    List<String> list;
    String a("a");
    list.append(a);
    list.append("b");
    EXPECT_EQ(printed(list), "( a,b )");
    // The count covers a itself and the copy in the node, which share one body. Removing the node
    // must give its share back, leaving 1.
    EXPECT_EQ(a.refs(), 2);
    EXPECT_EQ(list.position_of("b"), 1);
    list.remove_value("a");
    EXPECT_EQ(a.refs(), 1);
    list.clear();
    EXPECT_EQ(printed(list), "( )");
}

TEST(List, ThirtyTwoBitValues) {
    List<int32_t> list;
    list.append(100000);
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so its negation would
    // have a wider type.
    list.prepend(-2147483647 - 1);
    EXPECT_EQ(printed(list), "( -2147483648,100000 )");
    EXPECT_EQ(list.position_of(100000), 1);
}

TEST(ListPool, NodesComeFromAPerTypeFreeList) {
    // Nodes left free by earlier tests would serve the first appends without a new block and upset
    // the counts below.
    List<int16_t>::free_nodes.drop_free_objects();
    List<int32_t>::free_nodes.drop_free_objects();
    std::size_t blocks = ensure_block_pool().block_count();
    List<int16_t> list;
    // One block holds exactly 256 nodes of this type, so these appends raise the block count by
    // one and the 257th value below by another.
    for (int16_t i = 0; i < 256; ++i) list.append(i);
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 1);
    // Nodes of a fresh block are handed out in address order, so the second lies one node size
    // after the first.
    auto step = reinterpret_cast<char*>(list.first_node()->next) -
                reinterpret_cast<char*>(list.first_node());
    EXPECT_EQ(step, static_cast<std::ptrdiff_t>(sizeof(List<int16_t>::Node)));
    list.append(256);
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 2);

    // Another element type draws from its own list.
    List<int32_t> other;
    other.append(1);
    EXPECT_EQ(ensure_block_pool().block_count(), blocks + 3);

    // Released nodes come back first.
    auto* freed = list.last_node();
    list.remove_last();
    list.append(9);
    EXPECT_EQ(list.last_node(), freed);
}

TEST(ListPool, OutOfMemoryLeavesTheListUnchanged) {
    List<int16_t> list = make({1, 2});
    // The list's own two nodes are in use and stay. With no free node left, the next append has to
    // ask BlockPool, which is what makes the forced failure take effect.
    List<int16_t>::free_nodes.drop_free_objects();
    // The log must exist before the failing append in order to catch its report.
    ReportLog log;
    BlockPool::fail_next_allocations(1);
    list.append(3);
    EXPECT_EQ(printed(list), "( 1,2 )");
    ASSERT_EQ(log.reports().size(), 1u);
    EXPECT_EQ(log.reports()[0], (Report{"error", "Out of memory"}));

    BlockPool::fail_next_allocations(1);
    // This call uses up the single forced failure and adds nothing, so 5 goes in between 1 and 2.
    // Its report is the second one counted below.
    list.prepend(0);
    list.insert_at(1, 5);  // the pool works again
    EXPECT_EQ(printed(list), "( 1,5,2 )");
    expect_well_formed(list);
    EXPECT_EQ(log.reports().size(), 2u);
}

}  // namespace
