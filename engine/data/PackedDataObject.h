// The delta-compressed form of a PackedData stream's fields. In object mode
// every field call becomes a typed parameter; the writer then sends a change
// mask and only the parameters that differ from a previous object, and the
// reader takes every unchanged value from its own copy of that object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"

class PackedData;
class PackedLayout;

enum PackedParmType : int {
    kParmInt = 0,
    kParmFloat = 1,
    kParmDouble = 2,
    kParmBool = 3,
    kParmString = 4,
    kParmStringArray = 5,
    kParmIntArray = 6,
    kParmBitArray = 7,
    kParmObject = 8,
    kParmObjectArray = 9,
};

struct PackedDataParm {
    int32_t index = 0;      // into the value array of its kind; nested objects: into the object array
    int32_t count = 0;      // elements of string, int and object arrays
    int32_t changedAt = -1; // message in which a tracked value last changed
    uint8_t type = kParmInt;
    uint8_t bits = 0;
    // Three bits of one byte: a record is 16 bytes, a parameter list a few cache lines.
    bool isSigned : 1 = false;
    bool present : 1 = false; // nested objects
    bool tracked : 1 = false;
};

class PackedDataObject {
public:
    PackedDataObject() = default;
    ~PackedDataObject();
    PackedDataObject(const PackedDataObject&) = delete;
    PackedDataObject& operator=(const PackedDataObject&) = delete;

    void clear();

    // Writer side: each call goes to the innermost open object.
    void addUInt(uint32_t value, int bits, bool isSigned, bool tracked);
    void addFloat(float value, bool tracked);
    void addDouble(double value, bool tracked);
    void addBool(bool value, bool tracked);
    void addString(const String& value, bool tracked);
    void addStringArray(const Array<String>& values, bool tracked);
    void addIntArray(const Array<int32_t>& values, bool tracked);
    void addBitArray(const BitArray& values, bool tracked);
    void beginObject(bool present, PackedDataObject* fallbackPrevious);
    void beginArray(int count);
    void endNested();
    // A layout's fields with their values at once, as the single calls in
    // its order would add them.
    void addFields(const PackedLayout& layout, const uint32_t* values);
    // The fields another object recorded (one written without a previous
    // object), added as if its writer's calls were made again: the same
    // parameters, values and change flags. Fields shared by many streams are
    // recorded once and added to each.
    void addRecorded(const PackedDataObject& fields);
    // Makes a finished object such a recording. Given the recording made
    // before it, the flags of their leading fields are found here once for
    // every object that took the earlier one: adding this one to them then
    // reads nothing of their previous objects' leading fields.
    void markRecorded(PackedDataObject* earlier);

    // Reader side: each value comes from the stream when its flag is set,
    // else from the previous object, and is recorded as the next parameter.
    uint32_t readInt(int bits, bool isSigned);
    float readFloat();
    double readDouble();
    bool readBool();
    String readString();
    void readIntArray(Array<int32_t>& values);
    void readStringArray(Array<String>& values);
    void readBoolArray(BitArray& values, bool resize);
    [[nodiscard]] bool beginReadObject(PackedDataObject* fallbackPrevious);
    int beginReadArray();
    // A layout's fields at once, as the single reads in its order would take them.
    void readFields(const PackedLayout& layout, uint32_t* values);

    void computeChangeFlags();
    int countChanged() const;
    bool hasParmChanged(int position) const
    {
        return !nothingChanged_ && position >= 0 && position < changeFlags_.count() &&
               changeFlags_[static_cast<size_t>(position)];
    }
    bool usesTreeMask() const;
    void writeChangeMask();
    void writeTreeMask();
    void writeTreeMaskRange(int lo, int hi);
    void writeParms();
    void writeParm(int position);
    // A parameter's value that is no nested object, in its stream form.
    void putValue(PackedData& stream, const PackedDataParm& parm) const;
    void readChangeMask();
    void readTreeMask();
    void readTreeMaskRange(int lo, int hi);

