// What the network's fuzz targets share: input cut into datagrams (each a
// 16-bit little-endian length, then that many bytes, fewer when the input
// ends first), the services once per process and no report lines, which
// would only slow the run down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "fuzz/FuzzCheck.h"
#include "tests/net/harness/NetServices.h"

inline void startNetFuzzing(bool services)
{
    if (services) {
        static NetServices running;
    }
    setReportSink([](int, const String&) {});
}

template <class Each>
void forEachDatagram(const uint8_t* data, size_t size, Each each)
{
    size_t pos = 0;
    while (pos + 2 <= size) {
        size_t length = static_cast<size_t>(data[pos]) | static_cast<size_t>(data[pos + 1]) << 8;
        pos += 2;
        if (length > size - pos)
            length = size - pos;
        PackedData datagram;
        datagram.writeBytes(reinterpret_cast<const char*>(data + pos), static_cast<int>(length));
        pos += length;
        if (length > 0)
            each(datagram);
    }
}
