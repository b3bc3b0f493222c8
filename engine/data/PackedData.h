// One stream of typed fields, written and read back by the same sequence of
// calls. Two encodings: packed bits with short forms (network messages), or
// whole little-endian bytes (save files, event payloads; the default).
//
// Reading is defensive: a read past the end, a negative count or a count the
// remaining data cannot hold marks the stream bad (one warning line); every
// later read returns a zero value until the stream is rewound or cleared.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"

class PackedDataObject;
class PackedLayout;

class PackedData {
public:
    PackedData();
    // Copies carry the bytes, the cursor and the flags, never an attached object.
    PackedData(const PackedData& other);
    PackedData(PackedData&& other) noexcept;
    PackedData& operator=(const PackedData& other);
    PackedData& operator=(PackedData&& other) noexcept;
    virtual ~PackedData();

    // Set by the owner before the first field: packed bits when set, whole bytes when clear.
    bool packed = false;

    // Field writers. The tracked flag matters only in object mode.
    void writeBool(bool value, bool tracked = false);
    void writeChar(char value, bool tracked = false);
    void writeInt(int32_t value, int bits, bool tracked = false); // bits 1-32; 32 is the flagged form
    void writeUInt(uint32_t value, int bits, bool tracked = false);
    void writeFloat(float value, bool tracked = false);
    void writeDouble(double value, bool tracked = false);
    void writeString(const String& text, bool tracked = false);
    void writeBytes(const char* chars, int n);
    void writeIntArray(const Array<int32_t>& values, bool tracked = false);
    void writeStringArray(const Array<String>& values, bool tracked = false);
    void writeBoolArray(const BitArray& values, bool tracked = false);
    void beginWriteArray(int count);
    void endWriteArray();
    void beginWriteObject(bool present, PackedDataObject* fallbackPrevious = nullptr);
    void endWriteObject();
    // A layout's fields in one call, one word a value (PackedLayout.h): the
    // bits, and in object mode the parameters and flags, of the single
    // writes in the layout's order.
    void writeFields(const PackedLayout& layout, const uint32_t* values);
    // Outside object mode: a whole object of a layout's fields, written as
    // startObject(previous, useTreeMask), writeFields and finishObject(true)
    // write it, and the object released (the caller's; the recycled one's
    // storage serves); most often without that machinery.
    PackedDataObject* writeFieldsObject(const PackedLayout& layout, const uint32_t* values, PackedDataObject* previous,
                                        bool useTreeMask);
    // The reader's: startObjectRead, readFields, clearObjectMode and releaseObject.
    PackedDataObject* readFieldsObject(const PackedLayout& layout, uint32_t* values, PackedDataObject* previous,
                                       bool useTreeMask);
    // In object mode: the fields of a finished object written without a
    // previous one, as if they were written here again. False (nothing
    // written) outside object mode.
    bool writeRecorded(const PackedDataObject& fields);

    // Field readers, the mirrors of the writers. A whole word of the byte
    // encoding that is there is taken inline: saves read them by the hundred.
    bool readBool() { return wordThere(32) ? takeWord() != 0 : readBoolField(); }
    char readChar();
    int32_t readInt(int bits) { return wordThere(bits) ? static_cast<int32_t>(takeWord()) : readIntField(bits); }
    uint32_t readUInt(int bits) { return wordThere(bits) ? takeWord() : readUIntField(bits); }
    // n fields of readInt(32) into values, as n single reads give them.
    void readInts(int32_t* values, int n);
    float readFloat();
    double readDouble();
    String readString();
    // The same into a string whose room is used again (a loop's buffer).
    void readString(String& text);
    void readIntArray(Array<int32_t>& values);
    void readStringArray(Array<String>& values);
    // With resize the array takes the stored count; without, it keeps its size,
    // extra stored values are dropped and missing ones read false.
    void readBoolArray(BitArray& values, bool resize);
    int beginReadArray();
    void endReadArray();
    // Outside object mode an object's mark is a plain bool and its end nothing:
    // taken inline, as most of a save's inventory slots are empty.
    [[nodiscard]] bool beginReadObject(PackedDataObject* fallbackPrevious = nullptr)
    {
        return objectMode_ ? beginReadObjectField(fallbackPrevious) : readBool();
    }
    void endReadObject()
    {
        if (objectMode_)
            endReadObjectField();
    }
    // The mirror of writeFields: the values of the single reads in the layout's order.
    void readFields(const PackedLayout& layout, uint32_t* values);

    // Low level, always on the bytes.
    inline void writeBits(uint32_t value, int n);
    inline uint32_t readBits(int n, bool isSigned);
    void writeBits64(uint64_t value);
    uint64_t readBits64();
    void reserveBits(int n);
    void writeCount(int n);
    int readCount();

    // Whole stream.
    void rewind();
    void clear();
    const char* getData() const { return bytes_.data(); }
    int getSize() const { return bytes_.count(); }
    int getBitCount() const { return bitCount_; }
    int getBytePosition() const { return bytePos_; }
    int getBitPosition() const { return bitPos_; }
    // Copies bytes firstByte..lastByte (-1: the last) of the source to this stream's cursor.
    void append(PackedData& from, int firstByte = 0, int lastByte = -1);
    void scramble(uint32_t seed, int fromBit);
    void unscramble(uint32_t seed, int fromBit);

