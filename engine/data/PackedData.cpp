/*
 * Writes and reads a byte buffer in one of two encodings: packed, where fields take single bits at
 * a cursor, or plain, where they take whole bytes and words and writes go to the buffer's end.
 * Each field call first asks toObject: in object mode the field goes to a PackedDataObject,
 * otherwise straight to the buffer through the put and get methods. The object is started against
 * a previous one, filled or read, then finished and released to the caller. The first failed read
 * marks the stream bad; after that the byte and bit readers here return zero or null until rewind
 * or clear resets the mark.
 */
#include "engine/data/PackedData.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedLayout.h"

namespace {

// The assert stops a wrong width in debug builds. With asserts compiled out the clamp still keeps
// later shifts in range: 0 becomes 1 and 40 becomes 32.
int clampBits(int bits)
{
    assert(bits >= 1 && bits <= 32 && "integer fields are 1 to 32 bits wide");
    return std::clamp(bits, 1, 32);
}

// Width 32 is its own case because shifting a 32-bit value by 32 is undefined. A width of 3 gives
// 7.
uint32_t lowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

} // namespace

PackedData::PackedData() = default;

// Copies the data, cursor and failure state, but not object mode or the object: object_ is owned
// by one stream and deleted by clear, so sharing the pointer would delete it twice.
PackedData::PackedData(const PackedData& other)
    : packed(other.packed), bytes_(other.bytes_), bytePos_(other.bytePos_), bitPos_(other.bitPos_),
      bitCount_(other.bitCount_), bad_(other.bad_), quiet_(other.quiet_), unbackedBudget_(other.unbackedBudget_),
      sequence_(other.sequence_), acknowledged_(other.acknowledged_)
{
}

// Unlike a copy, a move also carries object mode and the object itself.
PackedData::PackedData(PackedData&& other) noexcept
    : packed(other.packed), bytes_(std::move(other.bytes_)), bytePos_(other.bytePos_), bitPos_(other.bitPos_),
      bitCount_(other.bitCount_), objectMode_(other.objectMode_), direct_(other.direct_), bad_(other.bad_),
      quiet_(other.quiet_), unbackedBudget_(other.unbackedBudget_), object_(std::exchange(other.object_, nullptr)),
      sequence_(other.sequence_), acknowledged_(other.acknowledged_)
{
    // The object refers back to its stream, so the pointer must follow the move.
    if (object_)
        object_->stream_ = this;
    // object_ was already exchanged for null, so this empties the source without deleting the
    // object that moved.
    other.clear();
}

PackedData& PackedData::operator=(const PackedData& other)
{
    if (this == &other)
        return *this;
    // Drops this stream's own object and object mode; neither is taken from the source.
    clear();
    packed = other.packed;
    bytes_ = other.bytes_;
    bytePos_ = other.bytePos_;
    bitPos_ = other.bitPos_;
    bitCount_ = other.bitCount_;
    bad_ = other.bad_;
    quiet_ = other.quiet_;
    unbackedBudget_ = other.unbackedBudget_;
    sequence_ = other.sequence_;
    acknowledged_ = other.acknowledged_;
    return *this;
}

PackedData& PackedData::operator=(PackedData&& other) noexcept
{
    if (this == &other)
        return *this;
    // Must come before object_ is overwritten below, or the object held until now would leak.
    clear();
    packed = other.packed;
    bytes_ = std::move(other.bytes_);
    bytePos_ = other.bytePos_;
    bitPos_ = other.bitPos_;
    bitCount_ = other.bitCount_;
    objectMode_ = other.objectMode_;
    direct_ = other.direct_;
    bad_ = other.bad_;
    quiet_ = other.quiet_;
    unbackedBudget_ = other.unbackedBudget_;
    object_ = std::exchange(other.object_, nullptr);
    if (object_)
        object_->stream_ = this;
    sequence_ = other.sequence_;
    acknowledged_ = other.acknowledged_;
    other.clear();
    return *this;
}

PackedData::~PackedData() { clear(); }

// ---------------------------------------------------------------- failures

void PackedData::markBad(const char* what)
{
    // Only the first failure counts. Later ones usually follow from it, and the report should give
    // the position where things first went wrong.
    if (bad_)
        return;
    bad_ = true;
    // A quiet stream still becomes bad; it only skips the report.
    if (quiet_)
        return;
    reportWarning("Damaged packed data: %s at byte %d of %d\n", what, bytePos_, bytes_.count());
}

