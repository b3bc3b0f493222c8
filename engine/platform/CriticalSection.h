// The abstract lock. Every user makes one with CriticalSection::create, which
// returns the platform's lock; the holder may enter again and must leave as often.
#pragma once

class CriticalSection {
public:
    virtual ~CriticalSection() = default;
    virtual void enter() = 0;
    virtual void leave() = 0;

    // Null until the platform has registered its lock factory.
    static CriticalSection* create();
    using Factory = CriticalSection* (*)();
    static void setFactory(Factory factory);
};

// Holds a lock for a scope; a null lock (no platform yet) holds nothing.
class CriticalSectionScope {
public:
    explicit CriticalSectionScope(CriticalSection* lock) : lock_(lock)
    {
        if (lock_)
            lock_->enter();
    }
    ~CriticalSectionScope()
    {
        if (lock_)
            lock_->leave();
    }
    CriticalSectionScope(const CriticalSectionScope&) = delete;
    CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

private:
    CriticalSection* lock_;
};
