// What the model files' readers and resources share: how a loaded text buffer
// reaches its reader, and how a part is fetched from its handle.
#pragma once

#include <climits>
#include <cstdint>

#include "engine/core/TokenParser.h"
#include "engine/resources/ResourceSystem.h"

// A new resource of type T read from the buffer by read(resource, parser).
// The resource keeps no data, so the loader frees the buffer afterwards.
template <class T, class Read>
T* readTextResource(const void* data, uint32_t size, Read read)
{
    auto* resource = new T;
    resource->setOwnsData(false);
    TokenParser parser;
    parser.setText(data, size > INT_MAX ? INT_MAX : static_cast<int>(size), true);
    read(*resource, parser);
    return resource;
}

// The handle's resource when it is one of type T (waiting for the loader);
// null for an empty handle, a file that could not be made into a resource, or
// a file of another kind named where a T belongs.
template <class T>
T* resourceOf(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    return dynamic_cast<T*>(gResourceSystem->get(handle));
}