    // Read failures.
    bool isBad() const { return bad_; }
    // Nothing failed and nothing is left unread (in the packed encoding only
    // the last byte's padding may remain).
    bool isReadWhole() const;
    int64_t getUnreadBits() const;
    // For a count read from this stream before its elements: true when the
    // remaining data can hold count elements of at least elementBits (packed)
    // or elementBytes (byte encoding) each, or, in object mode, count more
    // parameters. Otherwise the stream goes bad and false is returned.
    bool checkReadCount(int count, int elementBits, int elementBytes);
    // Marks the stream bad with one warning line (only the first failure reports).
    void markBad(const char* what);
    // A quiet stream reports nothing when it goes bad: its reader counts the
    // failure itself, so damaged datagrams cannot flood the log. Kept by clear.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    bool isQuiet() const { return quiet_; }

    // Object mode (delta-compressed objects).
    void startObject(PackedDataObject* previous, bool useTreeMask);
    void startObjectRead(PackedDataObject* previous, bool useTreeMask);
    void finishObject(bool write);
    bool objectHasChanges();
    PackedDataObject* releaseObject();
    // Hands back an object that is no longer needed (an entity's previous
    // object once its delta against it is written or read): the stream's next
    // object reuses its storage instead of allocating its own. It must not be
    // used again, nor be the previous object of the next one.
    void recycleObject(PackedDataObject* done);
    void clearObjectMode();
    void attachObject(PackedDataObject* previous);
    bool isObjectMode() const { return objectMode_; }
    PackedDataObject* getObject() const { return object_; }
    // While set, field operations act on the bytes even in object mode.
    void setDirect(bool direct) { direct_ = direct; }
    bool isDirect() const { return direct_; }
    // Set by the network layer before it starts an object.
    void setSequence(int sequence) { sequence_ = sequence; }
    int getSequence() const { return sequence_; }
    void setAcknowledged(int acknowledged) { acknowledged_ = acknowledged; }
    int getAcknowledged() const { return acknowledged_; }

    // Smallest stored size of one element of each counted field, packed bits and bytes.
    static constexpr int kMinIntBits = 17, kMinIntBytes = 4;
    static constexpr int kMinStringBits = 8, kMinStringBytes = 1;
    static constexpr int kMinBoolBits = 1, kMinBoolBytes = 4;
    static constexpr int kMinFieldBits = 1, kMinFieldBytes = 1;
    // Array elements of all-zero values that a delta stream may announce
    // without sending anything for them, per read pass.
    static constexpr int kUnbackedElementBudget = 65536;

private:
    friend class PackedDataObject;

    bool toObject() const { return objectMode_ && !direct_ && object_; }

    // The inline readers' case: bytes outside object mode, a word left to read.
    bool wordThere(int bits) const
    {
        return !packed && !objectMode_ && !bad_ && bits >= 1 && bits <= 32 &&
               static_cast<int64_t>(bytePos_) + 4 <= bytes_.count();
    }
    uint32_t takeWord()
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + bytePos_;
        bytePos_ += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    bool readBoolField();
    bool beginReadObjectField(PackedDataObject* fallbackPrevious);
    void endReadObjectField();
    int32_t readIntField(int bits);
    uint32_t readUIntField(int bits);

    // The encodings, bypassing object mode.
    // One bit in the packed encoding, the hot case of masks and flags.
    void putBool(bool value)
    {
        if (!packed) {
            putWordBool(value);
            return;
        }
        if (bytePos_ == bytes_.count())
            bytes_.push_back(0);
        bytes_[static_cast<size_t>(bytePos_)] |= static_cast<char>((value ? 1 : 0) << bitPos_);
        ++bitCount_;
        if (++bitPos_ == 8) {
            bitPos_ = 0;
            ++bytePos_;
        }
    }
    void putWordBool(bool value);
    void putChar(char value);
    void putInt(uint32_t value, int bits, bool isSigned);
    void putFloat(float value);
    void putDouble(double value);
    void putString(const String& text);
    void putIntSpan(const uint32_t* values, int n);
    void putStringSpan(const String* values, int n);
    void putBitArray(const BitArray& values);
    void putRawBytes(const char* chars, int n);
    void putWord(uint32_t value);
    bool getBool()
    {
        if (!packed)
            return getWordBool();
        if (bad_ || bytePos_ >= bytes_.count())
            return readBits(1, false) != 0; // reports the read past the end
        const bool bit = (static_cast<unsigned char>(bytes_[static_cast<size_t>(bytePos_)]) >> bitPos_) & 1u;
        if (++bitPos_ == 8) {
            bitPos_ = 0;
            ++bytePos_;
        }
        return bit;
    }
    bool getWordBool();
    char getChar();
    uint32_t getInt(int bits, bool isSigned);
    float getFloat();
    double getDouble();
    String getString();
    void getString(String& text);
    void getIntArray(Array<int32_t>& values);
    void getStringArray(Array<String>& values);
    void getBitArray(BitArray& values, bool resize);
    const unsigned char* takeBytes(int n);
    uint32_t getWord();
    bool takeUnbacked(int count);
    // The stream's spare object (or a new one), cleared, for a whole object of a layout.
    PackedDataObject* takeFieldsObject(bool useTreeMask);
    // A read near the end or past it, with the report.
    uint32_t readBitsAtEnd(int n, bool isSigned);
    // The packed encoding's forms of ints and floats (putInt and putFloat's), inline.
    inline void putPackedInt(uint32_t value, int bits, bool isSigned);
    inline uint32_t getPackedInt(int bits, bool isSigned);
    inline void putPackedFloat(float value);
    inline float getPackedFloat();
    bool checkDataCount(int count, int elementBits, int elementBytes);

