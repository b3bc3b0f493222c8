/*
 * Records an object's fields as typed parameters, with the values in one array per kind, and turns
 * them into a delta against a previous object. When writing, the add calls append parameter and
 * value and find the change flag at once while the previous object has the same layout;
 * computeChangeFlags compares the rest, then writeParms sends mask and changed values. When
 * reading, the mask comes first and a field then takes the stream's value, the previous object's
 * or zero. Fields of two objects are paired by position alone, so writer and reader must make the
 * same calls in the same order. Nested objects are owned children from a per-thread pool, while
 * previous and fallback objects are borrowed. Finished recordings can be copied into other objects
 * or compared with several bases without being altered.
 */
#include "engine/data/PackedDataObject.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/data/PackedData.h"
#include "engine/data/PackedLayout.h"

namespace {

// A bit array taken from a stored value, with the stream's resize rule.
void applyBits(const BitArray& stored, BitArray& values, bool resize)
{
    if (resize) {
        values = stored;
        return;
    }
    // With five values wanted and three stored, the first three are copied and the last two become
    // false. With eight stored, the last three are dropped and the array stays at five.
    int keep = std::min(values.count(), stored.count());
    for (int i = 0; i < values.count(); ++i)
        values[static_cast<size_t>(i)] = i < keep ? static_cast<bool>(stored[static_cast<size_t>(i)]) : false;
}

// Two NaNs count as equal here, which suits equals. The change flags use sameValue instead, where
// a NaN differs from everything.
bool sameFloat(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Enough for the records of a few dozen clients; more are freed.
constexpr size_t kMaxPooledObjects = 4096;

// Owns cleared objects that wait for a new parent on this thread. They are held by plain pointers,
// so the destructor has to delete what is left.
struct NestedPool {
    std::vector<PackedDataObject*> free;
    ~NestedPool();
};

// Set once the thread's pool is gone (objects freed at the thread's very end
// are deleted outright); a plain flag, readable until the thread ends.
thread_local bool tPoolGone = false;

// Built on the thread's first use. After the pool's destructor has run this must not be called
// again, so callers test tPoolGone first.
NestedPool& nestedPool()
{
    thread_local NestedPool pool;
    return pool;
}

NestedPool::~NestedPool()
{
    // Raised before the deletes: from here on releaseNested deletes outright, so nothing is pushed
    // onto the list while it is being walked or after it has gone.
    tPoolGone = true;
    for (PackedDataObject* o : free)
        delete o;
    free.clear();
}

} // namespace

// The nested objects are owned and go back to the pool. The previous and fallback objects are
// merely pointed at and are left alone.
PackedDataObject::~PackedDataObject() { releaseNested(objects_); }

// A pooled object comes back as releaseNested left it: empty, with stream, message numbers and
// tree-mask choice reset, but with room already in its arrays. The one released last is taken
// first.
PackedDataObject* PackedDataObject::takeNested()
{
    if (!tPoolGone) {
        std::vector<PackedDataObject*>& free = nestedPool().free;
        if (!free.empty()) {
            PackedDataObject* o = free.back();
            free.pop_back();
            return o;
        }
    }
    return new PackedDataObject;
}

// Takes over the pointers of the whole array and empties it, so nobody may still use a child as a
// previous object afterwards. Children go to the pool or, when that is full or gone, are deleted.
void PackedDataObject::releaseNested(Array<PackedDataObject*>& objects)
{
    for (PackedDataObject* o : objects) {
        if (!o)
            continue;
        // Its own nested objects go back first; it keeps its arrays' capacity.
        o->clear();
        // clear leaves these four alone because they outlast one filling of an object. They are
        // reset by hand here, or the next parent's child would start with this parent's stream and
        // message numbers.
        o->stream_ = nullptr;
        o->sequence_ = -1;
        o->acknowledged_ = -1;
        o->useTreeMask_ = true;
        // The order of the test matters: with tPoolGone set, nestedPool() is not reached.
        if (tPoolGone || nestedPool().free.size() >= kMaxPooledObjects)
            delete o;
        else
            nestedPool().free.push_back(o);
    }
    objects.clear();
}

// Empties the object for another filling. Stream, sequence, acknowledged number and tree-mask
// choice survive; nested objects go back to the pool. A nonzero layout_ promises that nothing but
// ints, floats and bools was filled in, and the short way resets just what writeLayoutObject and
// readLayoutObject set.
void PackedDataObject::clear()
{
    if (layout_ != 0) {
        // Made whole of a layout from a cleared object: this is all it holds.
        layout_ = 0;
        parms_.clear();
        uints_.clear();
        floats_.clear();
        bools_.clear();
        changedWords_.clear();
        flagsComputed_ = false;
        flagWords_ = false;
        previous_ = nullptr;
        return;
    }
    following_ = false;
    serial_ = 0;
    earlierSerial_ = 0;
    runLength_ = 0;
    runFlags_.clear();
    runTracked_.clear();
    copiedFrom_ = 0;
    followed_ = 0;
    flagWords_ = false;
    changedWords_.clear();
    parms_.clear();
    changeFlags_.clear();
    flagsComputed_ = false;
    nothingChanged_ = false;
    fixedLayout_ = true;
    uints_.clear();
    floats_.clear();
    doubles_.clear();
    bools_.clear();
    strings_.clear();
    bitArrays_.clear();
    releaseNested(objects_);
    previous_ = nullptr;
    fallback_ = nullptr;
    open_ = nullptr;
}

// ---------------------------------------------------------------- structure

PackedDataObject* PackedDataObject::innermost()
{
    // Calls made on the outer object land in the deepest one still open, found by following open_
    // down from here. With nothing open that is this object itself.
    PackedDataObject* o = this;
    while (o->open_)
        o = o->open_;
    return o;
}

// Closes one level, the deepest, and does nothing when none is open. With A open in this object
// and B open in A, the walk stops at A and clears its open_, so the next field goes to A. The
// closed child stays in objects_.
void PackedDataObject::endNested()
{
    if (!open_)
        return;
    PackedDataObject* o = this;
    while (o->open_->open_)
        o = o->open_;
    o->open_ = nullptr;
}

[[gnu::always_inline]] inline const PackedDataParm* PackedDataObject::previousParm(int position, int type) const
{
    // Null means the previous object has nothing comparable at this position. The reader then
    // takes zero, while computeChangeFlags takes the field as changed if there is a previous
    // object at all. Width and sign are not compared here, unlike in followedParm.
    if (!previous_ || position < 0 || position >= previous_->parms_.count())
        return nullptr;
    const PackedDataParm& p = previous_->parms_[static_cast<size_t>(position)];
    // Every object's parameters are recorded with their values, so an index
    // always lies inside the value array of its kind: the type is the test.
    return p.type == type ? &p : nullptr;
}

// Answers the previous object's parameter for the field about to be added, so it has to run before
// record moves the count on. It needs following_ set, which implies a previous object. The first
// difference in type, width or sign, or running out of parameters, ends the following; the fields
// from there on are left to computeChangeFlags.
[[gnu::always_inline]] inline const PackedDataParm* PackedDataObject::followedParm(int type, int bits, bool isSigned)
{
    const int position = parms_.count();
    if (position < previous_->parms_.count()) {
        const PackedDataParm& p = previous_->parms_[static_cast<size_t>(position)];
        if (p.type == type && p.bits == bits && p.isSigned == isSigned)
            return &p;
    }
    stopFollowing();
    return nullptr;
}

// An object that was recorded as absent is no use as a base, so it gives null and openChild turns
// to the fallback. Object arrays have no such test, since their child is there even for a count of
// zero.
PackedDataObject* PackedDataObject::previousNested(int position, int type) const
{
    const PackedDataParm* p = previousParm(position, type);
    if (!p || (type == kParmObject && !p->present))
        return nullptr;
    return previous_->objects_[static_cast<size_t>(p->index)];
}

// Prepares an object to follow the layout of other, which must be its previous_ object as well:
// addScalar and addFields look the values up there. Without one, following stays off and the flags
// are found later.
void PackedDataObject::reserveLike(const PackedDataObject* other)
{
    if (!other)
        return;
    following_ = true;
    followed_ = 0;
    // One bit per parameter of the previous object, rounded up: 64 parameters take one word, 65
    // take two. That is enough while following, because a position past the previous object's end
    // stops it.
    changedWords_.assign(static_cast<size_t>(other->parms_.count() + 63) / 64, 0);
    // The previous object was last touched a message ago: its parameters and
    // values are asked for together now, not one miss after another.
    auto fetch = [](const void* data, size_t bytes) {
        // Steps of 64 bytes, one request per usual cache line. A prefetch is a mere hint and
        // changes no result.
        for (size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(static_cast<const char*>(data) + at);
    };
    fetch(other->parms_.data(), other->parms_.size() * sizeof(PackedDataParm));
    fetch(other->uints_.data(), other->uints_.size() * sizeof(uint32_t));
    fetch(other->floats_.data(), other->floats_.size() * sizeof(float));
    // Room for as many entries as last time, so a message of the same shape is appended without
    // the arrays growing step by step.
    parms_.reserve(other->parms_.size());
    uints_.reserve(other->uints_.size());
    floats_.reserve(other->floats_.size());
    strings_.reserve(other->strings_.size());
}

// Appends the parameter alone. The value must be put into its kind's array at exactly the given
// index by the caller, and the returned reference holds until parms_ grows again.
[[gnu::always_inline]] inline PackedDataParm& PackedDataObject::record(int type, int index, int bits, bool isSigned,
                                                                       bool tracked)
{
    // Anything but a scalar field ends the following: its flags come the general way.
    if (type > kParmString)
        stopFollowing();
    PackedDataParm parm;
    parm.type = static_cast<uint8_t>(type);
    parm.index = index;
    parm.bits = static_cast<uint8_t>(bits);
    parm.isSigned = isSigned;
    parm.tracked = tracked;
    return parms_.emplace_back(parm);
}

// Adds a nested parameter with its child and opens the child, so later fields go into it. The
// child's base is the previous object's child at the same position, or for a single object the
// caller's fallback if that one was missing, absent or of another type. Present flag and count are
// filled in by the caller through parms_.back().
PackedDataObject* PackedDataObject::openChild(int type, PackedDataObject* fallbackPrevious)
{
    int position = parms_.count();
    PackedDataObject* child = takeNested();
    child->stream_ = stream_;
    child->sequence_ = sequence_;
    child->acknowledged_ = acknowledged_;
    // The number of fields in an object array follows its element count, so its mask cannot be
    // sized by the previous object. Clearing fixedLayout_ makes usesTreeMask choose the plain
    // mask, which carries its own length.
    child->fixedLayout_ = type != kParmObjectArray;
    PackedDataObject* prev = previousNested(position, type);
    child->fallback_ = type == kParmObject ? fallbackPrevious : nullptr;
    child->previous_ = prev ? prev : child->fallback_;
    child->reserveLike(child->previous_);
    // Recorded before the push, so that objects_.count() is the index the child is about to get.
    record(type, objects_.count(), 0, false, true);
    objects_.push_back(child);
    open_ = child;
    return child;
}

// ---------------------------------------------------------------- writer

namespace {

// Equality for the change flags. A NaN differs even from itself and so goes out in each message,
// while 0.0 and -0.0 are equal, so a mere change of a zero's sign is not sent.
template <class T>
bool sameValue(const T& value, const T& previous)
{
    if constexpr (std::is_floating_point_v<T>)
        return !std::isnan(value) && value == previous;
    else
        return value == previous;
}

} // namespace

// The common path of all single-value adds. It finds the previous parameter, records the new one,
// stores the value, and settles the flag at once if the layouts still agree. The lookup must come
// before record, since both go by the current parameter count.
template <class Values, class T>
[[gnu::always_inline]] inline void PackedDataObject::addScalar(Values PackedDataObject::*values, int type, int bits,
                                                               bool isSigned, const T& value, bool tracked)
{
    PackedDataObject* o = open_ ? innermost() : this;
    const PackedDataParm* prev = o->following_ ? o->followedParm(type, bits, isSigned) : nullptr;
    const int position = o->parms_.count();
    PackedDataParm& parm = o->record(type, (o->*values).count(), bits, isSigned, tracked);
    (o->*values).push_back(value);
    // Without a followed parameter the flag stays open here; computeChangeFlags finds it when the
    // object is complete.
    if (!prev)
        return;
    // As computeChangeFlags would find it.
    bool changed =
        !sameValue(static_cast<typename Values::value_type>(value),
                   static_cast<typename Values::value_type>((o->previous_->*values)[static_cast<size_t>(prev->index)]));
    changed = o->trackChange(parm, changed, prev->changedAt);
    // Position 70 is bit 6 of word 1: 70 >> 6 is 1 and 70 & 63 is 6. Unchanged fields need no
    // write, as reserveLike zeroed the words.
    if (changed)
        o->changedWords_[static_cast<size_t>(position) >> 6] |= uint64_t{1} << (position & 63);
}

// Signed and unsigned fields share one array as raw 32-bit patterns. The sign goes along in the
// parameter because the packed 32-bit form picks its short version by it.
void PackedDataObject::addUInt(uint32_t value, int bits, bool isSigned, bool tracked)
{
    addScalar(&PackedDataObject::uints_, kParmInt, bits, isSigned, value, tracked);
}

void PackedDataObject::addFloat(float value, bool tracked)
{
    addScalar(&PackedDataObject::floats_, kParmFloat, 32, true, value, tracked);
}

void PackedDataObject::addDouble(double value, bool tracked)
{
    addScalar(&PackedDataObject::doubles_, kParmDouble, 64, true, value, tracked);
}

void PackedDataObject::addBool(bool value, bool tracked)
{
    addScalar(&PackedDataObject::bools_, kParmBool, 1, false, value, tracked);
}

void PackedDataObject::addString(const String& value, bool tracked)
{
    addScalar(&PackedDataObject::strings_, kParmString, 0, false, value, tracked);
}

void PackedDataObject::addStringArray(const Array<String>& values, bool tracked)
{
    // The strings lie in a row in the array that single strings use too. If it holds three and two
    // are added, the parameter gets index 3 and count 2. The record has to be made first, while
    // the count still names the first free place.
    PackedDataObject* o = innermost();
    o->record(kParmStringArray, o->strings_.count(), 0, false, tracked).count = values.count();
    o->strings_.insert(o->strings_.end(), values.begin(), values.end());
}

void PackedDataObject::addIntArray(const Array<int32_t>& values, bool tracked)
{
    // The elements go in a row into the ints' array, with index and count marking their stretch,
    // as addStringArray does with strings.
    PackedDataObject* o = innermost();
    o->record(kParmIntArray, o->uints_.count(), 32, true, tracked).count = values.count();
    for (int32_t v : values)
        o->uints_.push_back(static_cast<uint32_t>(v));
}

void PackedDataObject::addBitArray(const BitArray& values, bool tracked)
{
    // A bit array is one entry of its own, length included, so the parameter needs no count.
    PackedDataObject* o = innermost();
    o->record(kParmBitArray, o->bitArrays_.count(), 1, false, tracked);
    o->bitArrays_.push_back(values);
}

// The child is opened even when the object is absent. That keeps positions and indices in step
// with messages where it is present; writeParm then sends nothing but the flag for it.
void PackedDataObject::beginObject(bool present, PackedDataObject* fallbackPrevious)
{
    PackedDataObject* o = innermost();
    o->openChild(kParmObject, fallbackPrevious);
    o->parms_.back().present = present;
}

// One child takes the fields of all elements one after another. The count is that of the elements,
// as the caller gives it, and not of the fields that follow.
void PackedDataObject::beginArray(int count)
{
    PackedDataObject* o = innermost();
    o->openChild(kParmObjectArray, nullptr);
    o->parms_.back().count = count;
}

// Grows the arrays for a whole layout at once and answers the sizes from before, which the callers
// add to the layout's indices. Just ints, floats and bools get room, so a layout may hold no other
// kind.
PackedDataObject::FieldRoom PackedDataObject::makeRoomFor(const PackedLayout& layout)
{
    const FieldRoom room{parms_.count(), uints_.count(), floats_.count(), bools_.count()};
    parms_.resize(static_cast<size_t>(room.start + layout.count()));
    uints_.resize(static_cast<size_t>(room.uints + layout.countOf(kParmInt)));
    floats_.resize(static_cast<size_t>(room.floats + layout.countOf(kParmFloat)));
    bools_.resize(static_cast<size_t>(room.bools + layout.countOf(kParmBool)));
    return room;
}

void PackedDataObject::addFields(const PackedLayout& layout, const uint32_t* values)
{
    PackedDataObject* o = open_ ? innermost() : this;
    const int n = layout.count();
    const FieldRoom room = o->makeRoomFor(layout);
    const int start = room.start, uintBase = room.uints, floatBase = room.floats, boolBase = room.bools;
    // Taken after makeRoomFor, because its resize may move the parameters.
    PackedDataParm* parms = o->parms_.data() + start;
    for (int k = 0; k < n; ++k) {
        PackedDataParm& parm = parms[k];
        parm = layout.writerParm(k);
        // The layout counts each kind from zero, so the object's former size of that kind is
        // added. If it held three ints, the layout's second int (index 1) lands at 4.
        switch (parm.type) {
        case kParmInt:
            parm.index += uintBase;
            o->uints_[static_cast<size_t>(parm.index)] = values[k];
            break;
        case kParmFloat:
            parm.index += floatBase;
            o->floats_[static_cast<size_t>(parm.index)] = std::bit_cast<float>(values[k]);
            break;
        default:
            parm.index += boolBase;
            o->bools_[static_cast<size_t>(parm.index)] = values[k] != 0;
            break;
        }
    }
    if (!o->following_)
        return;
    // While the previous object has the same fields here, each flag as addScalar finds it.
    const PackedDataObject& p = *o->previous_;
    const int prevCount = p.parms_.count();
    // A second pass, once all values are in place. It compares by position with the previous
    // object and sets the same bits that single adds would.
    for (int k = 0; k < n; ++k) {
        const int position = start + k;
        PackedDataParm& parm = parms[k];
        const PackedDataParm* prev = position < prevCount ? &p.parms_[static_cast<size_t>(position)] : nullptr;
        if (!prev || prev->type != parm.type || prev->bits != parm.bits || prev->isSigned != parm.isSigned) {
            // What stopping means: the flags below this position are final, and computeChangeFlags
            // starts comparing at followed_. Fields already stored stay as they are.
            o->followed_ = position;
            o->following_ = false;
            return;
        }
        const size_t i = static_cast<size_t>(parm.index), j = static_cast<size_t>(prev->index);
        bool changed;
        switch (parm.type) {
        case kParmInt: changed = o->uints_[i] != p.uints_[j]; break;
        case kParmFloat: changed = !sameValue(o->floats_[i], p.floats_[j]); break;
        default: changed = o->bools_[i] != p.bools_[j]; break;
        }
        if (o->trackChange(parm, changed, prev->changedAt))
            o->changedWords_[static_cast<size_t>(position) >> 6] |= uint64_t{1} << (position & 63);
    }
}

// The fields go into the deepest open object, just as single writes made at this point would.
void PackedDataObject::addRecorded(const PackedDataObject& fields) { innermost()->appendRecorded(fields); }

void PackedDataObject::appendRecorded(const PackedDataObject& fields)
{
    // The values of every kind go on in one piece; each parameter's index
    // moves by what this object held of its kind before.
    const int uintBase = uints_.count(), floatBase = floats_.count(), doubleBase = doubles_.count();
    const int boolBase = bools_.count(), stringBase = strings_.count(), bitsBase = bitArrays_.count();
    // The values go in before any flag is found, because followRecordedRun and followRecorded
    // compare them where they now lie in this object's arrays. Nested objects are not part of this
    // copy; the loop below opens a child for each and copies into it.
    uints_.insert(uints_.end(), fields.uints_.begin(), fields.uints_.end());
    floats_.insert(floats_.end(), fields.floats_.begin(), fields.floats_.end());
    doubles_.insert(doubles_.end(), fields.doubles_.begin(), fields.doubles_.end());
    bools_.insert(bools_.end(), fields.bools_.begin(), fields.bools_.end());
    strings_.insert(strings_.end(), fields.strings_.begin(), fields.strings_.end());
    bitArrays_.insert(bitArrays_.end(), fields.bitArrays_.begin(), fields.bitArrays_.end());
    // Whether the object was empty before the copy, hence the old sizes and not the arrays, which
    // have grown by now. Just then do the recording's indices hold here unshifted, which
    // followRecordedRun relies on.
    const bool empty = parms_.empty() && uintBase == 0 && floatBase == 0 && doubleBase == 0 && boolBase == 0 &&
                       stringBase == 0 && bitsBase == 0;
    const int lead = empty && following_ ? followRecordedRun(fields) : 0;
    // Remembers which recording this object starts with. When it later is the previous object,
    // followRecordedRun compares this number with the next recording's earlierSerial_.
    if (empty)
        copiedFrom_ = fields.serial_;
    for (int k = lead; k < fields.parms_.count(); ++k) {
        const PackedDataParm& from = fields.parms_[static_cast<size_t>(k)];
        switch (from.type) {
        case kParmObject:
        case kParmObjectArray: {
            const PackedDataObject& nested = *fields.objects_[static_cast<size_t>(from.index)];
            // Opened here as a live writer would, so the child gets this object's own previous
            // child and message numbers. From the recording come the fallback, the present flag
            // and the count.
            PackedDataObject* child = openChild(from.type, nested.fallback_);
            PackedDataParm& parm = parms_.back();
            parm.present = from.present;
            parm.count = from.count;
            child->appendRecorded(nested);
            // The child is complete after the recursion and closed at once, or the next field
            // would be added to it.
            open_ = nullptr;
            continue;
        }
        default: break;
        }
        int base = 0;
        switch (from.type) {
        case kParmInt:
        case kParmIntArray: base = uintBase; break;
        case kParmFloat: base = floatBase; break;
        case kParmDouble: base = doubleBase; break;
        case kParmBool: base = boolBase; break;
        case kParmString:
        case kParmStringArray: base = stringBase; break;
        case kParmBitArray: base = bitsBase; break;
        default: break;
        }
        // The nested and array kinds end the following inside record, so from the first of them
        // on, the fields go the general way below and get their flags in computeChangeFlags.
        if (following_ && from.type <= kParmString) {
            followRecorded(from, base + from.index);
            continue;
        }
        PackedDataParm& parm = record(from.type, base + from.index, from.bits, from.isSigned, from.tracked);
        parm.count = from.count;
    }
}

// The leading scalar fields of a recorded object, added to this empty object
// while its previous object starts with the same layout: the parameters go
// on in one piece with the values' indices as they are (the same layout puts
// every value at the same index in both objects), and the flags come from
// comparing each kind's values in a row. Answers how many were added.
int PackedDataObject::followRecordedRun(const PackedDataObject& fields)
{
    const PackedDataObject& p = *previous_;
    // If recording 8 was compared with recording 7 and the previous object was copied from 7, the
    // comparison made once in markRecorded holds here too. The test for zero is needed because
    // copiedFrom_ is zero in an object that was copied from nothing, and two zeros would match.
    if (fields.earlierSerial_ != 0 && p.copiedFrom_ == fields.earlierSerial_) {
        // The previous object's leading fields are the earlier recording's:
        // their changes are known, only the tracked ones look at it.
        const int n = fields.runLength_;
        parms_.insert(parms_.end(), fields.parms_.begin(), fields.parms_.begin() + n);
        // The words here are sized by the previous object and those of the recording by its run,
        // so the shorter length bounds the copy.
        const size_t words = std::min(changedWords_.size(), fields.runFlags_.size());
        for (size_t w = 0; w < words; ++w)
            changedWords_[w] |= fields.runFlags_[w];
        // Tracked fields depend on what this receiver has acknowledged and on its previous
        // object's changedAt, which a shared recording cannot know. They are settled one by one on
        // top of the copied flags.
        for (int position : fields.runTracked_) {
            PackedDataParm& parm = parms_[static_cast<size_t>(position)];
            const uint64_t bit = uint64_t{1} << (position & 63);
            uint64_t& word = changedWords_[static_cast<size_t>(position) >> 6];
            if (trackChange(parm, (word & bit) != 0, p.parms_[static_cast<size_t>(position)].changedAt))
                word |= bit;
        }
        return n;
    }
    // The slow way: find how far the two layouts agree, counting the values of each kind on the
    // way. It ends at the first field that differs or is not a scalar.
    const int limit = std::min(fields.parms_.count(), p.parms_.count());
    int counts[kParmString + 1] = {};
    int n = 0;
    for (; n < limit; ++n) {
        const PackedDataParm& a = fields.parms_[static_cast<size_t>(n)];
        const PackedDataParm& b = p.parms_[static_cast<size_t>(n)];
        if (a.type > kParmString || a.type != b.type || a.bits != b.bits || a.isSigned != b.isSigned)
            break;
        ++counts[a.type];
    }
    // The loops below read the previous object's arrays up to these counts with no further test,
    // so they must fit. Answering 0 is harmless, since appendRecorded then takes the fields one at
    // a time.
    if (counts[kParmInt] > p.uints_.count() || counts[kParmFloat] > p.floats_.count() ||
        counts[kParmDouble] > p.doubles_.count() || counts[kParmBool] > p.bools_.count() ||
        counts[kParmString] > p.strings_.count())
        return 0;
    // One byte per value, grouped by kind and kept between calls to save allocations. With three
    // values of type 0 and two of type 1, type 1 starts at byte 3. The sum below names types 0 to
    // 4, so it must be widened together with kParmString.
    thread_local std::vector<uint8_t> differ;
    differ.resize(static_cast<size_t>(counts[0] + counts[1] + counts[2] + counts[3] + counts[4]) + 1);
    uint8_t* kinds[kParmString + 1];
    uint8_t* at = differ.data();
    for (int k = 0; k <= kParmString; ++k) {
        kinds[k] = at;
        at += counts[k];
    }
    for (int i = 0; i < counts[kParmInt]; ++i)
        kinds[kParmInt][i] = uints_[static_cast<size_t>(i)] != p.uints_[static_cast<size_t>(i)];
    for (int i = 0; i < counts[kParmFloat]; ++i)
        kinds[kParmFloat][i] = !sameValue(floats_[static_cast<size_t>(i)], p.floats_[static_cast<size_t>(i)]);
    for (int i = 0; i < counts[kParmDouble]; ++i)
        kinds[kParmDouble][i] = !sameValue(doubles_[static_cast<size_t>(i)], p.doubles_[static_cast<size_t>(i)]);
    for (int i = 0; i < counts[kParmBool]; ++i)
        kinds[kParmBool][i] = bools_[static_cast<size_t>(i)] != p.bools_[static_cast<size_t>(i)];
    for (int i = 0; i < counts[kParmString]; ++i)
        kinds[kParmString][i] = strings_[static_cast<size_t>(i)] != p.strings_[static_cast<size_t>(i)];
    parms_.insert(parms_.end(), fields.parms_.begin(), fields.parms_.begin() + n);
    for (int position = 0; position < n; ++position) {
        PackedDataParm& parm = parms_[static_cast<size_t>(position)];
        parm.changedAt = -1;
        // The result is looked up by the parameter's own index: within the run an index is the
        // number of earlier fields of the same kind, which is also the place in that kind's bytes.
        if (trackChange(parm, kinds[parm.type][parm.index] != 0, p.parms_[static_cast<size_t>(position)].changedAt))
            changedWords_[static_cast<size_t>(position) >> 6] |= uint64_t{1} << (position & 63);
    }
    return n;
}

namespace {
// Shared by all threads, hence atomic. The first number given out is 1, which leaves 0 to mean
// that an object is no recording.
std::atomic<uint64_t> gRecordingSerial{0};
}

// Call once the object is complete and leave its fields alone afterwards: copies made from it are
// recognised by the serial given here. Against the earlier recording it finds, one time for all
// receivers, which leading scalars changed. The earlier object is needed just during the call, as
// its serial is kept and not its address.
void PackedDataObject::markRecorded(PackedDataObject* earlier)
{
    serial_ = ++gRecordingSerial;
    earlierSerial_ = 0;
    runFlags_.clear();
    runTracked_.clear();
    const int n = parms_.count();
    // Counts the scalars before the first array or nested object. This run is the part that
    // followRecordedRun can copy in one piece.
    runLength_ = 0;
    while (runLength_ < n && parms_[static_cast<size_t>(runLength_)].type <= kParmString)
        ++runLength_;
    // What a writer with no previous object leaves: the objects taking these
    // fields find their own.
    for (PackedDataParm& parm : parms_)
        parm.changedAt = -1;
    // Runs of different length cannot be the same layout, so the comparison of the parameters is
    // skipped. earlierSerial_ then stays 0 and followRecordedRun compares by itself.
    const bool comparable = earlier && earlier->serial_ != 0 && earlier->runLength_ == runLength_;
    bool same = comparable;
    for (int k = 0; same && k < runLength_; ++k) {
        const PackedDataParm& a = parms_[static_cast<size_t>(k)];
        const PackedDataParm& b = earlier->parms_[static_cast<size_t>(k)];
        same = a.type == b.type && a.bits == b.bits && a.isSigned == b.isSigned;
    }
    if (same) {
        // The same layout: every value at the same index in both.
        runFlags_.assign(static_cast<size_t>(runLength_ + 63) / 64, 0);
        for (int k = 0; k < runLength_; ++k) {
            const PackedDataParm& a = parms_[static_cast<size_t>(k)];
            const size_t i = static_cast<size_t>(a.index);
            // The bit says just that the value differs from the earlier recording. Whether a
            // tracked field must be repeated is left to each receiver, so its position is put on
            // runTracked_.
            if (scalarDiffers(a.type, i, *earlier, i))
                runFlags_[static_cast<size_t>(k) >> 6] |= uint64_t{1} << (k & 63);
            if (a.tracked)
                runTracked_.push_back(k);
        }
        earlierSerial_ = earlier->serial_;
    }
    // The run before this holds scalars alone, so the search for nested objects can start behind
    // it.
    for (int k = runLength_; k < n; ++k) {
        const PackedDataParm& a = parms_[static_cast<size_t>(k)];
        if (a.type != kParmObject && a.type != kParmObjectArray)
            continue;
        // A nested object is compared with the one at the same position in the earlier recording
        // if that has the same type. Otherwise it is marked with no earlier one and gets a serial
        // but no flags.
        PackedDataObject* earlierChild = nullptr;
        if (earlier && k < earlier->parms_.count()) {
            const PackedDataParm& b = earlier->parms_[static_cast<size_t>(k)];
            if (b.type == a.type)
                earlierChild = earlier->objects_[static_cast<size_t>(b.index)];
        }
        objects_[static_cast<size_t>(a.index)]->markRecorded(earlierChild);
    }
}

// Compares one stored value of this object with one of another, each by its own index, since the
// two may lie at different places. It answers false for the kinds that are not scalars, so callers
// must not ask about those.
bool PackedDataObject::scalarDiffers(int type, size_t i, const PackedDataObject& other, size_t j) const
{
    switch (type) {
    case kParmInt: return uints_[i] != other.uints_[j];
    case kParmFloat: return !sameValue(floats_[i], other.floats_[j]);
    case kParmDouble: return !sameValue(doubles_[i], other.doubles_[j]);
    case kParmBool: return static_cast<bool>(bools_[i]) != static_cast<bool>(other.bools_[j]);
    case kParmString: return strings_[i] != other.strings_[j];
    default: return false;
    }
}

// One scalar field of a recorded object while this one follows its previous
// object's layout: recorded, and its change flag found, as addScalar would.
void PackedDataObject::followRecorded(const PackedDataParm& from, int index)
{
    // Looked up before record, for the reason given at addScalar: both go by the current number of
    // parameters. The value itself is already in this object's array at index.
    const PackedDataParm* prev = followedParm(from.type, from.bits, from.isSigned);
    const int position = parms_.count();
    PackedDataParm& parm = record(from.type, index, from.bits, from.isSigned, from.tracked);
    if (!prev)
        return;
    const bool changed =
        scalarDiffers(from.type, static_cast<size_t>(index), *previous_, static_cast<size_t>(prev->index));
    if (trackChange(parm, changed, prev->changedAt))
        changedWords_[static_cast<size_t>(position) >> 6] |= uint64_t{1} << (position & 63);
}

// ---------------------------------------------------------------- change flags

bool PackedDataObject::differs(const PackedDataParm& parm, const PackedDataParm* prev)
{
    // Without a previous parameter the value is compared with zero, an empty text or an absent
    // object. So an object with no base sends just the fields that hold something, and the reader
    // fills the rest with the same zeros.
    const PackedDataObject* po = prev ? previous_ : nullptr;
    auto at = [](int index, int k = 0) { return static_cast<size_t>(index + k); };
    switch (parm.type) {
    case kParmInt: return uints_[at(parm.index)] != (po ? po->uints_[at(prev->index)] : 0u);
    case kParmFloat: {
        float v = floats_[at(parm.index)];
        return std::isnan(v) || v != (po ? po->floats_[at(prev->index)] : 0.0f);
    }
    case kParmDouble: {
        double v = doubles_[at(parm.index)];
        return std::isnan(v) || v != (po ? po->doubles_[at(prev->index)] : 0.0);
    }
    case kParmBool: return bools_[at(parm.index)] != (po ? static_cast<bool>(po->bools_[at(prev->index)]) : false);
    case kParmString:
        return po ? strings_[at(parm.index)] != po->strings_[at(prev->index)] : !strings_[at(parm.index)].empty();
    case kParmStringArray:
    case kParmIntArray: {
        if (!po)
            return parm.count > 0;
        // An array whose length changed is sent whole. Elements are compared only when both
        // lengths agree, which also keeps the reads of the previous object within its stretch.
        if (parm.count != prev->count)
            return true;
        for (int k = 0; k < parm.count; ++k) {
            bool same = parm.type == kParmIntArray ? uints_[at(parm.index, k)] == po->uints_[at(prev->index, k)]
                                                   : strings_[at(parm.index, k)] == po->strings_[at(prev->index, k)];
            if (!same)
                return true;
        }
        return false;
    }
    case kParmBitArray:
        return po ? bitArrays_[at(parm.index)] != po->bitArrays_[at(prev->index)] : !bitArrays_[at(parm.index)].empty();
    case kParmObject: {
        if (!po)
            return parm.present;
        if (parm.present != prev->present)
            return true;
        // Absent both times: nothing to send, whatever the empty children hold.
        if (!parm.present)
            return false;
        PackedDataObject* child = objects_[at(parm.index)];
        // Finds the child's flags for good, since flagsComputed_ keeps them. The child's
        // writeParms uses them later without comparing again.
        child->computeChangeFlags();
        return child->countChanged() > 0;
    }
    case kParmObjectArray: {
        if (!po)
            return parm.count > 0;
        if (parm.count != prev->count)
            return true;
        PackedDataObject* child = objects_[at(parm.index)];
        // The child's base has to be set before its flags are computed, as the comparison runs
        // against previous_.
        child->previous_ = po->objects_[at(prev->index)];
        child->computeChangeFlags();
        return child->countChanged() > 0;
    }
    default: return false;
    }
}

void PackedDataObject::computeChangeFlags()
{
    // Flags are found once per filling; clear opens the way for the next. Fields added after this
    // call would have none.
    if (flagsComputed_)
        return;
    flagsComputed_ = true;
    const int n = parms_.count();
    changeFlags_.assign(static_cast<size_t>(n), false);
    // The flags of the fields that followed the previous object's layout were
    // found as they came; only the rest are compared here.
    int from = 0;
    if (previous_) {
        // Still following at the end means that all n flags are already there. Otherwise followed_
        // is the first position without one. It is held to n, so the loop below cannot start past
        // the end.
        from = following_ ? n : std::min(followed_, n);
        changedWords_.resize(static_cast<size_t>(n + 63) / 64, 0);
        // Copies the set bits into the bit array, which has to agree with the words. In each round
        // bits &= bits - 1 clears the lowest set bit: 1100 becomes 1000, then 0.
        for (size_t w = 0; w < changedWords_.size(); ++w)
            for (uint64_t bits = changedWords_[w]; bits; bits &= bits - 1)
                changeFlags_[w * 64 + static_cast<size_t>(std::countr_zero(bits))] = true;
    } else {
        changedWords_.assign(static_cast<size_t>(n + 63) / 64, 0);
    }
    flagWords_ = true;
    for (int p = from; p < n; ++p) {
        PackedDataParm& parm = parms_[static_cast<size_t>(p)];
        const PackedDataParm* prev = previousParm(p, parm.type);
        // With a previous object but no matching parameter there, the field goes out even if it is
        // zero. Without any previous object it is compared with zero in differs.
        bool changed = (previous_ && !prev) ? true : differs(parm, prev);
        // A tracked change goes out again until the message that first carried it is acknowledged.
        if (parm.tracked) {
            // Example: a tracked field changes in message 12 and then stays the same. While the
            // acknowledged number is 10 or 11, 12 is greater and the field is sent again; from 12
            // on it is left out. changedAt is handed on from object to object, so the first
            // message is remembered.
            if (changed) {
                parm.changedAt = sequence_;
            } else if (prev) {
                parm.changedAt = prev->changedAt;
                changed = parm.changedAt > acknowledged_;
            }
        }
        if (changed) {
            changeFlags_[static_cast<size_t>(p)] = true;
            changedWords_[static_cast<size_t>(p) >> 6] |= uint64_t{1} << (p & 63);
        }
    }
}

int PackedDataObject::countChanged() const
{
    // Tested before the flags, since an object read as unchanged may have no mask at all.
    if (nothingChanged_)
        return 0;
    if (flagWords_) {
        int n = 0;
        for (uint64_t word : changedWords_)
            n += std::popcount(word);
        return n;
    }
    return static_cast<int>(std::count(changeFlags_.begin(), changeFlags_.end(), true));
}

// Writer and reader both decide by this, so both need the same answer for an object. With no
// previous object the reader could not size the tree, and the plain mask is used.
bool PackedDataObject::usesTreeMask() const { return previous_ && fixedLayout_ && useTreeMask_; }

// Both ends of the range are included, and an empty range answers false.
bool PackedDataObject::anyChanged(int lo, int hi) const
{
    if (nothingChanged_)
        return false;
    // The quick way needs the words to cover the whole range. Otherwise the flags are asked for
    // one by one.
    if (flagWords_ && hi < static_cast<int>(changedWords_.size()) * 64) {
        // A word at a time over the flags found as the fields came.
        for (int w = lo >> 6; w <= hi >> 6; ++w) {
            // Cuts the word down to the range. For lo 3 and hi 5 the two masks leave bits 3 to 5,
            // 0x38. The upper mask is skipped when hi is the word's last bit, because a shift by
            // 64 is undefined.
            uint64_t bits = changedWords_[static_cast<size_t>(w)];
            if (w == lo >> 6)
                bits &= ~uint64_t{0} << (lo & 63);
            if (w == hi >> 6 && (hi & 63) != 63)
                bits &= (uint64_t{1} << ((hi & 63) + 1)) - 1;
            if (bits)
                return true;
        }
        return false;
    }
    for (int p = lo; p <= hi; ++p)
        if (hasParmChanged(p))
            return true;
    return false;
}

void PackedDataObject::writeChangeMask()
{
    if (usesTreeMask()) {
        writeTreeMask();
        return;
    }
    // The plain mask: one flag for any change at all, then the count and one flag per parameter.
    // An unchanged object costs just the first flag.
    bool any = countChanged() > 0;
    stream_->putBool(any);
    if (!any)
        return;
    if (!stream_->packed || !flagWords_) {
        stream_->putBitArray(changeFlags_);
        return;
    }
    // The same bits as the bit array's, a word at a time.
    const int n = changeFlags_.count();
    stream_->writeCount(n);
    // Pieces of 32 bits, the most writeBits takes. For 40 parameters the first piece has 32 bits
    // and the second, from at = 32, the remaining 8 out of the upper half of word 0.
    for (int at = 0; at < n; at += 32) {
        const uint64_t word = changedWords_[static_cast<size_t>(at) >> 6];
        stream_->writeBits(static_cast<uint32_t>(word >> (at & 63)), std::min(32, n - at));
    }
}

void PackedDataObject::writeTreeMask()
{
    // The reader sizes the tree by the previous object, so both must have the
    // same parameters: writers make the same calls every time.
    assert(previous_ && parms_.count() == previous_->parms_.count() &&
           "tree-mask object differs in parameter count from its previous object");
    const int n = parms_.count();
    if (stream_->packed && flagWords_ && n > 0 && n <= 64 && !nothingChanged_) {
        // The same bits, found from the word of flags and written a word at a time.
        TreeBits bits;
        // A tree over 64 flags has at most 64 leaves and 63 inner ranges, so 127 bits, and two
        // 64-bit words are enough.
        gatherTreeBits(changedWords_[0], 0, n - 1, bits);
        // Each 64-bit word is sent lower half first: w = 0 and 1 come from words[0], 2 and 3 from
        // words[1]. The last piece carries just the bits that are left.
        for (int w = 0; w * 32 < bits.count; ++w)
            stream_->writeBits(static_cast<uint32_t>(bits.words[w / 2] >> (32 * (w % 2))),
                               std::min(32, bits.count - 32 * w));
        return;
    }
    // Larger objects and the byte encoding take this way. With no parameters the range is empty
    // and a single false flag is written, which readTreeMask expects of an empty object.
    writeTreeMaskRange(0, n - 1);
}

// Puts the tree's bits into out in the order writeTreeMaskRange sends them: a bit for the range,
// then its lower half, then its upper half. With four flags and just flag 2 set, that is 1 for
// 0-3, 0 for 0-1, 1 for 2-3, 1 for 2 and 0 for 3, so five bits. The loop takes the upper half, the
// recursion the lower one.
void PackedDataObject::gatherTreeBits(uint64_t flags, int lo, int hi, TreeBits& out)
{
    for (;;) {
        // The full range of 64 is made separately, because 1 << 64 is undefined.
        const uint64_t range = (hi - lo == 63 ? ~uint64_t{0} : ((uint64_t{1} << (hi - lo + 1)) - 1)) << lo;
        const bool any = (flags & range) != 0;
        if (any)
            out.words[out.count >> 6] |= uint64_t{1} << (out.count & 63);
        ++out.count;
        if (!any || lo >= hi)
            return;
        const int mid = lo + (hi - lo) / 2;
        gatherTreeBits(flags, lo, mid, out);
        lo = mid + 1;
    }
}

// Halves by mid = lo + (hi - lo) / 2. gatherTreeBits and the reading side split the same way, and
// a change here must be made in all of them or the reader assigns bits to the wrong fields.
void PackedDataObject::writeTreeMaskRange(int lo, int hi)
{
    for (;;) {
        bool any = anyChanged(lo, hi);
        stream_->putBool(any);
        if (!any || lo >= hi)
            return;
        int mid = lo + (hi - lo) / 2;
        writeTreeMaskRange(lo, mid);
        lo = mid + 1;
    }
}

// The order is the format: flags are settled first, then the mask, then the changed values by
// rising position. The reader has to know the mask before its first field, and it takes the values
// in the same order.
void PackedDataObject::writeParms()
{
    computeChangeFlags();
    writeChangeMask();
    if (flagWords_) {
        for (size_t w = 0; w < changedWords_.size(); ++w)
            for (uint64_t bits = changedWords_[w]; bits; bits &= bits - 1)
                writeParm(static_cast<int>(w * 64) + std::countr_zero(bits));
        return;
    }
    for (int p = 0; p < parms_.count(); ++p)
        if (hasParmChanged(p))
            writeParm(p);
}

// Writes one value straight to the stream's encoding, past object mode, so the value is not
// recorded a second time. Nested objects are not handled here; the callers take care of them.
void PackedDataObject::putValue(PackedData& s, const PackedDataParm& parm) const
{
    const size_t i = static_cast<size_t>(parm.index);
    switch (parm.type) {
    case kParmInt: s.putInt(uints_[i], parm.bits, parm.isSigned); break;
    case kParmFloat: s.putFloat(floats_[i]); break;
    case kParmDouble: s.putDouble(doubles_[i]); break;
    case kParmBool: s.putBool(bools_[i]); break;
    case kParmString: s.putString(strings_[i]); break;
    case kParmStringArray: s.putStringSpan(strings_.data() + i, parm.count); break;
    case kParmIntArray: s.putIntSpan(uints_.data() + i, parm.count); break;
    case kParmBitArray: s.putBitArray(bitArrays_[i]); break;
    default: break;
    }
}

// Sends one changed parameter, going into nested objects, where each child writes its own mask and
// values. An absent object is just its flag.
void PackedDataObject::writeParm(int position)
{
    const PackedDataParm& parm = parms_[static_cast<size_t>(position)];
    PackedData& s = *stream_;
    size_t i = static_cast<size_t>(parm.index);
    switch (parm.type) {
    case kParmObject:
        s.putBool(parm.present);
        if (parm.present)
            objects_[i]->writeParms();
        break;
    case kParmObjectArray:
        // The count precedes the child's mask, because beginReadArray reads them in that order.
        s.putInt(static_cast<uint32_t>(parm.count), 32, true);
        objects_[i]->writeParms();
        break;
    default: putValue(s, parm); break;
    }
}

// ---------------------------------------------------------------- whole objects of a layout

bool PackedDataObject::hasLayout(const PackedLayout& layout) const
{
    // The serial of the layout an object was made from settles it at once. Objects that came field
    // by field are checked below.
    if (layout_ == layout.getSerial())
        return true;
    const int n = layout.count();
    if (parms_.count() != n || uints_.count() != layout.countOf(kParmInt) ||
        floats_.count() != layout.countOf(kParmFloat) || bools_.count() != layout.countOf(kParmBool))
        return false;
    for (int k = 0; k < n; ++k) {
        const PackedDataParm& a = parms_[static_cast<size_t>(k)];
        const PackedDataParm& b = layout.writerParm(k);
        // The index counts as well: writeLayoutObject and readLayoutObject go into the previous
        // object's arrays with the layout's indices and do not look at its parameters for that.
        if (a.type != b.type || a.bits != b.bits || a.isSigned != b.isSigned || a.index != b.index)
            return false;
    }
    return true;
}

// Fills this object and writes it in one go, for layouts of 1 to 64 fields whose flags fit one
// word. The object must be empty, since the values are pushed from index 0. On false, nothing has
// been written or stored, and the caller can go the general way. The bits must equal those of
// addFields followed by writeParms.
bool PackedDataObject::writeLayoutObject(const PackedLayout& layout, const uint32_t* values, PackedDataObject* previous,
                                         bool useTreeMask, PackedData& out)
{
    const int n = layout.count();
    if (!out.packed || n == 0 || n > 64 || (previous && !previous->hasLayout(layout)))
        return false;
    // Each flag as the single writes find it: against the previous object's
    // value, or against zero without one; a tracked field also until the
    // message that carried its change is acknowledged.
    const PackedDataObject* p = previous;
    parms_.assign(layout.writerParms().begin(), layout.writerParms().end());
    PackedDataParm* parms = parms_.data();
    const PackedDataParm* before = p ? p->parms_.data() : nullptr;
    const uint8_t* types = layout.types();
    const int32_t* indices = layout.indices();
    const uint64_t tracked = layout.trackedMask();
    const int sequence = sequence_, acknowledged = acknowledged_;
    uint64_t flags = 0;
    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(indices[k]);
        bool changed;
        switch (types[k]) {
        case kParmInt:
            // The push has to land at index i, where the previous object's value is read and where
            // the write-out below looks. So the layout must number each kind from zero in field
            // order.
            uints_.push_back(values[k]);
            changed = values[k] != (p ? p->uints_[i] : 0u);
            break;
        case kParmFloat: {
            const float v = std::bit_cast<float>(values[k]);
            floats_.push_back(v);
            // Not equal: also every NaN.
            changed = !(v == (p ? p->floats_[i] : 0.0f));
            break;
        }
        default: {
            const bool v = values[k] != 0;
            bools_.push_back(v);
            changed = v != (p ? static_cast<bool>(p->bools_[i]) : false);
            break;
        }
        }
        // Example: the previous object says 12, the acknowledged number is 10 and the value is
        // unchanged. changedAt stays 12 and the field is sent again, because 12 > 10. A changed
        // value takes this message's sequence instead.
        if ((tracked >> k) & 1u) {
            // Without a previous object nothing unchanged is sent again.
            const int32_t changedBefore = before ? before[k].changedAt : -1;
            parms[k].changedAt = changed ? sequence : changedBefore;
            changed = changed || (before && changedBefore > acknowledged);
        }
        flags |= static_cast<uint64_t>(changed) << k;
    }
    if (p && useTreeMask) {
        // The tree's bits in words: a range with a change goes on into its halves.
        const std::vector<PackedLayout::TreeNode>& tree = layout.treeNodes();
        uint64_t word = 0;
        int used = 0;
        // The nodes lie in the order in which their bits are sent. A range with a change goes on
        // to the next node; one without is skipped together with all it contains, which
        // tree[t].size counts.
        for (size_t t = 0; t < tree.size();) {
            const uint64_t any = (flags & tree[t].mask) != 0;
            word |= any << used;
            if (++used == 32) {
                out.writeBits(static_cast<uint32_t>(word), 32);
                word = 0;
                used = 0;
            }
            t += any ? 1 : tree[t].size;
        }
        if (used > 0)
            out.writeBits(static_cast<uint32_t>(word), used);
    } else {
        // The plain mask as writeChangeMask sends it: a flag for any change, the count, then the
        // flags in pieces of 32.
        out.putBool(flags != 0);
        if (flags) {
            out.writeCount(n);
            for (int at = 0; at < n; at += 32)
                out.writeBits(static_cast<uint32_t>(flags >> at), std::min(32, n - at));
        }
    }
    // Changed values by rising position, right behind the mask. The packed forms can be called
    // directly because the byte encoding was turned away at the start.
    for (uint64_t bits = flags; bits; bits &= bits - 1) {
        const PackedDataParm& parm = parms_[static_cast<size_t>(std::countr_zero(bits))];
        const size_t i = static_cast<size_t>(parm.index);
        switch (parm.type) {
        case kParmInt: out.putPackedInt(uints_[i], parm.bits, parm.isSigned); break;
        case kParmFloat: out.putPackedFloat(floats_[i]); break;
        default: out.putBool(bools_[i]); break;
        }
    }
    // Leaves the object as if its flags had been computed the general way, so it can serve as the
    // previous object of the next message.
    stream_ = &out;
    previous_ = previous;
    flagsComputed_ = true;
    flagWords_ = true;
    changedWords_.assign(1, flags);
    // Makes hasLayout a single comparison next time and lets clear take its short way.
    layout_ = layout.getSerial();
    return true;
}

// The mirror of writeLayoutObject, for an empty object. Each false is answered before the cursor
// moves or a value is stored, so the general reader can start over at the same bit and report the
// damage.
bool PackedDataObject::readLayoutObject(const PackedLayout& layout, uint32_t* values, PackedDataObject* previous,
                                        bool useTreeMask, PackedData& in)
{
    const int n = layout.count();
    if (!in.packed || in.bad_ || n == 0 || n > 64 || (previous && !previous->hasLayout(layout)))
        return false;
    // The mask, read in place; where it is short or unusual nothing is taken
    // and the general reader reads it (and reports what is wrong).
    uint64_t flags = 0;
    if (previous && useTreeMask) {
        // The tree's bits straight from the buffer, a word at a time; a range
        // read as 0 skips its halves.
        const std::vector<PackedLayout::TreeNode>& tree = layout.treeNodes();
        const unsigned char* data = reinterpret_cast<const unsigned char*>(in.bytes_.data());
        int64_t at = static_cast<int64_t>(in.bytePos_) * 8 + in.bitPos_;
        const int64_t end = static_cast<int64_t>(in.bytes_.count()) * 8;
        uint64_t window = 0;
        int held = 0;
        for (size_t t = 0; t < tree.size();) {
            if (held == 0) {
                if (at >= end)
                    return false;
                // What is left of the byte at the cursor and up to seven after it.
                const int64_t byte = at >> 3;
                // Near the end fewer than eight bytes are left, and no more than those are copied.
                // The rest of the window is zero and is not counted in held.
                const int64_t bytes = std::min<int64_t>(8, (end >> 3) - byte);
                window = 0;
                std::memcpy(&window, data + byte, static_cast<size_t>(bytes));
                window >>= at & 7;
                // With the cursor at bit 3 and eight bytes loaded, 64 - 3 = 61 bits are ready.
                // Later loads start at a byte's first bit.
                held = static_cast<int>(bytes * 8 - (at & 7));
            }
            const uint64_t bit = window & 1u;
            window >>= 1;
            --held;
            ++at;
            // Just a leaf's bit becomes a field's flag. For an inner range isLeaf masks it out,
            // and the bit merely decides whether its halves follow.
            flags |= (bit & tree[t].isLeaf) << tree[t].leaf;
            t += bit ? 1 : tree[t].size;
        }
        in.bytePos_ = static_cast<int>(at >> 3);
        in.bitPos_ = static_cast<int>(at & 7);
    } else {
        const int64_t unread = in.getUnreadBits();
        if (unread < 1)
            return false;
        const unsigned char* data = reinterpret_cast<const unsigned char*>(in.bytes_.data());
        const int64_t at = static_cast<int64_t>(in.bytePos_) * 8 + in.bitPos_;
        auto bit = [&](int64_t k) { return (data[k >> 3] >> (k & 7)) & 1u; };
        int count = 0;
        // In front of the flags stand ten bits: the flag for any change, the one for a short
        // count, and eight bits of count. Longer counts are left to the general reader.
        if (bit(at)) {
            // A short count only, and no more flags than the layout can hold.
            if (unread < 10 || !bit(at + 1))
                return false;
            for (int b = 0; b < 8; ++b)
                count |= static_cast<int>(bit(at + 2 + b)) << b;
            if (count > 64 || unread - 10 < count)
                return false;
            for (int b = 0; b < count; ++b)
                flags |= static_cast<uint64_t>(bit(at + 10 + b)) << b;
            // Flags past the layout's last field are dropped, since no parameter stands behind
            // them: with five fields the mask is 0x1F. At 64 fields there is nothing to cut, and
            // the shift would be undefined.
            if (n < 64)
                flags &= (uint64_t{1} << n) - 1;
        }
        // Example: a count of 12 moves the cursor by 10 + 12 = 22 bits. Without any change a
        // single bit was used.
        const int64_t end = at + (bit(at) ? 10 + count : 1);
        in.bytePos_ = static_cast<int>(end >> 3);
        in.bitPos_ = static_cast<int>(end & 7);
    }
    parms_.assign(layout.readerParms().begin(), layout.readerParms().end());
    // Every value as the previous object has it (or zero), then the changed ones from the stream.
    const PackedDataObject* p = previous;
    // The arrays can be taken over whole because hasLayout has shown that both objects keep each
    // field at the same index.
    if (p) {
        uints_.insert(uints_.end(), p->uints_.begin(), p->uints_.end());
        floats_.insert(floats_.end(), p->floats_.begin(), p->floats_.end());
        if (!p->bools_.empty())
            bools_.insert(bools_.end(), p->bools_.begin(), p->bools_.end());
    } else {
        uints_.resize(static_cast<size_t>(layout.countOf(kParmInt)), 0u);
        floats_.resize(static_cast<size_t>(layout.countOf(kParmFloat)), 0.0f);
        bools_.resize(static_cast<size_t>(layout.countOf(kParmBool)), false);
    }
    // Has to follow the writer's order, rising by position. If the data ends here, the stream goes
    // bad and the remaining changed values read as zero, but the object is still completed.
    for (uint64_t bits = flags; bits; bits &= bits - 1) {
        const PackedDataParm& parm = parms_[static_cast<size_t>(std::countr_zero(bits))];
        const size_t i = static_cast<size_t>(parm.index);
        switch (parm.type) {
        case kParmInt: uints_[i] = in.getPackedInt(parm.bits, parm.isSigned); break;
        case kParmFloat: floats_[i] = in.getPackedFloat(); break;
        default: bools_[i] = in.getBool(); break;
        }
    }
    const uint8_t* types = layout.types();
    const int32_t* indices = layout.indices();
    const uint32_t* ints = uints_.data();
    const float* floats = floats_.data();
    // Hands out all fields in layout order, changed or not, one word each: ints as they are,
    // floats as their bit pattern, bools as 0 or 1.
    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(indices[k]);
        switch (types[k]) {
        case kParmInt: values[k] = ints[i]; break;
        case kParmFloat: values[k] = std::bit_cast<uint32_t>(floats[i]); break;
        default: values[k] = bools_[i] ? 1u : 0u; break;
        }
    }
    stream_ = &in;
    previous_ = previous;
    flagsComputed_ = true;
    layout_ = layout.getSerial();
    return true;
}

