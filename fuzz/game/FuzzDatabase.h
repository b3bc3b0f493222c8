// What the game fuzz targets without a running game share: a database of one
// file's text (the input, or the target's own entries) with the game
// definitions read from it, and saved records whose first byte says how they
// were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"

// A new database of the text as one file in the given parent slot.
inline void createFuzzDatabase(const char* text, size_t size, int parent)
{
    Database::create();
    gDatabase->beginSubDatabase("fuzz.gdb", 0, parent);
    gDatabase->readEntries(text, static_cast<int>(size));
}

inline void createFuzzDatabase(const char* text, int parent) { createFuzzDatabase(text, std::strlen(text), parent); }

// The same, and the game definitions read from it.
inline void createFuzzDefinitions(const char* text, size_t size, int parent)
{
    createFuzzDatabase(text, size, parent);
    GameDefinitions::create();
}

inline void destroyFuzzDefinitions()
{
    GameDefinitions::destroy();
    Database::destroy();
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