    // Inspection (tests, tools).
    int getParmCount() const { return parms_.count(); }
    const PackedDataParm& getParm(int position) const { return parms_[static_cast<size_t>(position)]; }
    const BitArray& getChangeFlags() const { return changeFlags_; }
    bool isNothingChanged() const { return nothingChanged_; }
    bool hasFixedLayout() const { return fixedLayout_; }
    PackedDataObject* getPrevious() const { return previous_; }
    uint32_t getUIntValue(int position) const;
    float getFloatValue(int position) const;
    double getDoubleValue(int position) const;
    bool getBoolValue(int position) const;
    String getStringValue(int position) const;
    void getStringArrayValue(int position, Array<String>& values) const;
    void getIntArrayValue(int position, Array<int32_t>& values) const;
    BitArray getBitArrayValue(int position) const;
    // The nested object or array container of a parameter of type 8 or 9.
    PackedDataObject* getNestedObject(int position) const;
    // Same parameters with the same values, nested parts included.
    bool equals(const PackedDataObject& other) const;

    // The delta of this finished object against a base, as writing its fields
    // again in object mode against that base (with the message's sequence and
    // acknowledged numbers) would give it, without building another object:
    // whether any field counts as changed, and the change mask with the
    // changed values. The bits are those of startObject, the same calls and
    // finishObject(true); nothing of either object changes.
    bool hasDeltaAgainst(const PackedDataObject* base, bool useTreeMask, int sequence, int acknowledged) const;
    void writeDeltaAgainst(const PackedDataObject* base, bool useTreeMask, int sequence, int acknowledged,
                           PackedData& out) const;
    // Both at once: only when something changed, the head's bits (a record's
    // number and kind), then the delta; whether anything was written.
    bool writeChangedDeltaAgainst(const PackedDataObject* base, bool useTreeMask, int sequence, int acknowledged,
                                  PackedData& head, PackedData& out) const;

private:
    friend class PackedData;

    // A whole object of a layout's fields, this one empty: filled, and its
    // delta against previous written to out, as startObject, writeFields and
    // finishObject(true) do. False, with nothing written, where the quick way
    // does not hold (a previous object of other fields, the byte encoding,
    // more than 64 fields): the caller takes the general way.
    bool writeLayoutObject(const PackedLayout& layout, const uint32_t* values, PackedDataObject* previous,
                           bool useTreeMask, PackedData& out);
    // The reader's: false, with nothing read, where the quick way does not hold.
    bool readLayoutObject(const PackedLayout& layout, uint32_t* values, PackedDataObject* previous, bool useTreeMask,
                          PackedData& in);
    // Room for a layout's fields after those already there: where each kind's values start.
    struct FieldRoom {
        int start, uints, floats, bools;
    };
    FieldRoom makeRoomFor(const PackedLayout& layout);
    // Whether an object has exactly a layout's fields.
    bool hasLayout(const PackedLayout& layout) const;