// ---------------------------------------------------------------- reader

void PackedDataObject::readChangeMask()
{
    following_ = false; // the reader's flags come from the stream
    flagWords_ = false;
    changeFlags_.clear();
    nothingChanged_ = false;
    // Keeps computeChangeFlags from comparing an object that was read: its flags are the sender's.
    flagsComputed_ = true;
    if (usesTreeMask()) {
        readTreeMask();
        return;
    }
    // The plain form brings its own count, so it also serves an object with no previous one. A
    // single false flag means that all fields are as before.
    if (stream_->getBool())
        stream_->getBitArray(changeFlags_, true);
    else
        nothingChanged_ = true;
}

void PackedDataObject::readTreeMask()
{
    // The tree itself carries no length; the previous object's number of parameters gives it.
    int n = previous_ ? previous_->parms_.count() : 0;
    changeFlags_.assign(static_cast<size_t>(n), false);
    if (n == 0) {
        // The writer sends one false flag for an object without parameters. A true one would
        // announce a change in a field that does not exist.
        if (stream_->getBool())
            stream_->markBad("change mask for an empty object");
        return;
    }
    if (n <= 64 && readTreeMaskFast(n))
        return;
    readTreeMaskRange(0, n - 1);
}

// The bits of the stream's buffer read in place, for a tree of at most 64
// flags. When the buffer ends inside the tree nothing is taken: the general
// reader then reads it and reports the damage.
bool PackedDataObject::readTreeMaskFast(int n)
{
    PackedData& s = *stream_;
    if (!s.packed || s.bad_)
        return false;
    // The position is counted in bits from the start of the buffer, so the walk needs no separate
    // byte and bit cursor. It is split again once the tree was read whole.
    TreeSource source{reinterpret_cast<const unsigned char*>(s.bytes_.data()),
                      static_cast<int64_t>(s.bytePos_) * 8 + s.bitPos_, static_cast<int64_t>(s.bytes_.count()) * 8};
    uint64_t flags = 0;
    scatterTreeBits(source, 0, n - 1, flags);
    if (!source.whole)
        return false;
    s.bytePos_ = static_cast<int>(source.at >> 3);
    s.bitPos_ = static_cast<int>(source.at & 7);
    for (uint64_t bits = flags; bits; bits &= bits - 1)
        changeFlags_[static_cast<size_t>(std::countr_zero(bits))] = true;
    return true;
}

