/*
 * Checks the container wrappers: searching, adding without duplicates, removal, key order and the
 * deletion of owned pointers. A small type that logs its id when destroyed shows which objects
 * were deleted and in what order. Elements that are merely removed or not found must leave no
 * entry in that log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Containers.h"

namespace {

// Records the order in which owned objects are deleted.
struct Owned {
    Owned(int id_, std::vector<int>& log_) : id(id_), log(log_) {}
    // Writes through a reference, so the log must outlive the object; the tests declare it before
    // the container.
    ~Owned() { log.push_back(id); }
    int id;
    std::vector<int>& log;
};

} // namespace

TEST(Array, FindAndPushBackUnique)
{
    Array<int> empty;
    EXPECT_EQ(empty.find(3), -1);

    Array<int> a;
    EXPECT_TRUE(a.push_backUnique(4));
    EXPECT_TRUE(a.push_backUnique(5));
    EXPECT_FALSE(a.push_backUnique(4));
    EXPECT_EQ(a, (Array<int>{4, 5}));
    // Each element is compared with the array as it grows, so the second 6 is dropped as well as
    // the 5 and 4 that were there before.
    a.push_backUnique(Array<int>{5, 6, 6, 4, 7});
    EXPECT_EQ(a, (Array<int>{4, 5, 6, 7}));

    Array<String> names{"Sword", "sword"};
    EXPECT_EQ(names.find("sword"), 1) << "strings compare case-sensitively";
    EXPECT_EQ(names.find("SWORD"), -1);

    // Equal values at different addresses, so a comparison of the pointed-to values would wrongly
    // find a match.
    int x = 1, y = 1;
    Array<int*> pointers{&x};
    EXPECT_EQ(pointers.find(&y), -1) << "pointers compare by identity";
    EXPECT_EQ(pointers.find(&x), 0);
}

TEST(Array, RemoveTakesTheFirstOnly)
{
    Array<int> a{1, 2, 3, 2};
    a.remove(2);
    EXPECT_EQ(a, (Array<int>{1, 3, 2}));
    a.remove(9);
    EXPECT_EQ(a, (Array<int>{1, 3, 2}));
    a.removeAtIndex(0);
    EXPECT_EQ(a, (Array<int>{3, 2}));
    // Indices outside the array are ignored: -1, and 2, which is one past the last element.
    a.removeAtIndex(-1);
    a.removeAtIndex(2);
    EXPECT_EQ(a, (Array<int>{3, 2}));
}

TEST(Array, DeleteMembersSkipsNulls)
{
    std::vector<int> log;
    Array<Owned*> a{new Owned(1, log), nullptr, new Owned(2, log), new Owned(3, log)};
    // Deletes the object and also erases its slot, so the array shrinks from four to three.
    a.deleteAtIndex(2);
    EXPECT_EQ(log, (std::vector<int>{2}));
    ASSERT_EQ(a.size(), 3u);
    a.deleteAtIndex(1); // null: only erased
    // count() is one past the end, so nothing happens and the size stays 2.
    a.deleteAtIndex(a.count());
    ASSERT_EQ(a.size(), 2u);
    a.push_back(nullptr);
    // Deletes objects 1 and 3, passes over the null just added and leaves the array empty.
    a.deleteMembers();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(LinkedList, RemoveAndDelete)
{
    LinkedList<int> list{1, 2, 3, 2};
    list.remove(2);
    EXPECT_EQ(list, (LinkedList<int>{1, 3, 2}));

    std::vector<int> log;
    Owned* first = new Owned(1, log);
    Owned* second = new Owned(2, log);
    // Never put into the list, so deleteMember must neither delete it nor change the size. The
    // test still owns it and deletes it at the end.
    Owned* stranger = new Owned(9, log);
    LinkedList<Owned*> owned{first, nullptr, second};
    owned.deleteMember(stranger);
    EXPECT_EQ(owned.size(), 3u);
    owned.deleteMember(second);
    EXPECT_EQ(owned.size(), 2u);
    // A null member can be taken out like any other; there is nothing to delete, so the log does
    // not grow.
    owned.deleteMember(nullptr);
    EXPECT_EQ(owned.size(), 1u);
    owned.push_back(new Owned(3, log));
    owned.deleteMembers();
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
    delete stranger;
}

TEST(AssociativeMap, EqualKeysKeepInsertionOrder)
{
    std::vector<int> log;
    AssociativeMap<uint32_t, Owned*> map;
    map.insert({7, new Owned(1, log)});
    map.insert({3, new Owned(2, log)});
    map.insert({7, new Owned(3, log)});
    map.insert({7, nullptr});
    map.insert({7, new Owned(4, log)});
    std::vector<int> sevens;
    // find() must return the first of the equal keys, or this walk would miss the earlier ones.
    // The null entry is noted as 0.
    for (auto it = map.find(7); it != map.end() && it->first == 7; ++it)
        sevens.push_back(it->second ? it->second->id : 0);
    EXPECT_EQ(sevens, (std::vector<int>{1, 3, 0, 4}));
    map.deleteMembers();
    EXPECT_TRUE(map.empty());
    // Deletion follows key order, then insertion order: key 3 holds object 2, so it comes before
    // the objects under 7.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3, 4}));
}

TEST(AssociativeUniqueMap, CaseBlindAndCaseSensitiveKeys)
{
    AssociativeUniqueMap<String, int, NonCaseStringCompare> blind;
    blind["Quit"] = 1;
    // Finds the entry made as "Quit" and overwrites it, so the map holds two entries, not three.
    blind["QUIT"] = 2;
    blind["map"] = 3;
    EXPECT_EQ(blind.size(), 2u);
    EXPECT_EQ(blind.at("quit"), 2);
    // Sorted without regard to case; by byte values the capital Q would come first.
    EXPECT_EQ(blind.begin()->first, "map");

    AssociativeUniqueMap<String, int> exact;
    exact["png"] = 1;
    exact["PNG"] = 2;
    EXPECT_EQ(exact.size(), 2u);

    std::vector<int> log;
    AssociativeUniqueMap<String, Owned*, NonCaseStringCompare> owned;
    owned["b"] = new Owned(2, log);
    owned["A"] = new Owned(1, log);
    owned["c"] = nullptr;
    owned.deleteMembers();
    EXPECT_TRUE(owned.empty());
    // Deleted in key order A, b, although b was inserted first; the null under c is skipped.
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(Stack, PushStackReversesAndEmptiesTheOther)
{
    Stack<char> other;
    other.push('a');
    other.push('b');
    other.push('c');
    Stack<char> stack;
    // Moves from top to top: c goes over first and a last, so a is on top of the new stack.
    stack.pushStack(other);
    EXPECT_TRUE(other.empty());
    ASSERT_EQ(stack.size(), 3);
    std::vector<char> popped;
    while (!stack.empty()) {
        popped.push_back(stack.top());
        stack.pop();
    }
    EXPECT_EQ(popped, (std::vector<char>{'a', 'b', 'c'}));

    Stack<int> s;
    s.push(1);
    s.push(2);
    s.clear();
    EXPECT_TRUE(s.empty());
    s.pop(); // popping an empty stack is harmless
    // The size must stay 0 and not fall below it.
    EXPECT_EQ(s.size(), 0);
}

// Elements leave in the order they came, so after one pop the front is 2.
TEST(Queue, FirstInFirstOut)
{
    Queue<int> q;
    q.push(1);
    q.push(2);
    q.push(3);
    EXPECT_EQ(q.front(), 1);
    q.pop();
    EXPECT_EQ(q.front(), 2);
    EXPECT_EQ(q.size(), 2);
    q.pop();
    q.pop();
    EXPECT_TRUE(q.empty());
}
