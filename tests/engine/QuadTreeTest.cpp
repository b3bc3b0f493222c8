/*
 * Exercises QuadTree<int>, which stores values by 2D position and splits a full node into four
 * children. The tests build small trees through makeTree, with points placed so that the expected
 * child can be worked out by hand, and mostly read the contents back through allLeaves, so the
 * order of values is checked along with their presence. The last two tests compare the circle and
 * box queries with results the test filters itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/QuadTree.h"

namespace {

// Rectangle 0..100 on both axes, midpoints at 50.
QuadTree<int> makeTree(int splitLimit = 10, int maxDepth = 10)
{
    // A node splits on reaching splitLimit values, but only while its depth is below maxDepth; the
    // root has depth 0.
    return QuadTree<int>(0.0f, 0.0f, 100.0f, 100.0f, splitLimit, maxDepth);
}

// Lists children 0 to 3 in turn, each leaf node in its own list order, so comparing the result
// also checks where the values were filed.
Array<int> allLeaves(const QuadTree<int>& tree)
{
    Array<int> out;
    tree.getAllLeaves(out);
    return out;
}

} // namespace

TEST(QuadTree, SplitsAtTheTenthValue)
{
    QuadTree<int> tree = makeTree();
    // Values 0..8, spread over the four quadrants.
    const Vector2 spots[] = {{10, 90}, {90, 90}, {10, 10}, {90, 10}, {20, 80}, {80, 80}, {20, 20}, {80, 20}, {30, 70}};
    for (int i = 0; i < 9; ++i)
        tree.add(i, spots[i]);
    EXPECT_FALSE(tree.hasChildren());
    EXPECT_EQ(tree.getLeafCount(), 9);
    EXPECT_EQ(allLeaves(tree), (Array<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // The tenth value reaches the limit and the root splits at (50, 50); 60 is on the high side of
    // both axes, hence child 1.
    tree.add(9, {60, 60});
    ASSERT_TRUE(tree.hasChildren());
    EXPECT_EQ(tree.getLeafCount(), 0);
    // The new leaf goes down first, then the old ones in list order.
    const Array<int> expected[4] = {{0, 4, 8}, {9, 1, 5}, {2, 6}, {3, 7}};
    for (int c = 0; c < 4; ++c) {
        const QuadTree<int>* child = tree.getChild(c);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getDepth(), 1);
        EXPECT_FALSE(child->hasChildren());
        Array<int> values;
        child->getAllLeaves(values);
        EXPECT_EQ(values, expected[c]) << "child " << c;
    }
    EXPECT_EQ(allLeaves(tree), (Array<int>{0, 4, 8, 9, 1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(tree.getChild(4), nullptr);
}

TEST(QuadTree, ChildRectanglesAndMidpoints)
{
    QuadTree<int> tree = makeTree(2);
    tree.add(0, {50, 50}); // on both midpoints: the high side, child 1
    // Reaches the limit of 2. x = 49.9 is below the midpoint but y = 50 counts as high, which
    // gives child 0.
    tree.add(1, {49.9f, 50});
    ASSERT_TRUE(tree.hasChildren());
    struct Rect {
        float minX, minY, maxX, maxY;
    };
    const Rect rects[4] = {{0, 50, 50, 100}, {50, 50, 100, 100}, {0, 0, 50, 50}, {50, 0, 100, 50}};
    for (int c = 0; c < 4; ++c) {
        const QuadTree<int>* child = tree.getChild(c);
        EXPECT_EQ(child->getMinX(), rects[c].minX) << c;
        EXPECT_EQ(child->getMinY(), rects[c].minY) << c;
        EXPECT_EQ(child->getMaxX(), rects[c].maxX) << c;
        EXPECT_EQ(child->getMaxY(), rects[c].maxY) << c;
    }
    EXPECT_EQ(tree.getChild(1)->getLeafCount(), 1);
    EXPECT_EQ(tree.getChild(0)->getLeafCount(), 1);
}

TEST(QuadTree, DepthLimitTakesAnyNumber)
{
    // Depth limit 0 keeps even the root from splitting, whatever the split limit says.
    QuadTree<int> flat = makeTree(10, 0);
    for (int i = 0; i < 50; ++i)
        flat.add(i, {static_cast<float>(i), static_cast<float>(i)});
    EXPECT_FALSE(flat.hasChildren());
    EXPECT_EQ(flat.getLeafCount(), 50);

    // Values on one spot split down to the limit, where the last node holds them all.
    QuadTree<int> deep = makeTree(10, 3);
    for (int i = 0; i < 30; ++i)
        deep.add(i, {90, 90});
    // (90, 90) falls into child 1 at each step: the midpoints are 50, 75 and 87.5, and the node at
    // depth 3 may not split again.
    const QuadTree<int>* node = &deep;
    while (node->hasChildren())
        node = node->getChild(1);
    EXPECT_EQ(node->getDepth(), 3);
    EXPECT_EQ(node->getLeafCount(), 30);
    EXPECT_EQ(allLeaves(deep).size(), 30u);

    // A position outside the root rectangle is still stored, on its side.
    QuadTree<int> outside = makeTree(2);
    // The midpoints alone pick the child: x = -500 is below 50 and y = 900 above it, hence child
    // 0.
    outside.add(1, {-500, 900});
    outside.add(2, {10, 10});
    EXPECT_EQ(outside.getChild(0)->getLeafCount(), 1);
    EXPECT_EQ(allLeaves(outside), (Array<int>{1, 2}));
}

TEST(QuadTree, RemoveByPosition)
{
    QuadTree<int> tree = makeTree(2);
    tree.add(1, {10, 10});
    tree.add(2, {90, 90});
    // Joins value 2 in child 1 and fills that node too, so it splits further until the midpoint
    // 87.5 separates y = 80 from y = 90.
    tree.add(1, {90, 80}); // the same value twice, in another node
    ASSERT_TRUE(tree.hasChildren());

    // The wrong side of a midpoint finds nothing.
    EXPECT_EQ(tree.remove(2, {10, 90}, false), nullptr);
    EXPECT_EQ(tree.remove(7, {90, 90}, false), nullptr);

    // With false the leaf is detached and handed to the caller, who must delete it or add it to a
    // tree again.
    QuadTreeLeaf<int>* leaf = tree.remove(1, {10, 10}, false);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 1);
    EXPECT_EQ(leaf->position, Vector2(10, 10));
    delete leaf;
    // With true a hit returns nullptr just like a miss, so only the remaining values show that it
    // worked. (95, 95) leads down to the same node as (90, 90).
    EXPECT_EQ(tree.remove(2, {95, 95}, true), nullptr); // deleted, positions are not compared
    EXPECT_EQ(allLeaves(tree), (Array<int>{1}));
    // Removing never merges the children back.
    EXPECT_TRUE(tree.hasChildren());

    QuadTree<int> empty = makeTree();
    EXPECT_EQ(empty.remove(1, {0, 0}, true), nullptr);
}

TEST(QuadTree, MoveWithinAndBetweenTrees)
{
    QuadTree<int> a = makeTree(3);
    QuadTree<int> b = makeTree(3);
    a.add(1, {10, 10});
    a.add(2, {90, 90});
    a.add(3, {10, 90});
    ASSERT_TRUE(a.hasChildren());
    // The second argument is the source tree, here the same one. The old position locates the leaf
    // in child 2, the new one files it in child 1.
    a.move(1, a, {10, 10}, {90, 95});
    EXPECT_EQ(a.getChild(2)->getLeafCount(), 0);
    EXPECT_EQ(a.getChild(1)->getLeafCount(), 2);
    QuadTreeLeaf<int>* leaf = a.remove(1, {90, 95}, false);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->position, Vector2(90, 95));
    // Hands the detached leaf back to the tree, so the test must not delete it.
    a.add(leaf);

    b.move(2, a, {90, 90}, {10, 10});
    EXPECT_EQ(allLeaves(a), (Array<int>{3, 1}));
    EXPECT_EQ(allLeaves(b), (Array<int>{2}));

    // Not in the source: added afresh at the new position.
    b.move(5, a, {50, 50}, {20, 20});
    EXPECT_EQ(allLeaves(a), (Array<int>{3, 1}));
    EXPECT_EQ(allLeaves(b), (Array<int>{2, 5}));
    EXPECT_EQ(b.remove(5, {20, 20}, true), nullptr);
    EXPECT_EQ(allLeaves(b), (Array<int>{2}));
}

TEST(QuadTree, GetLeavesReturnsWholeTouchingNodes)
{
    QuadTree<int> tree = makeTree(3);
    tree.add(1, {5, 5});
    tree.add(2, {45, 45});
    tree.add(3, {95, 95});
    ASSERT_TRUE(tree.hasChildren());

    // The square around (52, 20) with half side 2 touches child 2 (x up to 50): both of its
    // values come back although neither lies within the radius.
    Array<int> near;
    tree.getLeaves({52, 20}, 2, near);
    std::sort(near.begin(), near.end());
    EXPECT_EQ(near, (Array<int>{1, 2}));

    Array<int> none;
    // The square spans 75..85 by 15..25 and meets only child 3, which is empty.
    tree.getLeaves({80, 20}, 5, none);
    EXPECT_TRUE(none.empty());

    Array<int> edge; // touching exactly counts as overlap
    // A single point on the edge shared by children 0 and 1; child 0 is empty and child 1 holds
    // value 3.
    tree.getLeaves({50, 100}, 0, edge);
    EXPECT_EQ(edge, (Array<int>{3}));

    // A leaf-node root is tested against its own rectangle too.
    QuadTree<int> root = makeTree();
    root.add(4, {1, 1});
    Array<int> far;
    root.getLeaves({500, 500}, 10, far);
    EXPECT_TRUE(far.empty());
    // The square starts at 95 on both axes, so it overlaps the root, which ends at 100.
    root.getLeaves({105, 105}, 10, far);
    EXPECT_EQ(far, (Array<int>{4}));

    // Appends to what the array held.
    Array<int> appended{9};
    tree.getAllLeaves(appended);
    EXPECT_EQ(appended.size(), 4u);
    EXPECT_EQ(appended[0], 9);
}

TEST(QuadTree, GetLeavesWithinKeepsOnlyThePointsInTheCircle)
{
    QuadTree<int> tree = makeTree(3);
    tree.add(1, {5, 5});
    tree.add(2, {45, 45});
    tree.add(3, {95, 95});
    tree.add(4, {52, 24});
    Array<int> near;
    // Value 4 is exactly 4 away. Child 2 is touched as well, but its values 1 and 2 lie outside
    // the circle.
    tree.getLeavesWithin({52, 20}, 4, near);
    EXPECT_EQ(near, Array<int>{4}) << "on the circle counts";
    near.clear();
    tree.getLeavesWithin({52, 20}, 3.9f, near);
    EXPECT_TRUE(near.empty());
    // The same order as the whole nodes give.
    Array<int> all;
    Array<int> within;
    tree.getLeaves({50, 50}, 200, all);
    tree.getLeavesWithin({50, 50}, 200, within);
    EXPECT_EQ(within, all);
}

TEST(QuadTree, CopiesAreDeep)
{
    QuadTree<int> original = makeTree(2);
    original.add(1, {10, 10});
    original.add(2, {90, 90});
    QuadTree<int> copy = original;
    // If the two trees shared child nodes, value 1 would vanish from the original too.
    copy.remove(1, {10, 10}, true);
    copy.add(3, {20, 20});
    EXPECT_EQ(allLeaves(original), (Array<int>{2, 1}));
    EXPECT_EQ(allLeaves(copy), (Array<int>{2, 3}));

    copy = original;
    EXPECT_EQ(allLeaves(copy), (Array<int>{2, 1}));
    QuadTree<int> moved = std::move(copy);
    EXPECT_EQ(allLeaves(moved), (Array<int>{2, 1}));

    Array<QuadTree<int>> levels(3, makeTree());
    levels[1].add(7, {1, 1});
    // Growing the array may relocate its trees; the filled one must keep its value.
    levels.resize(10);
    EXPECT_EQ(allLeaves(levels[1]), (Array<int>{7}));
}

TEST(QuadTree, LeavesWithinABoxKeepTheOrderOfTheCircle)
{
    QuadTree<int> tree = makeTree(3);
    // The position follows from the value alone, so the filter below can recompute it: 10 lies at
    // (70, 30), 5 at (85, 65).
    for (int i = 0; i < 60; ++i)
        tree.add(i, {static_cast<float>(i * 37 % 100), static_cast<float>(i * 53 % 100)});
    const Vector2 centre(50, 50);
    Array<int> circle;
    tree.getLeavesWithin(centre, 40.0f, circle);
    const Vector2 boxMin(30, 20), boxMax(70, 45);
    Array<int> expected;
    // Cuts the circle's values to the box, edges included, without reordering. 10 stays, on the
    // edge x = 70; 5 is within 40 of the centre but x = 85 drops it.
    for (int v : circle) {
        const Vector2 p(static_cast<float>(v * 37 % 100), static_cast<float>(v * 53 % 100));
        if (p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y)
            expected.push_back(v);
    }
    // The comparison proves something only if the box keeps some values and cuts others.
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), circle.size());
    Array<int> boxed;
    tree.getLeavesWithinBox(centre, 40.0f, boxMin, boxMax, boxed);
    EXPECT_EQ(boxed, expected);
}

// The circle and box queries give what the whole touching nodes give, cut to
// the points inside, in the same order, also where they reach past the rectangle.
TEST(QuadTree, NarrowQueriesMatchTheWholeNodesCut)
{
    QuadTree<int> tree(0.0f, 0.0f, 100.0f, 100.0f, 10, 4);
    Array<Vector2> at;
    uint32_t seed = 7;
    // The fixed seed repeats the same sequence each run. The unsigned arithmetic wraps modulo
    // 2^32, and the top 24 bits divided by 2^24 give a float from 0 up to, but not including, 1.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 400; ++i) {
        // Value i is also the index of its position, which lets the filter look up a point from a
        // query result.
        at.push_back(Vector2(next() * 100.0f, next() * 100.0f));
        tree.add(i, at.back());
    }
    for (int q = 0; q < 200; ++q) {
        // Centres range from -10 to 110, so some lie outside the tree's rectangle.
        const Vector2 centre(next() * 120.0f - 10.0f, next() * 120.0f - 10.0f);
        const float radius = next() * 40.0f;
        const Vector2 boxMin(centre.x - next() * 30.0f, centre.y - next() * 30.0f);
        const Vector2 boxMax(centre.x + next() * 30.0f, centre.y + next() * 30.0f);
        Array<int> whole, circle, box, expectedCircle, expectedBox;
        tree.getLeaves(centre, radius, whole);
        for (int v : whole) {
            const Vector2 d = at[static_cast<size_t>(v)] - centre;
            // Skipping here, before the box test, makes the expected box result the points inside
            // both shapes; the box can reach beyond the circle.
            if (d.x * d.x + d.y * d.y > radius * radius)
                continue;
            expectedCircle.push_back(v);
            const Vector2& p = at[static_cast<size_t>(v)];
            if (p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y)
                expectedBox.push_back(v);
        }
        tree.getLeavesWithin(centre, radius, circle);
        tree.getLeavesWithinBox(centre, radius, boxMin, boxMax, box);
        ASSERT_EQ(circle, expectedCircle) << "query " << q;
        ASSERT_EQ(box, expectedBox) << "query " << q;
    }
}