// Undoes gatherTreeBits. The bits 1, 0, 1, 1, 0 over four flags give: some change, none in 0-1,
// some in 2-3, flag 2 set, flag 3 clear.
void PackedDataObject::scatterTreeBits(TreeSource& source, int lo, int hi, uint64_t& flags)
{
    while (source.next()) {
        if (lo >= hi) {
            flags |= uint64_t{1} << lo;
            return;
        }
        const int mid = lo + (hi - lo) / 2;
        scatterTreeBits(source, lo, mid, flags);
        lo = mid + 1;
    }
}

// The same walk bit by bit through the stream, for trees of more than 64 flags, the byte encoding
// and data that ends early. After a failed read getBool gives false, so the walk comes to its end
// by itself.
void PackedDataObject::readTreeMaskRange(int lo, int hi)
{
    while (stream_->getBool()) {
        if (lo >= hi) {
            changeFlags_[static_cast<size_t>(lo)] = true;
            return;
        }
        int mid = lo + (hi - lo) / 2;
        readTreeMaskRange(lo, mid);
        lo = mid + 1;
    }
}

// Bounds an element count from the stream before the caller loops over it. Each element is taken
// to need at least one parameter, so the count may not pass the parameters still open.
bool PackedDataObject::admitParms(int count)
{
    // With 20 flags in the mask and 12 parameters in the previous object, up to 20 elements are
    // accepted in a fresh child. Parameters already read are taken off.
    int backed = std::max(changeFlags_.count(), previous_ ? previous_->parms_.count() : 0) - parms_.count();
    if (count <= backed)
        return true;
    // Without a mask or a previous object every value reads as zero and
    // costs nothing on the wire, so only a budget bounds the count.
    if (changeFlags_.empty() && !previous_)
        return stream_->takeUnbacked(count);
    stream_->markBad("count larger than the remaining data");
    return false;
}

