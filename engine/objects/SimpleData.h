// Objects defined by a database entry, and pointers that go null when their
// target is destroyed.
#pragma once

#include <type_traits>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/database/Database.h"

// The root of every object whose properties come from a database entry. A
// subclass reads its keys in readDefinition, once per change of entry.
class SimpleData {
public:
    SimpleData() = default;
    virtual ~SimpleData() = default;

    virtual int getInt(const String& key) const;
    virtual bool getBool(const String& key) const;
    virtual float getFloat(const String& key) const;
    virtual void readDefinition(DatabaseEntry* entry);

    // The same entry again does nothing; any change is announced once.
    void setDefinition(DatabaseEntry* entry);
    void setDefinition(int index);
    void setDefinition(const String& name);
    void clearDefinition();

    DatabaseEntry* getDefinition() const { return definition_; }
    int getDefinitionIndex() const;
    String getName() const;
    DatabaseEntryType getType() const;

private:
    DatabaseEntry* definition_ = nullptr;
};

class SafeClass;

// The untyped half of SafePtr: registered with its target while it has one.
// The pointers of one target are linked through themselves, so pointing and
// letting go take no allocation and no walk, however many point at it.
class SafePtrBase {
public:
    SafePtrBase() = default;
    SafePtrBase(const SafePtrBase& other) { setSafePtr(other.target_); }
    SafePtrBase& operator=(const SafePtrBase& other)
    {
        if (this != &other)
            setSafePtr(other.target_);
        return *this;
    }
    ~SafePtrBase() { setSafePtr(nullptr); }

    // The one way a safe pointer changes target.
    void setSafePtr(SafeClass* target);
    SafeClass* getTarget() const { return target_; }

private:
    friend class SafeClass;
    SafeClass* target_ = nullptr;
    SafePtrBase* previous_ = nullptr;
    SafePtrBase* next_ = nullptr;
};

// An object that safe pointers can point at: destroying it nulls them all.
class SafeClass : public SimpleData {
public:
    SafeClass() = default;
    // A copy is a new target: the original's pointers stay with the original.
    SafeClass(const SafeClass& other) : SimpleData(other) {}
    SafeClass& operator=(const SafeClass& other)
    {
        SimpleData::operator=(other);
        return *this;
    }
    ~SafeClass() override;

    int getSafePtrCount() const { return safePtrCount_; }

private:
    friend class SafePtrBase;
    void addSafePtr(SafePtrBase* pointer);
    void removeSafePtr(SafePtrBase* pointer);

    SafePtrBase* firstSafePtr_ = nullptr;
    int safePtrCount_ = 0;
};

template <class T>
class SafePtr : public SafePtrBase {
public:
    SafePtr() = default;
    SafePtr(T* target) { setSafePtr(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SafePtr(const SafePtr<U>& other)
    {
        setSafePtr(static_cast<T*>(other.get()));
    }
    SafePtr& operator=(T* target)
    {
        setSafePtr(target);
        return *this;
    }

    // Targets are only ever set from a T, so the cast gives back that T.
    T* get() const { return static_cast<T*>(getTarget()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};
