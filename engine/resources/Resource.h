// Resources: objects built from a file's bytes by the processor of the file's
// extension, kept in the slots of the ResourceSystem and reached through
// reference-counted handles.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

class Resource {
public:
    Resource() = default;
    // Frees the data it owns through the memory accounting.
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    virtual void printInfo();
    virtual int getSubType() const { return -1; }

    // Clear: the resource forgets the data, and the loader frees the buffer
    // once the create function has returned.
    void setOwnsData(bool owns);
    bool ownsData() const { return ownsData_; }
    // The loader's buffer, kept by the resource (freed with it while it owns data).
    void setData(void* data, uint32_t size);
    void* getData() const { return data_; }
    uint32_t getSize() const { return size_; }

    int getSlotIndex() const { return slotIndex_; }
    void setSlotIndex(int slot) { slotIndex_ = slot; }
    // The name of its slot.
    String getName() const;

private:
    void* data_ = nullptr;
    uint32_t size_ = 0;
    bool ownsData_ = true;
    int32_t slotIndex_ = -1;
};

// A plain text file: its bytes as they were read.
class TextResource : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    // The stand-in for a missing file: no text.
    static Resource* createEmpty(const String& name);

    String getText() const;
};

// A slot of the resource system, holding one reference while it holds one.
class ResourceHandle {
public:
    ResourceHandle() = default;
    ResourceHandle(const ResourceHandle& other);
    ResourceHandle& operator=(const ResourceHandle& other);
    ~ResourceHandle();

    // Takes the slot with a new reference, releasing the one held before.
    void unsafeSetIndex(int slot);
    int getIndex() const { return index_; }
    bool isValid() const { return index_ != -1; }

private:
    friend class ResourceSystem;
    void releaseSlot();

    int32_t index_ = -1;
};