// The common path of the single-value reads. The value comes from the stream if flagged, else from
// the previous object, else it is zero. It is recorded in each case, because that advances the
// position and makes this object usable as the next one's previous object.
template <class Values, class Read>
[[gnu::always_inline]] inline auto PackedDataObject::readScalar(Values PackedDataObject::*values, int type, int bits,
                                                                bool isSigned, Read read)
{
    PackedDataObject* o = open_ ? innermost() : this;
    int p = o->parms_.count();
    typename Values::value_type v{};
    if (o->hasParmChanged(p))
        v = read(*o->stream_);
    else if (const PackedDataParm* prev = o->previousParm(p, type))
        v = (o->previous_->*values)[static_cast<size_t>(prev->index)];
    // Recorded as untracked: deciding what to send again is the writer's part.
    o->record(type, (o->*values).count(), bits, isSigned, false);
    (o->*values).push_back(v);
    return v;
}

uint32_t PackedDataObject::readInt(int bits, bool isSigned)
{
    return readScalar(&PackedDataObject::uints_, kParmInt, bits, isSigned,
                      [&](PackedData& s) { return s.getInt(bits, isSigned); });
}

float PackedDataObject::readFloat()
{
    return readScalar(&PackedDataObject::floats_, kParmFloat, 32, true, [](PackedData& s) { return s.getFloat(); });
}

