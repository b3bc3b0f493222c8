/*
 * Ties a file's bytes to the resource that may own them, and keeps slot reference counts in step
 * with the lifetimes of handles. Handles skip the counting once gResourceSystem is null, as it is
 * while the system deletes its resources.
 */
#include "engine/resources/Resource.h"

#include "engine/core/Report.h"
#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"

Resource::~Resource()
{
    if (ownsData_)
        MemorySystem::free(data_);
}

void Resource::printInfo()
{
    reportLine("This type doesn't support printInfo yet (ask a programmer if really needed)\n");
}

void Resource::setOwnsData(bool owns)
{
    ownsData_ = owns;
    if (!owns) {
        data_ = nullptr;
        size_ = 0;
    }
}

void Resource::setData(void* data, uint32_t size)
{
    data_ = data;
    size_ = size;
}

// Empty until the loader has put the resource in its slot, so a create function must use its name
// argument.
String Resource::getName() const { return gResourceSystem ? gResourceSystem->getSlotName(slotIndex_) : String(); }

Resource* TextResource::create(const String&, void* data, uint32_t size, int)
{
    auto* text = new TextResource;
    text->setData(data, size);
    return text;
}

Resource* TextResource::createEmpty(const String&) { return new TextResource; }

String TextResource::getText() const
{
    if (!getData())
        return String();
    // The loader's buffer is exactly the file's size with no terminator, so the length is passed.
    return String(std::string(static_cast<const char*>(getData()), getSize()));
}

ResourceHandle::ResourceHandle(const ResourceHandle& other) : index_(other.index_)
{
    if (index_ != -1 && gResourceSystem)
        gResourceSystem->addReference(*this);
}

ResourceHandle& ResourceHandle::operator=(const ResourceHandle& other)
{
    if (this == &other)
        return *this;
    // The new reference first, so a slot shared by both never drops to none.
    const int32_t old = index_;
    index_ = other.index_;
    if (index_ != -1 && gResourceSystem)
        gResourceSystem->addReference(*this);
    if (old != -1 && gResourceSystem)
        gResourceSystem->releaseSlot(old);
    return *this;
}

ResourceHandle::~ResourceHandle() { releaseSlot(); }

void ResourceHandle::unsafeSetIndex(int slot)
{
    // Releasing first could take a count of 1 to 0 and queue the slot for unloading.
    if (slot == index_)
        return;
    releaseSlot();
    index_ = slot;
    if (index_ != -1 && gResourceSystem)
        gResourceSystem->addReference(*this);
}

void ResourceHandle::releaseSlot()
{
    if (index_ != -1 && gResourceSystem)
        gResourceSystem->releaseSlot(index_);
    // Cleared even without a system, so a second call releases nothing.
    index_ = -1;
}