    PackedDataObject* innermost();
    // The previous object's parameter at a position when it has the same type.
    const PackedDataParm* previousParm(int position, int type) const;
    PackedDataObject* previousNested(int position, int type) const;
    PackedDataObject* openChild(int type, PackedDataObject* fallbackPrevious);
    void appendRecorded(const PackedDataObject& fields);
    int followRecordedRun(const PackedDataObject& fields);
    void followRecorded(const PackedDataParm& from, int index);
    // Nested objects come from and go back to a pool of the thread, which
    // keeps their arrays' room: a state record per client and step makes and
    // drops them by the hundred.
    static PackedDataObject* takeNested();
    static void releaseNested(Array<PackedDataObject*>& objects);
    PackedDataParm& record(int type, int index, int bits, bool isSigned, bool tracked);
    // While the fields follow the previous object's layout: its parameter in
    // the place of the next field, or null (which ends the following).
    const PackedDataParm* followedParm(int type, int bits, bool isSigned);
    void stopFollowing()
    {
        if (following_)
            followed_ = parms_.count();
        following_ = false;
    }
    bool differs(const PackedDataParm& parm, const PackedDataParm* prev);
    // Whether scalar value i of this object and value j of the other differ,
    // as the writer compares them.
    bool scalarDiffers(int type, size_t i, const PackedDataObject& other, size_t j) const;
    // A tracked field goes out again until the message that first carried its
    // change is acknowledged: the field's flag, given whether its value changed.
    bool trackChange(PackedDataParm& parm, bool changed, int previousChangedAt) const
    {
        if (!parm.tracked)
            return changed;
        if (changed) {
            parm.changedAt = sequence_;
            return true;
        }
        parm.changedAt = previousChangedAt;
        return parm.changedAt > acknowledged_;
    }
    bool anyChanged(int lo, int hi) const;
    // The tree mask of at most 64 parameters: at most 127 bits.
    struct TreeBits {
        uint64_t words[2] = {0, 0};
        int count = 0;
    };
    static void gatherTreeBits(uint64_t flags, int lo, int hi, TreeBits& out);
    // Bits straight from a stream's buffer; whole stays true while there were enough.
    struct TreeSource {
        const unsigned char* data;
        int64_t at;
        int64_t end;
        bool whole = true;
        bool next()
        {
            if (at >= end) {
                whole = false;
                return false;
            }
            const bool bit = (data[at >> 3] >> (at & 7)) & 1u;
            ++at;
            return bit;
        }
    };
    bool readTreeMaskFast(int n);
    static void scatterTreeBits(TreeSource& source, int lo, int hi, uint64_t& flags);
    bool admitParms(int count);
    // One value of a scalar kind: recorded (writer), read (reader) or looked up.
    template <class Values, class T>
    void addScalar(Values PackedDataObject::*values, int type, int bits, bool isSigned, const T& value, bool tracked);
    template <class Values, class Read>
    auto readScalar(Values PackedDataObject::*values, int type, int bits, bool isSigned, Read read);
    template <class Values>
    auto scalarAt(Values PackedDataObject::*values, int type, int position) const;
    // Room for as many parameters and values as the previous object had.
    void reserveLike(const PackedDataObject* other);
    // The delta of one level: flags (one bit a parameter, from bit 0 of
    // flags) against prev, as computeChangeFlags finds them; then the mask
    // and values as writeParms writes them, the nested levels found again.
    struct DeltaContext {
        int sequence;
        int acknowledged;
    };
    int deltaFlags(const PackedDataObject* prev, const DeltaContext& c, size_t at) const;
    bool deltaDiffers(int position, const PackedDataParm& parm, const PackedDataObject* prev,
                      const PackedDataParm* prevParm, const DeltaContext& c) const;
    const PackedDataObject* deltaChildPrevious(int position, const PackedDataParm& parm,
                                               const PackedDataObject* prev) const;
    // head: appended before the mask when something changed; without one the mask goes whatever changed.
    bool writeDeltaLevel(const PackedDataObject* prev, bool tree, const DeltaContext& c, PackedData& out,
                         PackedData* head = nullptr) const;

    // What every object uses first, together: an entity's record touches
    // these and little else.
    uint64_t layout_ = 0; // the serial of the layout an object was made of whole
    PackedData* stream_ = nullptr;
    PackedDataObject* previous_ = nullptr;
    int sequence_ = -1;
    int acknowledged_ = -1;
    bool flagsComputed_ = false;
    bool nothingChanged_ = false;
    bool fixedLayout_ = true;
    bool useTreeMask_ = true;
    // A fixed layout makes the same calls every time: while this object's
    // fields follow its previous object's one for one, the writer knows each
    // change flag as the field comes, and nothing is looked up twice.
    bool following_ = false;
    // Set once changedWords_ holds every change flag of the writer.
    bool flagWords_ = false;
    Array<PackedDataParm> parms_;
    Array<uint32_t> uints_;
    Array<float> floats_;
    BitArray bools_;
    std::vector<uint64_t> changedWords_;
    BitArray changeFlags_;
    Array<double> doubles_;
    Array<String> strings_;
    Array<BitArray> bitArrays_;
    Array<PackedDataObject*> objects_;
    // A recording: its own number, how many scalar fields lead it, and those
    // fields' changes since the earlier recording of that number.
    uint64_t serial_ = 0;
    uint64_t earlierSerial_ = 0;
    int runLength_ = 0;
    std::vector<uint64_t> runFlags_;
    Array<int> runTracked_;
    // The recording whose leading fields this object took, in its own leading place.
    uint64_t copiedFrom_ = 0;
    // The leading parameters whose flags were found as they came: the rest
    // are compared once the object is done.
    int followed_ = 0;
    // What a nested object's writer named as its previous object where the
    // parent's previous has none.
    PackedDataObject* fallback_ = nullptr;
    PackedDataObject* open_ = nullptr;
};