double PackedDataObject::readDouble()
{
    return readScalar(&PackedDataObject::doubles_, kParmDouble, 64, true, [](PackedData& s) { return s.getDouble(); });
}

bool PackedDataObject::readBool()
{
    return readScalar(&PackedDataObject::bools_, kParmBool, 1, false, [](PackedData& s) { return s.getBool(); });
}

String PackedDataObject::readString()
{
    return readScalar(&PackedDataObject::strings_, kParmString, 0, false, [](PackedData& s) { return s.getString(); });
}

// Reads a layout's fields in one call with the results of the single reads. The loop must keep the
// layout's order, since just the changed values are in the stream and nothing there names them.
void PackedDataObject::readFields(const PackedLayout& layout, uint32_t* values)
{
    PackedDataObject* o = open_ ? innermost() : this;
    const int n = layout.count();
    const FieldRoom room = o->makeRoomFor(layout);
    const int start = room.start, uintBase = room.uints, floatBase = room.floats, boolBase = room.bools;
    PackedData& s = *o->stream_;
    const PackedDataObject* p = o->previous_;
    for (int k = 0; k < n; ++k) {
        const int position = start + k;
        PackedDataParm& parm = o->parms_[static_cast<size_t>(position)];
        parm = layout.readerParm(k);
        // The previous parameter is looked up just for fields the stream does not carry. A field
        // missing there or of another type becomes zero.
        const bool fromStream = o->hasParmChanged(position);
        const PackedDataParm* prev = fromStream ? nullptr : o->previousParm(position, parm.type);
        switch (parm.type) {
        case kParmInt: {
            const uint32_t v = fromStream ? s.getInt(parm.bits, parm.isSigned)
                               : prev     ? p->uints_[static_cast<size_t>(prev->index)]
                                          : 0u;
            parm.index += uintBase;
            o->uints_[static_cast<size_t>(parm.index)] = v;
            values[k] = v;
            break;
        }
        case kParmFloat: {
            const float v = fromStream ? s.getFloat() : prev ? p->floats_[static_cast<size_t>(prev->index)] : 0.0f;
            parm.index += floatBase;
            o->floats_[static_cast<size_t>(parm.index)] = v;
            values[k] = std::bit_cast<uint32_t>(v);
            break;
        }
        default: {
            const bool v = fromStream ? s.getBool()
                           : prev     ? static_cast<bool>(p->bools_[static_cast<size_t>(prev->index)])
                                      : false;
            parm.index += boolBase;
            o->bools_[static_cast<size_t>(parm.index)] = v;
            values[k] = v ? 1u : 0u;
            break;
        }
        }
    }
}