// Counts in 64 bits, as a byte count times 8 can pass the int range. A packed stream of 3 bytes at
// byte 1, bit 3 has 24 - 11 = 13 bits left.
int64_t PackedData::getUnreadBits() const
{
    int64_t total = static_cast<int64_t>(bytes_.count()) * 8;
    int64_t done = static_cast<int64_t>(bytePos_) * 8 + (packed ? bitPos_ : 0);
    return std::max<int64_t>(0, total - done);
}

// A packed stream is padded to a whole byte, so up to 7 leftover bits still count as read to the
// end; plain data must come out exactly.
bool PackedData::isReadWhole() const
{
    if (bad_)
        return false;
    return packed ? getUnreadBits() < 8 : getUnreadBits() == 0;
}

// Bounds array elements that no stored data vouches for. The budget is shared by the whole stream
// and refilled by rewind and clear, so many small arrays use it up just as one large one does.
bool PackedData::takeUnbacked(int count)
{
    if (count > unbackedBudget_) {
        markBad("too many array elements without data");
        return false;
    }
    unbackedBudget_ -= count;
    return true;
}

// Plain fields are measured against the remaining data. In object mode that test is not used, and
// the innermost open object decides whether to admit the count.
bool PackedData::checkReadCount(int count, int elementBits, int elementBytes)
{
    if (!toObject())
        return checkDataCount(count, elementBits, elementBytes);
    if (bad_)
        return count == 0;
    if (count < 0) {
        markBad("negative count");
        return false;
    }
    return object_->innermost()->admitParms(count);
}