    Array<char> bytes_;
    int bytePos_ = 0;
    int bitPos_ = 0;
    int bitCount_ = 0;
    bool objectMode_ = false;
    bool direct_ = false;
    bool bad_ = false;
    bool quiet_ = false;
    int unbackedBudget_ = kUnbackedElementBudget;
    PackedDataObject* object_ = nullptr;
    int sequence_ = -1;
    int acknowledged_ = -1;
};

// The low level inline: every field's bits pass here.
inline void PackedData::writeBits(uint32_t value, int n)
{
    assert(n >= 1 && n <= 32 && "integer fields are 1 to 32 bits wide");
    n = n < 1 ? 1 : n > 32 ? 32 : n;
    const int end = bitPos_ + n;
    const int64_t needed = static_cast<int64_t>(bytePos_) + (end + 7) / 8;
    // A field adds at most five bytes: pushed one by one, which stays inline.
    while (bytes_.count() < needed)
        bytes_.push_back(0);
    bitCount_ += n;
    // The field shifted into place spans at most five bytes.
    const uint64_t bits = static_cast<uint64_t>(n >= 32 ? value : value & ((1u << n) - 1u)) << bitPos_;
    char* data = bytes_.data() + bytePos_;
    for (int i = 0; i < (end + 7) / 8; ++i)
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(bits >> (8 * i)));
    bytePos_ += end / 8;
    bitPos_ = end % 8;
}

inline uint32_t PackedData::readBits(int n, bool isSigned)
{
    assert(n >= 1 && n <= 32 && "integer fields are 1 to 32 bits wide");
    // Eight whole bytes at the cursor: one load.
    if (bad_ || n < 1 || n > 32 || static_cast<int64_t>(bytePos_) + 8 > bytes_.count())
        return readBitsAtEnd(n, isSigned);
    uint64_t bits;
    std::memcpy(&bits, bytes_.data() + bytePos_, 8);
    if constexpr (std::endian::native != std::endian::little)
        bits = __builtin_bswap64(bits);
    const uint32_t low = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    uint32_t result = static_cast<uint32_t>(bits >> bitPos_) & low;
    const int end = bitPos_ + n;
    bytePos_ += end / 8;
    bitPos_ = end % 8;
    if (isSigned && n < 32 && (result >> (n - 1)) & 1u)
        result |= ~low;
    return result;
}

inline void PackedData::putPackedInt(uint32_t value, int bits, bool isSigned)
{
    if (bits < 32) {
        writeBits(value, bits);
        return;
    }
    const bool shortForm =
        isSigned ? (static_cast<int32_t>(value) >= -32768 && static_cast<int32_t>(value) <= 32767) : value <= 65535u;
    writeBits(shortForm ? 1u : 0u, 1);
    writeBits(shortForm ? (value & 0xFFFFu) : value, shortForm ? 16 : 32);
}

inline uint32_t PackedData::getPackedInt(int bits, bool isSigned)
{
    if (bits < 32)
        return readBits(bits, isSigned);
    if (readBits(1, false))
        return readBits(16, isSigned);
    return readBits(32, false);
}

inline void PackedData::putPackedFloat(float value)
{
    // The short form holds whole numbers that fit 16 bits; range and
    // finiteness are tested first so the conversion is always defined.
    if (value >= -32768.0f && value <= 32767.0f && static_cast<float>(static_cast<int32_t>(value)) == value) {
        writeBits(1, 1);
        writeBits(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFFFu, 16);
    } else {
        writeBits(0, 1);
        writeBits(std::bit_cast<uint32_t>(value), 32);
    }
}

inline float PackedData::getPackedFloat()
{
    if (readBits(1, false))
        return static_cast<float>(static_cast<int32_t>(readBits(16, true)));
    return std::bit_cast<float>(readBits(32, false));
}

// A stream being reassembled from fragments by the message layer.
class SavedPackedData : public PackedData {
public:
    int messageNumber = -1;
    int expectedOffset = 0;
    bool complete = false;
};

// Several small values in one 32-bit word.
void packBitField(int value, int bits, int shift, int& word);
void unpackBitField(int word, int bits, int shift, int& value);