void PackedDataObject::readIntArray(Array<int32_t>& values)
{
    PackedDataObject* o = innermost();
    int p = o->parms_.count();
    // Emptied first, so a field that neither the stream nor the previous object has reads as an
    // empty array.
    values.clear();
    if (o->hasParmChanged(p)) {
        o->stream_->getIntArray(values);
    } else if (const PackedDataParm* prev = o->previousParm(p, kParmIntArray)) {
        // The previous elements lie in a row from prev->index on, among the single ints, so the
        // parameter's count marks the end.
        auto first = o->previous_->uints_.begin() + prev->index;
        for (auto it = first; it != first + prev->count; ++it)
            values.push_back(static_cast<int32_t>(*it));
    }
    o->record(kParmIntArray, o->uints_.count(), 32, true, false).count = values.count();
    for (int32_t v : values)
        o->uints_.push_back(static_cast<uint32_t>(v));
}

void PackedDataObject::readStringArray(Array<String>& values)
{
    PackedDataObject* o = innermost();
    int p = o->parms_.count();
    values.clear();
    if (o->hasParmChanged(p)) {
        o->stream_->getStringArray(values);
    } else if (const PackedDataParm* prev = o->previousParm(p, kParmStringArray)) {
        // Copied from the previous object's stretch of strings; the result is then stored in this
        // object's own array, so nothing points back.
        auto first = o->previous_->strings_.begin() + prev->index;
        values.assign(first, first + prev->count);
    }
    o->record(kParmStringArray, o->strings_.count(), 0, false, false).count = values.count();
    o->strings_.insert(o->strings_.end(), values.begin(), values.end());
}

