// The delta-compressed form of a PackedData stream's fields. In object mode
// every field call becomes a typed parameter; the writer then sends a change
// mask and only the parameters that differ from a previous object, and the
// reader takes every unchanged value from its own copy of that object.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"

class PackedData;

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
    int type = kParmInt;
    int index = 0; // into the value array of its kind; nested objects: into the object array
    int bits = 0;
    bool isSigned = false;
    int count = 0;        // elements of string, int and object arrays
    bool present = false; // nested objects
    bool tracked = false;
    int changedAt = -1; // message in which a tracked value last changed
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

    void computeChangeFlags();
    int countChanged() const;
    bool hasParmChanged(int position) const;
    bool usesTreeMask() const;
    void writeChangeMask();
    void writeTreeMask();
    void writeTreeMaskRange(int lo, int hi);
    void writeParms();
    void writeParm(int position);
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

private:
    friend class PackedData;

    PackedDataObject* innermost();
    // The previous object's parameter at a position when it has the same type.
    const PackedDataParm* previousParm(int position, int type) const;
    PackedDataObject* previousNested(int position, int type) const;
    PackedDataObject* openChild(int type, PackedDataObject* fallbackPrevious);
    PackedDataParm& record(int type, int index, int bits, bool isSigned, bool tracked);
    bool differs(const PackedDataParm& parm, const PackedDataParm* prev);
    bool anyChanged(int lo, int hi) const;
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

    Array<PackedDataParm> parms_;
    BitArray changeFlags_;
    bool flagsComputed_ = false;
    bool nothingChanged_ = false;
    bool fixedLayout_ = true;
    Array<uint32_t> uints_;
    Array<float> floats_;
    Array<double> doubles_;
    BitArray bools_;
    Array<String> strings_;
    Array<BitArray> bitArrays_;
    Array<PackedDataObject*> objects_;
    PackedData* stream_ = nullptr;
    PackedDataObject* previous_ = nullptr;
    PackedDataObject* open_ = nullptr;
    int sequence_ = -1;
    int acknowledged_ = -1;
    bool useTreeMask_ = true;
};
