// Region quadtree of values by position; the world keeps the entity numbers of
// a level in one. The tree owns its nodes and leaves.
#pragma once

#include <algorithm>
#include <utility>

#include "engine/core/Containers.h"
#include "engine/core/Vector.h"

template <class T>
struct QuadTreeLeaf {
    T value{};
    Vector2 position;

    QuadTreeLeaf() = default;
    QuadTreeLeaf(const T& v, const Vector2& p) : value(v), position(p) {}
};

template <class T>
class QuadTree {
public:
    using Leaf = QuadTreeLeaf<T>;

    QuadTree() = default;
    QuadTree(float minX, float minY, float maxX, float maxY, int splitLimit = 10, int maxDepth = 10)
        : minX_(minX), minY_(minY), maxX_(maxX), maxY_(maxY), splitLimit_(splitLimit), maxDepth_(maxDepth)
    {
    }
    ~QuadTree() { clear(); }

    // Copies are deep: nodes and leaves are copied.
    QuadTree(const QuadTree& other) { copyFrom(other); }
    QuadTree& operator=(const QuadTree& other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    QuadTree(QuadTree&& other) noexcept { takeFrom(other); }
    QuadTree& operator=(QuadTree&& other) noexcept
    {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }

    void add(const T& value, const Vector2& position) { addLeaf(Leaf(value, position)); }

    // The tree takes the leaf over.
    void add(Leaf* leaf)
    {
        if (!leaf)
            return;
        const Leaf copy = *leaf;
        delete leaf;
        addLeaf(copy);
    }

    // The position must be the one the value was last stored under; with deleteLeaf
    // set the leaf is deleted and null returned, else the caller owns it.
    Leaf* remove(const T& value, const Vector2& position, bool deleteLeaf)
    {
        Leaf leaf;
        if (!take(value, position, leaf) || deleteLeaf)
            return nullptr;
        return new Leaf(leaf);
    }

    // source may be this tree.
    void move(const T& value, QuadTree& source, const Vector2& oldPosition, const Vector2& newPosition)
    {
        Leaf leaf;
        if (source.take(value, oldPosition, leaf)) {
            leaf.position = newPosition;
            addLeaf(leaf);
        } else {
            add(value, newPosition);
        }
    }

    // A superset of the values within radius of the centre: every value of each leaf
    // node whose rectangle overlaps the square around it. Callers test exactly.
    void getLeaves(const Vector2& centre, float radius, Array<T>& out) const
    {
        if (children_[0]) {
            for (const QuadTree* child : children_)
                child->getLeaves(centre, radius, out);
            return;
        }
        if (minX_ > centre.x + radius || minY_ > centre.y + radius || centre.x - radius > maxX_ ||
            centre.y - radius > maxY_)
            return;
        for (const Leaf& leaf : leaves_)
            out.push_back(leaf.value);
    }

    // Only the values whose own point lies within radius of the centre.
    void getLeavesWithin(const Vector2& centre, float radius, Array<T>& out) const
    {
        const Bounds square{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
        if (!overlaps(square))
            return;
        collectWithin(centre, radius * radius, square, out);
    }

    // Those of getLeavesWithin whose point also lies in the box [boxMin, boxMax],
    // in the same order; nodes outside the box are not visited.
    void getLeavesWithinBox(const Vector2& centre, float radius, const Vector2& boxMin, const Vector2& boxMax,
                            Array<T>& out) const
    {
        // A node outside the square or outside the box is outside where they overlap.
        const Bounds both{std::max(centre.x - radius, boxMin.x), std::max(centre.y - radius, boxMin.y),
                          std::min(centre.x + radius, boxMax.x), std::min(centre.y + radius, boxMax.y)};
        if (!overlaps(both))
            return;
        collectWithinBox(centre, radius * radius, both, boxMin, boxMax, out);
    }

    void getAllLeaves(Array<T>& out) const
    {
        if (children_[0]) {
            for (const QuadTree* child : children_)
                child->getAllLeaves(out);
            return;
        }
        for (const Leaf& leaf : leaves_)
            out.push_back(leaf.value);
    }

    const QuadTree* getChild(int index) const { return index >= 0 && index < 4 ? children_[index] : nullptr; }
    bool hasChildren() const { return children_[0] != nullptr; }
    int getLeafCount() const { return leafCount_; }
    int getDepth() const { return depth_; }
    float getMinX() const { return minX_; }
    float getMinY() const { return minY_; }
    float getMaxX() const { return maxX_; }
    float getMaxY() const { return maxY_; }

private:
    struct Bounds {
        float minX, minY, maxX, maxY;
    };

    bool overlaps(const Bounds& b) const
    {
        return !(minX_ > b.maxX || minY_ > b.maxY || b.minX > maxX_ || b.minY > maxY_);
    }

    // The children are tested before they are visited: most of a query's nodes
    // lie outside its square.
    void collectWithin(const Vector2& centre, float limit, const Bounds& square, Array<T>& out) const
    {
        if (children_[0]) {
            for (const QuadTree* child : children_)
                if (child->overlaps(square))
                    child->collectWithin(centre, limit, square, out);
            return;
        }
        for (const Leaf& leaf : leaves_) {
            const float dx = leaf.position.x - centre.x;
            const float dy = leaf.position.y - centre.y;
            if (dx * dx + dy * dy <= limit)
                out.push_back(leaf.value);
        }
    }

    void collectWithinBox(const Vector2& centre, float limit, const Bounds& both, const Vector2& boxMin,
                          const Vector2& boxMax, Array<T>& out) const
    {
        if (children_[0]) {
            for (const QuadTree* child : children_)
                if (child->overlaps(both))
                    child->collectWithinBox(centre, limit, both, boxMin, boxMax, out);
            return;
        }
        for (const Leaf& leaf : leaves_) {
            const float dx = leaf.position.x - centre.x;
            const float dy = leaf.position.y - centre.y;
            if (dx * dx + dy * dy <= limit && leaf.position.x >= boxMin.x && leaf.position.x <= boxMax.x &&
                leaf.position.y >= boxMin.y && leaf.position.y <= boxMax.y)
                out.push_back(leaf.value);
        }
    }

    void addLeaf(const Leaf& leaf)
    {
        if (!children_[0]) {
            if (leafCount_ + 1 < splitLimit_ || depth_ >= maxDepth_) {
                // A node holds up to its split limit: room for them at once.
                if (leaves_.capacity() == 0)
                    leaves_.reserve(static_cast<size_t>(std::clamp(splitLimit_, 1, kReservedLeaves)));
                leaves_.push_back(leaf);
                ++leafCount_;
                return;
            }
            addNodes();
        }
        childFor(leaf.position)->addLeaf(leaf);
        if (leafCount_ > 0)
            moveLeavesDown();
    }

    // The first leaf of the value in the node the position falls in, out of the tree.
    bool take(const T& value, const Vector2& position, Leaf& out)
    {
        if (leafCount_ > 0) {
            for (auto it = leaves_.begin(); it != leaves_.end(); ++it) {
                if (it->value == value) {
                    out = *it;
                    leaves_.erase(it);
                    --leafCount_;
                    return true;
                }
            }
            return false;
        }
        if (!children_[0])
            return false;
        return childFor(position)->take(value, position, out);
    }

    // Deletes every node below this one and every leaf.
    void clear()
    {
        for (QuadTree*& child : children_) {
            delete child;
            child = nullptr;
        }
        leaves_.clear();
        leafCount_ = 0;
    }

    // Child 0 low x high y, 1 high x high y, 2 low x low y, 3 high x low y.
    void addNodes()
    {
        const float mx = (minX_ + maxX_) / 2;
        const float my = (minY_ + maxY_) / 2;
        children_[0] = makeChild(minX_, my, mx, maxY_);
        children_[1] = makeChild(mx, my, maxX_, maxY_);
        children_[2] = makeChild(minX_, minY_, mx, my);
        children_[3] = makeChild(mx, minY_, maxX_, my);
    }

    QuadTree* makeChild(float minX, float minY, float maxX, float maxY) const
    {
        QuadTree* child = new QuadTree(minX, minY, maxX, maxY, splitLimit_, maxDepth_);
        child->depth_ = depth_ + 1;
        return child;
    }

    // A point on a midpoint line belongs to the high side.
    QuadTree* childFor(const Vector2& p) const
    {
        const float mx = (minX_ + maxX_) / 2;
        const float my = (minY_ + maxY_) / 2;
        if (mx > p.x)
            return my > p.y ? children_[2] : children_[0];
        return my > p.y ? children_[3] : children_[1];
    }

    void moveLeavesDown()
    {
        for (const Leaf& leaf : leaves_)
            childFor(leaf.position)->addLeaf(leaf);
        Array<Leaf>().swap(leaves_);
        leafCount_ = 0;
    }

    void copyFrom(const QuadTree& other)
    {
        minX_ = other.minX_;
        minY_ = other.minY_;
        maxX_ = other.maxX_;
        maxY_ = other.maxY_;
        leafCount_ = other.leafCount_;
        splitLimit_ = other.splitLimit_;
        depth_ = other.depth_;
        maxDepth_ = other.maxDepth_;
        for (int i = 0; i < 4; ++i)
            children_[i] = other.children_[i] ? new QuadTree(*other.children_[i]) : nullptr;
        leaves_ = other.leaves_;
    }

    void takeFrom(QuadTree& other)
    {
        minX_ = other.minX_;
        minY_ = other.minY_;
        maxX_ = other.maxX_;
        maxY_ = other.maxY_;
        leafCount_ = std::exchange(other.leafCount_, 0);
        splitLimit_ = other.splitLimit_;
        depth_ = other.depth_;
        maxDepth_ = other.maxDepth_;
        for (int i = 0; i < 4; ++i)
            children_[i] = std::exchange(other.children_[i], nullptr);
        leaves_.swap(other.leaves_);
    }

    static constexpr int kReservedLeaves = 16;

    float minX_ = 0.0f;
    float minY_ = 0.0f;
    float maxX_ = 0.0f;
    float maxY_ = 0.0f;
    QuadTree* children_[4] = {nullptr, nullptr, nullptr, nullptr};
    // In the order added, held in place: the queries walk them far more often than they change.
    Array<Leaf> leaves_;
    int leafCount_ = 0;
    int splitLimit_ = 10;
    int depth_ = 0;
    int maxDepth_ = 10;
};