void PackedDataObject::readBoolArray(BitArray& values, bool resize)
{
    PackedDataObject* o = innermost();
    int p = o->parms_.count();
    if (o->hasParmChanged(p))
        o->stream_->getBitArray(values, resize);
    else if (const PackedDataParm* prev = o->previousParm(p, kParmBitArray))
        applyBits(o->previous_->bitArrays_[static_cast<size_t>(prev->index)], values, resize);
    // Recorded as the caller now has it, after the resize rule. The next delta therefore starts
    // from those values and not from the stored count.
    o->record(kParmBitArray, o->bitArrays_.count(), 1, false, false);
    o->bitArrays_.push_back(values);
}

// The mirror of beginObject and of the nested case in writeParm. The child is opened even for an
// absent object, so positions stay in step, but its mask is in the stream only if the object is
// flagged as changed and present.
bool PackedDataObject::beginReadObject(PackedDataObject* fallbackPrevious)
{
    PackedDataObject* o = innermost();
    int p = o->parms_.count();
    bool changed = o->hasParmChanged(p);
    bool present = false;
    if (changed)
        present = o->stream_->getBool();
    else if (const PackedDataParm* prev = o->previousParm(p, kParmObject))
        present = prev->present;
    PackedDataObject* child = o->openChild(kParmObject, fallbackPrevious);
    // openChild started the following for a writer's sake. A reader takes its flags from the
    // stream, so it is turned off.
    child->following_ = false;
    PackedDataParm& parm = o->parms_.back();
    parm.present = present;
    parm.tracked = false;
    if (present) {
        // If the parent's flag says unchanged, no mask was sent. nothingChanged_ then makes each
        // field of the child come from its previous object.
        if (changed)
            child->readChangeMask();
        else
            child->nothingChanged_ = true;
    }
    return present;
}

// Answers how many elements the caller is to read. A refused count becomes 0, so the caller's loop
// does not run on damaged data.
int PackedDataObject::beginReadArray()
{
    PackedDataObject* o = innermost();
    int p = o->parms_.count();
    bool changed = o->hasParmChanged(p);
    int count = 0;
    if (changed)
        count = static_cast<int32_t>(o->stream_->getInt(32, true));
    else if (const PackedDataParm* prev = o->previousParm(p, kParmObjectArray))
        count = prev->count;
    PackedDataObject* child = o->openChild(kParmObjectArray, nullptr);
    child->following_ = false;
    if (changed) {
        // Read before the count is judged, as the mask directly follows the count in the stream.
        // Its length is also what admitParms measures the count by.
        child->readChangeMask();
        if (count < 0) {
            o->stream_->markBad("negative count");
            count = 0;
        } else if (!child->admitParms(count)) {
            count = 0;
        }
    } else if (child->previous_) {
        child->nothingChanged_ = true;
    }
    PackedDataParm& parm = o->parms_.back();
    parm.count = count;
    parm.tracked = false;
    return count;
}

// ---------------------------------------------------------------- inspection

template <class Values>
auto PackedDataObject::scalarAt(Values PackedDataObject::*values, int type, int position) const
{
    using T = typename Values::value_type;
    // A position out of range or of another kind gives the zero value, so callers need not check
    // first. The result alone does not tell a zero from a missing field.
    if (!parms_.validIndex(position) || parms_[static_cast<size_t>(position)].type != type)
        return T{};
    return T((this->*values)[static_cast<size_t>(parms_[static_cast<size_t>(position)].index)]);
}

uint32_t PackedDataObject::getUIntValue(int position) const
{
    return scalarAt(&PackedDataObject::uints_, kParmInt, position);
}

float PackedDataObject::getFloatValue(int position) const
{
    return scalarAt(&PackedDataObject::floats_, kParmFloat, position);
}

double PackedDataObject::getDoubleValue(int position) const
{
    return scalarAt(&PackedDataObject::doubles_, kParmDouble, position);
}

bool PackedDataObject::getBoolValue(int position) const
{
    return scalarAt(&PackedDataObject::bools_, kParmBool, position);
}

String PackedDataObject::getStringValue(int position) const
{
    return scalarAt(&PackedDataObject::strings_, kParmString, position);
}

BitArray PackedDataObject::getBitArrayValue(int position) const
{
    return scalarAt(&PackedDataObject::bitArrays_, kParmBitArray, position);
}

void PackedDataObject::getStringArrayValue(int position, Array<String>& values) const
{
    // Emptied before the test, so a wrong position or kind leaves an empty array and not the
    // caller's old contents.
    values.clear();
    if (!parms_.validIndex(position) || parms_[static_cast<size_t>(position)].type != kParmStringArray)
        return;
    const PackedDataParm& p = parms_[static_cast<size_t>(position)];
    values.assign(strings_.begin() + p.index, strings_.begin() + p.index + p.count);
}

void PackedDataObject::getIntArrayValue(int position, Array<int32_t>& values) const
{
    values.clear();
    if (!parms_.validIndex(position) || parms_[static_cast<size_t>(position)].type != kParmIntArray)
        return;
    const PackedDataParm& p = parms_[static_cast<size_t>(position)];
    for (int k = 0; k < p.count; ++k)
        values.push_back(static_cast<int32_t>(uints_[static_cast<size_t>(p.index + k)]));
}

// The child stays owned by this object. For an object recorded as absent it is the empty child and
// not null; null means that no nested object is at this position.
PackedDataObject* PackedDataObject::getNestedObject(int position) const
{
    if (!parms_.validIndex(position))
        return nullptr;
    const PackedDataParm& p = parms_[static_cast<size_t>(position)];
    if (p.type != kParmObject && p.type != kParmObjectArray)
        return nullptr;
    return objects_[static_cast<size_t>(p.index)];
}