// Call before sizing an array from a stored count, so a damaged count cannot ask for a huge
// allocation. The element sizes are the smallest an element can take: 10 elements of at least 9
// bits need 90 bits and fail when 80 remain. A stream already bad accepts just a count of 0.
bool PackedData::checkDataCount(int count, int elementBits, int elementBytes)
{
    if (bad_)
        return count == 0;
    if (count < 0) {
        markBad("negative count");
        return false;
    }
    int64_t need = packed ? static_cast<int64_t>(count) * elementBits : static_cast<int64_t>(count) * elementBytes * 8;
    if (need > getUnreadBits()) {
        markBad("count larger than the remaining data");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- bits

void PackedData::reserveBits(int n)
{
    if (n <= 0)
        return;
    // The cursor's byte plus whatever the field spills into.
    int64_t needed = static_cast<int64_t>(bytePos_) + (bitPos_ + n - 1) / 8 + 1;
    if (needed > bytes_.count())
        bytes_.resize(static_cast<size_t>(needed), 0);
}

// Reads up to 32 bits from any bit position, lowest bits first. On failure the cursor stays put
// and the result is 0.
uint32_t PackedData::readBitsAtEnd(int n, bool isSigned)
{
    n = clampBits(n);
    if (bad_)
        return 0;
    // The end of the field counted from the cursor's byte. It is at most 7 + 32 = 39, so the field
    // touches no more than five bytes and fits the 64-bit window below.
    const int end = bitPos_ + n;
    if (static_cast<int64_t>(bytePos_) + (end - 1) / 8 >= bytes_.count()) {
        markBad("read past the end");
        return 0;
    }
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes_.data()) + bytePos_;
    uint64_t bits = 0;
    // Eight bytes are loaded at once only where the buffer holds that many and the host is
    // little-endian; the loop builds the same bits from just the bytes the field touches.
    if (std::endian::native == std::endian::little && static_cast<int64_t>(bytePos_) + 8 <= bytes_.count()) {
        std::memcpy(&bits, data, 8);
    } else {
        for (int i = 0; i < (end + 7) / 8; ++i)
            bits |= static_cast<uint64_t>(data[i]) << (8 * i);
    }
    uint32_t result = static_cast<uint32_t>(bits >> bitPos_) & lowMask(n);
    // Six bits from bit 5 give end 11: one byte onward, at bit 3.
    bytePos_ += end / 8;
    bitPos_ = end % 8;
    // Copies the field's top bit into the bits above it: the 4-bit pattern 1110 becomes -2. A full
    // 32-bit value needs no extension.
    if (isSigned && n < 32 && (result >> (n - 1)) & 1u)
        result |= ~lowMask(n);
    return result;
}

// The low half goes first, and readBits64 relies on that order.
void PackedData::writeBits64(uint64_t value)
{
    writeBits(static_cast<uint32_t>(value), 32);
    writeBits(static_cast<uint32_t>(value >> 32), 32);
}

uint64_t PackedData::readBits64()
{
    // Both halves or nothing, so a short stream never yields half a pattern.
    if (!bad_ && getUnreadBits() < 64) {
        markBad("read past the end");
        return 0;
    }
    // Two statements rather than one expression, because C++ does not fix the order in which the
    // operands of | are evaluated.
    uint64_t low = readBits(32, false);
    uint64_t high = readBits(32, false);
    return low | (high << 32);
}

// ---------------------------------------------------------------- bytes

void PackedData::putWord(uint32_t value)
{
    char b[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                 static_cast<char>(value >> 24)};
    bytes_.insert(bytes_.end(), b, b + 4);
    bitCount_ += 32;
}

// Hands out a pointer into the buffer itself, so it must be used before the buffer changes. If n
// bytes are not there, the result is null and the position does not move.
const unsigned char* PackedData::takeBytes(int n)
{
    if (bad_)
        return nullptr;
    if (static_cast<int64_t>(bytePos_) + n > bytes_.count()) {
        markBad("read past the end");
        return nullptr;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + bytePos_;
    bytePos_ += n;
    return p;
}

uint32_t PackedData::getWord()
{
    const unsigned char* p = takeBytes(4);
    if (!p)
        return 0;
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would shift into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PackedData::putRawBytes(const char* chars, int n)
{
    if (n <= 0)
        return;
    if (!packed) {
        bytes_.insert(bytes_.end(), chars, chars + n);
        bitCount_ += n * 8;
        return;
    }
    // With the packed cursor on a byte boundary at the very end, the bytes can be appended whole,
    // and the cursor is moved past them by hand. Anywhere else they must go through the bit writer
    // to line up with the cursor.
    if (bitPos_ == 0 && bytePos_ == bytes_.count()) {
        bytes_.insert(bytes_.end(), chars, chars + n);
        bytePos_ += n;
        bitCount_ += n * 8;
        return;
    }
    for (int i = 0; i < n; ++i)
        writeBits(static_cast<unsigned char>(chars[i]), 8);
}

// ---------------------------------------------------------------- encodings

void PackedData::putWordBool(bool value)
{
    // Kept in the host's order, as stored data has always had it.
    int32_t word = value ? 1 : 0;
    char b[4];
    std::memcpy(b, &word, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
    bitCount_ += 32;
}

// Any non-zero byte means true, so the result does not depend on the byte order putWordBool
// stored. A read past the end gives false.
bool PackedData::getWordBool()
{
    const unsigned char* p = takeBytes(4);
    return p && (p[0] | p[1] | p[2] | p[3]) != 0;
}

void PackedData::putChar(char value)
{
    // The cast to unsigned char keeps a negative character from setting bits above the eight being
    // written.
    if (packed)
        writeBits(static_cast<unsigned char>(value), 8);
    else
        putRawBytes(&value, 1);
}

// A failed read returns 0, the same as a stored zero character; the stream's bad mark tells them
// apart.
char PackedData::getChar()
{
    if (packed)
        return static_cast<char>(readBits(8, true));
    const unsigned char* p = takeBytes(1);
    return p ? static_cast<char>(*p) : 0;
}

// The width matters only when packed: plain data spends a full 32-bit word on every integer.
void PackedData::putInt(uint32_t value, int bits, bool isSigned)
{
    bits = clampBits(bits);
    if (!packed) {
        putWord(value);
        return;
    }
    putPackedInt(value, bits, isSigned);
}

uint32_t PackedData::getInt(int bits, bool isSigned)
{
    bits = clampBits(bits);
    if (!packed)
        return getWord();
    return getPackedInt(bits, isSigned);
}

void PackedData::putFloat(float value)
{
    if (!packed) {
        putWord(std::bit_cast<uint32_t>(value));
        return;
    }
    putPackedFloat(value);
}

float PackedData::getFloat()
{
    if (!packed)
        return std::bit_cast<float>(getWord());
    return getPackedFloat();
}

void PackedData::putDouble(double value)
{
    uint64_t pattern = std::bit_cast<uint64_t>(value);
    if (packed) {
        writeBits64(pattern);
        return;
    }
    // Low word first, matching both writeBits64 and the byte order getDouble rebuilds.
    putWord(static_cast<uint32_t>(pattern));
    putWord(static_cast<uint32_t>(pattern >> 32));
}

double PackedData::getDouble()
{
    if (packed)
        return std::bit_cast<double>(readBits64());
    // All eight bytes are claimed together, so a short stream gives 0.0 and not a number made of
    // half a pattern.
    const unsigned char* p = takeBytes(8);
    if (!p)
        return 0.0;
    uint64_t pattern = 0;
    // Starts at the highest byte, so each shift pushes the earlier ones up and p[0] ends lowest.
    for (int i = 7; i >= 0; --i)
        pattern = pattern << 8 | p[i];
    return std::bit_cast<double>(pattern);
}

// The text carries no length, only a zero byte at its end, so a reader stops at the first zero. In
// plain mode "ab" adds 3 bytes, or 24 bits.
void PackedData::putString(const String& text)
{
    if (!packed) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        bitCount_ += (text.length() + 1) * 8;
        return;
    }
    for (char c : text)
        writeBits(static_cast<unsigned char>(c), 8);
    writeBits(0, 8);
}

String PackedData::getString()
{
    String text;
    getString(text);
    return text;
}

void PackedData::getString(String& text)
{
    text.clear();
    if (!packed) {
        if (bad_)
            return;
        // Nothing left (an empty stream has no bytes at all): no end to find.
        size_t left = static_cast<size_t>(bytes_.count() - bytePos_);
        if (left == 0) {
            markBad("string without its end");
            return;
        }
        const char* start = bytes_.data() + bytePos_;
        const void* end = std::memchr(start, 0, left);
        // Without a terminator the text takes everything left, and the stream is marked bad below
        // after the position has moved to the end. The caller still gets the characters that were
        // there.
        size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : left;
        text.assign(start, n);
        bytePos_ += static_cast<int>(n);
        if (end)
            ++bytePos_;
        else
            markBad("string without its end");
        return;
    }
    // A read past the end yields 0, so the loop stops with what was there.
    for (char c = getChar(); c != 0; c = getChar())
        text.push_back(c);
}

// Packed counts from 0 to 255 take 9 bits: a 1 flag and 8 bits of value. Others take a 0 flag and
// then an ordinary 32-bit field, so 200 is short and 300 is long. Plain data has no flag.
void PackedData::writeCount(int n)
{
    if (packed && n >= 0 && n <= 255) {
        writeBits(1, 1);
        writeBits(static_cast<uint32_t>(n), 8);
        return;
    }
    if (packed)
        writeBits(0, 1);
    putInt(static_cast<uint32_t>(n), 32, true);
}

// Mirrors writeCount. A negative count marks the stream bad and becomes 0, so callers can use the
// result as a size once checkDataCount has admitted it.
int PackedData::readCount()
{
    int n = 0;
    if (packed && readBits(1, false))
        n = static_cast<int>(readBits(8, false));
    else
        n = static_cast<int32_t>(getInt(32, true));
    if (n < 0) {
        markBad("negative count");
        return 0;
    }
    return n;
}

// Uses writeCount's short form, unlike beginWriteArray, so what is written here must be read with
// readCount.
void PackedData::putIntSpan(const uint32_t* values, int n)
{
    writeCount(n);
    for (int i = 0; i < n; ++i)
        putInt(values[i], 32, true);
}

void PackedData::putStringSpan(const String* values, int n)
{
    writeCount(n);
    for (int i = 0; i < n; ++i)
        putString(values[i]);
}

void PackedData::putBitArray(const BitArray& values)
{
    writeCount(values.count());
    for (bool b : values)
        putBool(b);
}

// The old contents go first, so a refused count leaves the array empty. The count is checked
// before the resize.
void PackedData::getIntArray(Array<int32_t>& values)
{
    values.clear();
    int n = readCount();
    if (!checkDataCount(n, kMinIntBits, kMinIntBytes))
        return;
    values.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = static_cast<int32_t>(getInt(32, true));
}

void PackedData::getStringArray(Array<String>& values)
{
    values.clear();
    int n = readCount();
    if (!checkDataCount(n, kMinStringBits, kMinStringBytes))
        return;
    values.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = getString();
}

// With resize set, the array takes the stored size. Otherwise it keeps its own: 4 slots and 6
// stored values fill 4 and drop 2, while 8 slots set the last 2 to false. A refused count acts as
// 0.
void PackedData::getBitArray(BitArray& values, bool resize)
{
    int n = readCount();
    if (!checkDataCount(n, kMinBoolBits, kMinBoolBytes))
        n = 0;
    if (resize)
        values.assign(static_cast<size_t>(n), false);
    int keep = std::min(values.count(), n);
    for (int i = 0; i < keep; ++i)
        values[static_cast<size_t>(i)] = wordThere(32) ? takeWord() != 0 : getBool();
    // Surplus values must still be read, or the next field would start in the middle of this
    // array.
    for (int i = keep; i < n; ++i)
        getBool();
    for (int i = n; i < values.count(); ++i)
        values[static_cast<size_t>(i)] = false;
}

// ---------------------------------------------------------------- field writers

void PackedData::writeBool(bool value, bool tracked)
{
    if (toObject())
        object_->addBool(value, tracked);
    else
        putBool(value);
}

void PackedData::writeChar(char value, bool tracked)
{
    // Widened through int32_t so that a negative char arrives sign-extended, as the signed flag
    // passed with it expects.
    if (toObject())
        object_->addUInt(static_cast<uint32_t>(static_cast<int32_t>(value)), 8, true, tracked);
    else
        putChar(value);
}

// Only the object branch clamps the width here, because putInt clamps for itself. The tracked flag
// has no effect on a plain write.
void PackedData::writeInt(int32_t value, int bits, bool tracked)
{
    if (toObject())
        object_->addUInt(static_cast<uint32_t>(value), clampBits(bits), true, tracked);
    else
        putInt(static_cast<uint32_t>(value), bits, true);
}

void PackedData::writeUInt(uint32_t value, int bits, bool tracked)
{
    if (toObject())
        object_->addUInt(value, clampBits(bits), false, tracked);
    else
        putInt(value, bits, false);
}

void PackedData::writeFloat(float value, bool tracked)
{
    if (toObject())
        object_->addFloat(value, tracked);
    else
        putFloat(value);
}

void PackedData::writeDouble(double value, bool tracked)
{
    if (toObject())
        object_->addDouble(value, tracked);
    else
        putDouble(value);
}

void PackedData::writeString(const String& text, bool tracked)
{
    if (toObject())
        object_->addString(text, tracked);
    else
        putString(text);
}

// Raw bytes without a count, so the reader must know how many there are. In object mode each byte
// becomes an untracked field of its own.
void PackedData::writeBytes(const char* chars, int n)
{
    if (!chars || n <= 0)
        return;
    if (!toObject()) {
        putRawBytes(chars, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        writeChar(chars[i], false);
}

void PackedData::writeIntArray(const Array<int32_t>& values, bool tracked)
{
    if (toObject())
        object_->addIntArray(values, tracked);
    else
        putIntSpan(reinterpret_cast<const uint32_t*>(values.data()), values.count());
}

void PackedData::writeStringArray(const Array<String>& values, bool tracked)
{
    if (toObject())
        object_->addStringArray(values, tracked);
    else
        putStringSpan(values.data(), values.count());
}

void PackedData::writeBoolArray(const BitArray& values, bool tracked)
{
    if (toObject())
        object_->addBitArray(values, tracked);
    else
        putBitArray(values);
}

// Outside object mode the count is an ordinary 32-bit integer field, without writeCount's short
// form; beginReadArray expects exactly this.
void PackedData::beginWriteArray(int count)
{
    if (toObject())
        object_->beginArray(count);
    else
        putInt(static_cast<uint32_t>(count), 32, true);
}

// Plain arrays have no end marker, so this closes a nesting level in object mode and otherwise
// does nothing.
void PackedData::endWriteArray()
{
    if (toObject())
        object_->endNested();
}

// Without an object there is nothing to compare with, so just the presence flag is stored and
// fallbackPrevious is ignored.
void PackedData::beginWriteObject(bool present, PackedDataObject* fallbackPrevious)
{
    if (toObject())
        object_->beginObject(present, fallbackPrevious);
    else
        putBool(present);
}

// Each slot of values holds one field as 32 raw bits, with floats as their bit pattern. The fields
// carry no names in plain data, so readFields must be given a layout with the same types and
// widths in the same order.
void PackedData::writeFields(const PackedLayout& layout, const uint32_t* values)
{
    if (toObject()) {
        object_->addFields(layout, values);
        return;
    }
    for (int k = 0; k < layout.count(); ++k) {
        const PackedField& f = layout.field(k);
        switch (f.type) {
        case kParmInt: putInt(values[k], f.bits, f.isSigned); break;
        case kParmFloat: putFloat(std::bit_cast<float>(values[k])); break;
        default: putBool(values[k] != 0); break;
        }
    }
}

// Takes the stream's spare object or makes a new one. Ownership leaves the stream with it, so the
// callers below either return it or put it back in object_.
PackedDataObject* PackedData::takeFieldsObject(bool useTreeMask)
{
    PackedDataObject* o = std::exchange(object_, nullptr);
    if (!o)
        o = new PackedDataObject;
    // A recycled object comes cleared.
    if (o->getParmCount() > 0)
        o->clear();
    o->sequence_ = sequence_;
    o->acknowledged_ = acknowledged_;
    o->useTreeMask_ = useTreeMask;
    return o;
}

// Tries the object's direct path for the whole layout first. If that declines, the same object
// goes through the general steps: start, record the fields, finish. In both cases the caller owns
// the result.
PackedDataObject* PackedData::writeFieldsObject(const PackedLayout& layout, const uint32_t* values,
                                                PackedDataObject* previous, bool useTreeMask)
{
    PackedDataObject* o = takeFieldsObject(useTreeMask);
    if (o->writeLayoutObject(layout, values, previous, useTreeMask, *this))
        return o;
    object_ = o;
    startObject(previous, useTreeMask);
    writeFields(layout, values);
    finishObject(true);
    return releaseObject();
}

// The reading counterpart of writeFieldsObject, with the same ownership.
PackedDataObject* PackedData::readFieldsObject(const PackedLayout& layout, uint32_t* values, PackedDataObject* previous,
                                               bool useTreeMask)
{
    PackedDataObject* o = takeFieldsObject(useTreeMask);
    if (o->readLayoutObject(layout, values, previous, useTreeMask, *this))
        return o;
    object_ = o;
    startObjectRead(previous, useTreeMask);
    readFields(layout, values);
    // Only the mode is ended; finishObject(true) would write the object back into the stream.
    clearObjectMode();
    return releaseObject();
}

// False means there was no object to add to and nothing was written, so the caller has to write
// the fields another way.
bool PackedData::writeRecorded(const PackedDataObject& fields)
{
    if (!toObject())
        return false;
    object_->addRecorded(fields);
    return true;
}

void PackedData::endWriteObject()
{
    if (toObject())
        object_->endNested();
}

// ---------------------------------------------------------------- field readers

bool PackedData::readBoolField() { return toObject() ? object_->readBool() : getBool(); }

char PackedData::readChar()
{
    if (toObject())
        return static_cast<char>(object_->readInt(8, true));
    return getChar();
}

int32_t PackedData::readIntField(int bits)
{
    if (toObject())
        return static_cast<int32_t>(object_->readInt(clampBits(bits), true));
    return static_cast<int32_t>(getInt(bits, true));
}

void PackedData::readInts(int32_t* values, int n)
{
    int i = 0;
    if (n > 0 && wordThere(32)) {
        // The words that are there at once; the single reads take what the data lacks.
        const int words = static_cast<int>(std::min<int64_t>(n, (int64_t{bytes_.count()} - bytePos_) / 4));
        for (; i < words; ++i)
            values[i] = static_cast<int32_t>(takeWord());
    }
    // Carries on from the same i. With 26 bytes left and n = 10, the block above takes 6 words and
    // the remaining 4 values go through readInt.
    for (; i < n; ++i)
        values[i] = readInt(32);
}

uint32_t PackedData::readUIntField(int bits)
{
    if (toObject())
        return object_->readInt(clampBits(bits), false);
    return getInt(bits, false);
}

float PackedData::readFloat() { return toObject() ? object_->readFloat() : getFloat(); }

double PackedData::readDouble() { return toObject() ? object_->readDouble() : getDouble(); }

String PackedData::readString() { return toObject() ? object_->readString() : getString(); }

void PackedData::readString(String& text)
{
    if (toObject())
        text = object_->readString();
    else
        getString(text);
}

void PackedData::readIntArray(Array<int32_t>& values)
{
    if (toObject())
        object_->readIntArray(values);
    else
        getIntArray(values);
}

void PackedData::readStringArray(Array<String>& values)
{
    if (toObject())
        object_->readStringArray(values);
    else
        getStringArray(values);
}

void PackedData::readBoolArray(BitArray& values, bool resize)
{
    if (toObject())
        object_->readBoolArray(values, resize);
    else
        getBitArray(values, resize);
}

// A refused count comes back as 0, so a loop over the elements does not run.
int PackedData::beginReadArray()
{
    if (toObject())
        return object_->beginReadArray();
    int n = static_cast<int32_t>(getInt(32, true));
    // Every element carries at least one field.
    return checkDataCount(n, kMinFieldBits, kMinFieldBytes) ? n : 0;
}

void PackedData::endReadArray()
{
    if (toObject())
        object_->endNested();
}

bool PackedData::beginReadObjectField(PackedDataObject* fallbackPrevious)
{
    return toObject() ? object_->beginReadObject(fallbackPrevious) : getBool();
}

void PackedData::readFields(const PackedLayout& layout, uint32_t* values)
{
    if (toObject()) {
        object_->readFields(layout, values);
        return;
    }
    for (int k = 0; k < layout.count(); ++k) {
        const PackedField& f = layout.field(k);
        switch (f.type) {
        case kParmInt: values[k] = getInt(f.bits, f.isSigned); break;
        case kParmFloat: values[k] = std::bit_cast<uint32_t>(getFloat()); break;
        default: values[k] = getBool() ? 1u : 0u; break;
        }
    }
}

void PackedData::endReadObjectField()
{
    if (toObject())
        object_->endNested();
}

// ---------------------------------------------------------------- whole stream

void PackedData::rewind()
{
    bytePos_ = 0;
    bitPos_ = 0;
    bad_ = false;
    unbackedBudget_ = kUnbackedElementBudget;
}

// Also turns packed off, so a caller that wants bit packing must set it again afterwards. The
// quiet flag, sequence_ and acknowledged_ keep their values.
void PackedData::clear()
{
    bytes_.clear();
    bytePos_ = 0;
    bitPos_ = 0;
    bitCount_ = 0;
    packed = false;
    objectMode_ = false;
    direct_ = false;
    bad_ = false;
    unbackedBudget_ = kUnbackedElementBudget;
    delete object_;
    object_ = nullptr;
}

// Copies a range of bytes, both ends included; a last byte that is negative or past the end means
// the end. The source is rewound, which resets its position and its bad mark.
void PackedData::append(PackedData& from, int firstByte, int lastByte)
{
    from.rewind();
    int size = from.getSize();
    if (lastByte < 0 || lastByte >= size)
        lastByte = size - 1;
    firstByte = std::max(firstByte, 0);
    if (firstByte > lastByte)
        return;
    // A copy first: the source may be this stream.
    Array<char> range(from.bytes_.begin() + firstByte, from.bytes_.begin() + lastByte + 1);
    int lastBits = 8;
    if (from.packed && lastByte == size - 1) {
        // A packed source may use only part of its final byte: 19 bits in 3 bytes leave 19 - 16 =
        // 3. Copying the padding too would put the next packed field 5 bits too far on.
        lastBits = from.bitCount_ - 8 * (size - 1);
        if (lastBits < 1 || lastBits > 8)
            lastBits = 8;
    }
    int whole = range.count() - (lastBits < 8 ? 1 : 0);
    putRawBytes(range.data(), whole);
    if (lastBits < 8) {
        uint32_t last = static_cast<unsigned char>(range.back()) & lowMask(lastBits);
        if (packed) {
            // A packed target takes just the used bits; the plain branch needs a whole byte, with
            // the unused bits already masked to zero.
            writeBits(last, lastBits);
        } else {
            char c = static_cast<char>(last);
            putRawBytes(&c, 1);
        }
    }
}

// ---------------------------------------------------------------- scrambler

void PackedData::scramble(uint32_t seed, int fromBit)
{
    constexpr int kScramblerStream = 3;
    // Stream 3 of the global service; without one, a private instance of the
    // same generator gives the same keystream rather than no scrambling at all.
    std::optional<RandomSystem> local;
    RandomSystem* keys = gRandomSystem ? gRandomSystem : &local.emplace();
    keys->setSeed(kScramblerStream, seed);
    unsigned char* data = reinterpret_cast<unsigned char*>(bytes_.data());
    int size = bytes_.count();
    uint32_t key = 0;
    // The start rounds up to a whole byte: fromBit 12 begins at byte 2, and bits 12 to 15 stay as
    // they were.
    for (int i = (std::max(fromBit, 0) + 7) / 8, k = 0; i < size; ++i, ++k) {
        if (k % 4 == 0)
            key = keys->step(kScramblerStream);
        data[i] ^= static_cast<unsigned char>(key >> (8 * (k % 4)));
    }
    // Padding above the last written bit stays clear.
    if (size > 0 && bitCount_ % 8 != 0)
        data[size - 1] &= static_cast<unsigned char>(lowMask(bitCount_ % 8));
}

void PackedData::unscramble(uint32_t seed, int fromBit) { scramble(seed, fromBit); }

// ---------------------------------------------------------------- object mode

void PackedData::attachObject(PackedDataObject* previous)
{
    objectMode_ = true;
    if (object_)
        object_->clear();
    else
        object_ = new PackedDataObject;
    object_->stream_ = this;
    object_->previous_ = previous;
    object_->reserveLike(previous);
}

void PackedData::startObject(PackedDataObject* previous, bool useTreeMask)
{
    attachObject(previous);
    object_->sequence_ = sequence_;
    object_->acknowledged_ = acknowledged_;
    object_->useTreeMask_ = useTreeMask;
}

// The change mask comes first in the stored object, so it is read here before any field, once the
// settings above are in place.
void PackedData::startObjectRead(PackedDataObject* previous, bool useTreeMask)
{
    attachObject(previous);
    object_->sequence_ = sequence_;
    object_->acknowledged_ = acknowledged_;
    object_->useTreeMask_ = useTreeMask;
    object_->readChangeMask();
}

// Object mode ends before writeParms runs, so the object is written out with the stream back in
// plain field mode. The stream still owns the object until releaseObject or clear.
void PackedData::finishObject(bool write)
{
    objectMode_ = false;
    direct_ = false;
    if (write && object_)
        object_->writeParms();
}

// Recomputes the flags before counting, so the answer covers the fields recorded so far. No object
// means no changes.
bool PackedData::objectHasChanges()
{
    if (!object_)
        return false;
    object_->computeChangeFlags();
    return object_->countChanged() > 0;
}

// The caller takes ownership, and the stream forgets the object. It can be handed back through
// recycleObject.
PackedDataObject* PackedData::releaseObject()
{
    PackedDataObject* o = object_;
    object_ = nullptr;
    objectMode_ = false;
    direct_ = false;
    return o;
}

// Takes ownership of a finished object to spare the next one an allocation. The stream keeps one
// at most, so when it already holds another, this one is deleted; passing the held object itself
// changes nothing.
void PackedData::recycleObject(PackedDataObject* done)
{
    if (!done || done == object_)
        return;
    if (object_) {
        delete done;
        return;
    }
    done->clear();
    object_ = done;
}

void PackedData::clearObjectMode()
{
    objectMode_ = false;
    direct_ = false;
}

// ---------------------------------------------------------------- bit fields

void packBitField(int value, int bits, int shift, int& word)
{
    if (bits < 1 || shift < 0 || shift > 31)
        return;
    uint32_t v = static_cast<uint32_t>(value) & lowMask(bits);
    word = static_cast<int>(static_cast<uint32_t>(word) | (v << shift));
}

// The result is never sign-extended: 83 with 3 bits at shift 4 gives 5, and a -1 packed into 3
// bits comes back as 7. An invalid width or shift leaves value untouched.
void unpackBitField(int word, int bits, int shift, int& value)
{
    if (bits < 1 || shift < 0 || shift > 31)
        return;
    value = static_cast<int>(static_cast<uint32_t>(word >> shift) & lowMask(bits));
}
