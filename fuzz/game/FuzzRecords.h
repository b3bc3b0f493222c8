// Saved records in fuzz input: read from the bytes, and written back to be
// read again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/PackedData.h"

// The bytes as a stream to read, quiet about what it refuses.
inline void readInput(PackedData& stream, const uint8_t* data, size_t size, bool packed)
{
    stream.packed = packed;
    stream.setQuiet(true);
    stream.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    stream.rewind();
}

// A saved record: the first byte's low bit picks the encoding, the rest is the
// record. False for an empty input and for one larger than any record.
inline bool readRecordInput(PackedData& record, const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return false;
    readInput(record, data + 1, size - 1, (data[0] & 1) != 0);
    return true;
}

// A record whose first byte (there must be one) holds the encoding in its high
// bit and the save version in the rest; the version. The stream is rewound.
inline int readVersionedRecord(PackedData& stream, const uint8_t* data, size_t size)
{
    stream.packed = (data[0] & 0x80) != 0;
    stream.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    stream.rewind();
    return data[0] & 0x7f;
}

// The object's save record written in the encoding and rewound, to be read again.
template <class T>
PackedData writeSaveRecord(const T& object, bool packed)
{
    PackedData record;
    record.packed = packed;
    object.writeSaveData(record);
    record.rewind();
    return record;
}