// Compares the contents by position: types, values, present flags and counts. Widths, signs,
// tracking and changedAt are left out, so two objects can be equal and still send different masks.
bool PackedDataObject::equals(const PackedDataObject& other) const
{
    if (parms_.count() != other.parms_.count())
        return false;
    for (int p = 0; p < parms_.count(); ++p) {
        const PackedDataParm& a = parms_[static_cast<size_t>(p)];
        const PackedDataParm& b = other.parms_[static_cast<size_t>(p)];
        if (a.type != b.type)
            return false;
        bool same = true;
        switch (a.type) {
        case kParmInt: same = getUIntValue(p) == other.getUIntValue(p); break;
        case kParmFloat: same = sameFloat(getFloatValue(p), other.getFloatValue(p)); break;
        case kParmDouble: same = sameFloat(getDoubleValue(p), other.getDoubleValue(p)); break;
        case kParmBool: same = getBoolValue(p) == other.getBoolValue(p); break;
        case kParmString: same = getStringValue(p) == other.getStringValue(p); break;
        case kParmStringArray: {
            Array<String> x, y;
            getStringArrayValue(p, x);
            other.getStringArrayValue(p, y);
            same = x == y;
            break;
        }
        case kParmIntArray: {
            Array<int32_t> x, y;
            getIntArrayValue(p, x);
            other.getIntArrayValue(p, y);
            same = x == y;
            break;
        }
        case kParmBitArray: same = getBitArrayValue(p) == other.getBitArrayValue(p); break;
        case kParmObject:
            // When both are absent the children are not looked at.
            same = a.present == b.present && (!a.present || getNestedObject(p)->equals(*other.getNestedObject(p)));
            break;
        case kParmObjectArray:
            same = a.count == b.count && getNestedObject(p)->equals(*other.getNestedObject(p));
            break;
        default: break;
        }
        if (!same)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- deltas of finished objects

namespace {

// The flag words of the levels being compared, a stack of them: a level takes
// its words on entry and gives them back on leaving, so nothing is allocated
// once the stack has grown to the deepest object.
struct DeltaFlagStack {
    std::vector<uint64_t> words;
    size_t top = 0;
};
thread_local DeltaFlagStack tDeltaFlags;

// One level's claim on the stack, given back by the destructor. Claims must end in the reverse
// order of their making, which local variables do by themselves.
class DeltaFlagWords {
public:
    explicit DeltaFlagWords(int parms) : at_(tDeltaFlags.top), count_(static_cast<size_t>(parms + 63) / 64)
    {
        tDeltaFlags.top += count_;
        // Grows past the need to make further growth rare: a top of 5 gives 18 words. The words
        // may move, which is why an offset is kept and no pointer.
        if (tDeltaFlags.words.size() < tDeltaFlags.top)
            tDeltaFlags.words.resize(tDeltaFlags.top * 2 + 8);
        // The stretch still holds the bits of earlier levels that used it, and deltaFlags just
        // sets bits, so it has to start at zero.
        std::fill(tDeltaFlags.words.begin() + static_cast<std::ptrdiff_t>(at_),
                  tDeltaFlags.words.begin() + static_cast<std::ptrdiff_t>(at_ + count_), 0);
    }
    ~DeltaFlagWords() { tDeltaFlags.top = at_; }
    // A copy would give the same stretch back twice.
    DeltaFlagWords(const DeltaFlagWords&) = delete;
    DeltaFlagWords& operator=(const DeltaFlagWords&) = delete;

    size_t at() const { return at_; }
    // Read again after any nested level: it may have moved the words.
    static bool test(size_t at, int p)
    {
        return (tDeltaFlags.words[at + (static_cast<size_t>(p) >> 6)] >> (p & 63)) & 1u;
    }
    bool any(int lo, int hi) const
    {
        for (int p = lo; p <= hi; ++p)
            if (test(at_, p))
                return true;
        return false;
    }

private:
    size_t at_;
    size_t count_;
};

} // namespace

// Picks a child's base by the rule openChild uses: the earlier child if it was present, else the
// recorded fallback for a single object, and nothing for an array. The child itself is not
// changed, so one recording can be compared with different bases.
const PackedDataObject* PackedDataObject::deltaChildPrevious(int position, const PackedDataParm& parm,
                                                             const PackedDataObject* prev) const
{
    const PackedDataParm* p =
        prev && position < prev->parms_.count() ? &prev->parms_[static_cast<size_t>(position)] : nullptr;
    if (p && p->type != parm.type)
        p = nullptr;
    const PackedDataObject* child = objects_[static_cast<size_t>(parm.index)];
    if (parm.type == kParmObject)
        return p && p->present ? prev->objects_[static_cast<size_t>(p->index)] : child->fallback_;
    return p ? prev->objects_[static_cast<size_t>(p->index)] : nullptr;
}

// The rules of differs, but without storing anything in the object or its children. The two must
// agree, or a recorded object would send other fields than one written directly.
bool PackedDataObject::deltaDiffers(int position, const PackedDataParm& parm, const PackedDataObject* prev,
                                    const PackedDataParm* prevParm, const DeltaContext& c) const
{
    const PackedDataObject* po = prevParm ? prev : nullptr;
    const size_t i = static_cast<size_t>(parm.index);
    const size_t j = prevParm ? static_cast<size_t>(prevParm->index) : 0;
    switch (parm.type) {
    case kParmInt: return uints_[i] != (po ? po->uints_[j] : 0u);
    case kParmFloat: {
        const float v = floats_[i];
        return std::isnan(v) || v != (po ? po->floats_[j] : 0.0f);
    }
    case kParmDouble: {
        const double v = doubles_[i];
        return std::isnan(v) || v != (po ? po->doubles_[j] : 0.0);
    }
    case kParmBool: return static_cast<bool>(bools_[i]) != (po ? static_cast<bool>(po->bools_[j]) : false);
    case kParmString: return po ? strings_[i] != po->strings_[j] : !strings_[i].empty();
    case kParmStringArray:
    case kParmIntArray: {
        if (!po)
            return parm.count > 0;
        if (parm.count != prevParm->count)
            return true;
        for (int k = 0; k < parm.count; ++k) {
            const bool same = parm.type == kParmIntArray
                                  ? uints_[i + static_cast<size_t>(k)] == po->uints_[j + static_cast<size_t>(k)]
                                  : strings_[i + static_cast<size_t>(k)] == po->strings_[j + static_cast<size_t>(k)];
            if (!same)
                return true;
        }
        return false;
    }
    case kParmBitArray: return po ? bitArrays_[i] != po->bitArrays_[j] : !bitArrays_[i].empty();
    case kParmObject:
    case kParmObjectArray: {
        if (!po)
            return parm.type == kParmObject ? parm.present : parm.count > 0;
        // A change of the present flag or of the element count settles it without looking into the
        // child.
        if (parm.type == kParmObject ? parm.present != prevParm->present : parm.count != prevParm->count)
            return true;
        if (parm.type == kParmObject && !parm.present)
            return false;
        const PackedDataObject* child = objects_[i];
        // The child's flags are needed just for the answer and are thrown away here.
        // writeDeltaLevel finds them again when it writes the child.
        DeltaFlagWords words(child->parms_.count());
        return child->deltaFlags(deltaChildPrevious(position, parm, prev), c, words.at()) > 0;
    }
    default: return false;
    }
}

// Sets one bit per changed parameter in the words from at on and answers how many there are. The
// caller must have claimed and zeroed those words for this object's number of parameters. No
// changedAt is stored; the tracked ones are read from the base.
int PackedDataObject::deltaFlags(const PackedDataObject* prev, const DeltaContext& c, size_t at) const
{
    const int n = parms_.count();
    const int prevCount = prev ? prev->parms_.count() : 0;
    int changed = 0;
    for (int p = 0; p < n; ++p) {
        const PackedDataParm& parm = parms_[static_cast<size_t>(p)];
        const PackedDataParm* prevParm = nullptr;
        if (p < prevCount && prev->parms_[static_cast<size_t>(p)].type == parm.type)
            prevParm = &prev->parms_[static_cast<size_t>(p)];
        bool flag = (prev && !prevParm) ? true : deltaDiffers(p, parm, prev, prevParm, c);
        // A tracked change goes out again until the message that first carried it is acknowledged.
        if (!flag && parm.tracked && prevParm)
            flag = prevParm->changedAt > c.acknowledged;
        if (flag) {
            // Indexed afresh in each round: the comparison before it may have gone into nested
            // objects and moved the words.
            tDeltaFlags.words[at + (static_cast<size_t>(p) >> 6)] |= uint64_t{1} << (p & 63);
            ++changed;
        }
    }
    return changed;
}

// Writes mask and changed values of one level and calls itself for nested ones, giving the bits
// that writeParms would. It answers whether anything differed. Without a head, the mask is written
// even if nothing did.
bool PackedDataObject::writeDeltaLevel(const PackedDataObject* prev, bool tree, const DeltaContext& c, PackedData& out,
                                       PackedData* head) const
{
    const int n = parms_.count();
    DeltaFlagWords words(n);
    const size_t at = words.at();
    const int changed = deltaFlags(prev, c, at);
    // With a head, an unchanged object leaves out untouched. Otherwise the head goes in front,
    // which is possible because the flags are known before the first bit is written.
    if (head) {
        if (changed == 0)
            return false;
        out.append(*head);
    }
    // The reader sizes this tree by its previous object, so this object and prev must have the
    // same number of parameters.
    if (tree) {
        // As writeTreeMaskRange: a bit per range, halved while it holds a change.
        auto range = [&](auto&& self, int lo, int hi) -> void {
            for (;;) {
                const bool any = words.any(lo, hi);
                out.putBool(any);
                if (!any || lo >= hi)
                    return;
                const int mid = lo + (hi - lo) / 2;
                self(self, lo, mid);
                lo = mid + 1;
            }
        };
        range(range, 0, n - 1);
    } else {
        out.putBool(changed > 0);
        if (changed > 0) {
            out.writeCount(n);
            // In the packed encoding the flags go out 32 at a time; the byte encoding stores each
            // as a bool of its own.
            if (out.packed) {
                for (int p = 0; p < n; p += 32) {
                    const uint64_t word = tDeltaFlags.words[at + (static_cast<size_t>(p) >> 6)];
                    out.writeBits(static_cast<uint32_t>(word >> (p & 63)), std::min(32, n - p));
                }
            } else {
                for (int p = 0; p < n; ++p)
                    out.putBool(DeltaFlagWords::test(at, p));
            }
        }
    }
    if (changed == 0)
        return false;
    // The bits are looked up by offset in each round, since writing a nested object may have moved
    // the stack.
    for (int p = 0; p < n; ++p) {
        if (!DeltaFlagWords::test(at, p))
            continue;
        const PackedDataParm& parm = parms_[static_cast<size_t>(p)];
        const size_t i = static_cast<size_t>(parm.index);
        switch (parm.type) {
        case kParmObject:
        case kParmObjectArray: {
            if (parm.type == kParmObject) {
                out.putBool(parm.present);
                if (!parm.present)
                    break;
            } else {
                out.putInt(static_cast<uint32_t>(parm.count), 32, true);
            }
            const PackedDataObject* child = objects_[i];
            const PackedDataObject* childPrev = deltaChildPrevious(p, parm, prev);
            // A nested object picks its mask form by its own settings, as usesTreeMask does. The
            // caller's tree choice applies to the outermost level alone.
            child->writeDeltaLevel(childPrev, childPrev && child->fixedLayout_ && child->useTreeMask_, c, out);
            break;
        }
        default: putValue(out, parm); break;
        }
    }
    return true;
}

// The mask form has no say in whether something changed, so that argument stays unnamed and
// unused.
bool PackedDataObject::hasDeltaAgainst(const PackedDataObject* base, bool, int sequence, int acknowledged) const
{
    DeltaFlagWords words(parms_.count());
    return deltaFlags(base, DeltaContext{sequence, acknowledged}, words.at()) > 0;
}

// Sends a mask even if nothing changed, so the reader finds an object in any case. Use
// writeChangedDeltaAgainst where an unchanged object should leave no trace.
void PackedDataObject::writeDeltaAgainst(const PackedDataObject* base, bool useTreeMask, int sequence, int acknowledged,
                                         PackedData& out) const
{
    writeDeltaLevel(base, base && fixedLayout_ && useTreeMask, DeltaContext{sequence, acknowledged}, out);
}

// Head and delta are written together or not at all, and the answer tells which. This saves a
// separate hasDeltaAgainst call, which would compare the fields twice.
bool PackedDataObject::writeChangedDeltaAgainst(const PackedDataObject* base, bool useTreeMask, int sequence,
                                                int acknowledged, PackedData& head, PackedData& out) const
{
    return writeDeltaLevel(base, base && fixedLayout_ && useTreeMask, DeltaContext{sequence, acknowledged}, out, &head);
}
