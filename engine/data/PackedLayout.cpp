/*
 * Builds the tables of a fixed run of fields once, so that later calls need only look them up. The
 * constructor normalises each field, then derives from it the writer's and reader's parameters,
 * its index among its kind and its tracked bit. The range tree comes last, as it needs the final
 * field count.
 */
#include "engine/data/PackedLayout.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace {

// Appends the range and its halves in the mask's order; answers how many ranges that made.
int addTreeNodes(std::vector<PackedLayout::TreeNode>& nodes, int lo, int hi)
{
    // Kept as an index because the recursive calls push to the same vector and may move its
    // elements.
    const size_t at = nodes.size();
    // Shifting a 64-bit value by 64 is undefined, so the full range has its own case. Fields 2 to
    // 4 give (1 << 3) - 1 = 7, moved up by 2: binary 11100.
    const uint64_t mask = (hi - lo == 63 ? ~uint64_t{0} : ((uint64_t{1} << (hi - lo + 1)) - 1)) << lo;
    nodes.push_back(PackedLayout::TreeNode{mask, 1, static_cast<uint8_t>(lo), static_cast<uint8_t>(lo == hi)});
    if (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int size = 1 + addTreeNodes(nodes, lo, mid) + addTreeNodes(nodes, mid + 1, hi);
        // Known only once both halves are in. Three fields make 5 nodes: 0-2, 0-1, 0, 1, 2.
        nodes[at].size = static_cast<uint16_t>(size);
    }
    return nodes[at].size;
}

} // namespace

PackedLayout::PackedLayout(const std::vector<PackedField>& fields) : fields_(fields)
{
    static std::atomic<uint64_t> serials{0};
    // The first layout gets 1, and the atomic counter keeps layouts built on different threads
    // apart.
    serial_ = ++serials;
    for (PackedField& f : fields_) {
        assert((f.type == kParmInt || f.type == kParmFloat || f.type == kParmBool) &&
               "a layout holds ints, floats and bools");
        // What the single writes record: the widths and signs of their kinds.
        if (f.type == kParmFloat) {
            f.bits = 32;
            f.isSigned = true;
        } else if (f.type == kParmBool) {
            f.bits = 1;
            f.isSigned = false;
        } else {
            f.bits = static_cast<uint8_t>(std::clamp<int>(f.bits, 1, 32));
        }
        PackedDataParm parm;
        parm.type = f.type;
        // Counted per kind: int, float, int get the indices 0, 0, 1.
        parm.index = counts_[f.type]++;
        parm.bits = f.bits;
        parm.isSigned = f.isSigned;
        parm.tracked = f.tracked;
        writerParms_.push_back(parm);
        types_.push_back(f.type);
        indices_.push_back(parm.index);
        if (f.tracked && writerParms_.size() <= 64)
            trackedMask_ |= uint64_t{1} << (writerParms_.size() - 1);
        parm.tracked = false;
        readerParms_.push_back(parm);
    }
    // An empty layout has no range to split, and one of 65 fields would not fit a 64-bit mask;
    // both leave the tree empty.
    if (!fields_.empty() && fields_.size() <= 64)
        addTreeNodes(tree_, 0, count() - 1);
}

void addPackedVector2Fields(std::vector<PackedField>& fields, bool tracked)
{
    fields.push_back(packedFloat(tracked));
    fields.push_back(packedFloat(tracked));
}

void addPackedPositionFields(std::vector<PackedField>& fields, bool tracked)
{
    fields.push_back(packedInt(32, tracked));
    addPackedVector2Fields(fields, tracked);
}
