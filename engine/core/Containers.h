// The program's collection templates: standard containers plus the few
// operations the code uses everywhere. Nothing is deleted implicitly.
#pragma once

#include <deque>
#include <list>
#include <map>
#include <type_traits>
#include <vector>

#include "engine/core/String.h"

// A vector with int indices and linear searches by ==. When it holds pointers, erasing or clearing
// drops only the pointers; the objects go through deleteAtIndex or deleteMembers.
template <class T>
class Array : public std::vector<T> {
public:
    using std::vector<T>::vector;
    Array() = default;

    int count() const { return static_cast<int>(this->size()); }
    bool validIndex(int index) const { return index >= 0 && static_cast<size_t>(index) < this->size(); }

    int find(const T& value) const
    {
        for (size_t i = 0; i < this->size(); ++i)
            if ((*this)[i] == value)
                return static_cast<int>(i);
        return -1;
    }

    // Returns true only when the value was added. The search makes each call linear in the size.
    bool push_backUnique(const T& value)
    {
        if (find(value) >= 0)
            return false;
        this->push_back(value);
        return true;
    }

    // Duplicates within other are dropped as well: adding {4, 4, 5} to {5} gives {5, 4}.
    void push_backUnique(const Array& other)
    {
        for (const T& v : other)
            push_backUnique(v);
    }

    // Ignoring a bad index is what lets remove pass on the -1 of a failed find.
    void removeAtIndex(int index)
    {
        if (validIndex(index))
            this->erase(this->begin() + index);
    }

    void remove(const T& value) { removeAtIndex(find(value)); }

    // Later elements move down by one, so a loop that deletes while counting up must not advance
    // after a deletion.
    void deleteAtIndex(int index)
    {
        static_assert(std::is_pointer_v<T>, "deleteAtIndex needs an array of pointers");
        if (!validIndex(index))
            return;
        auto it = this->begin() + index;
        delete *it;
        this->erase(it);
    }

    // Null members are fine, as delete ignores them, but a pointer held twice would be deleted
    // twice.
    void deleteMembers()
    {
        static_assert(std::is_pointer_v<T>, "deleteMembers needs an array of pointers");
        for (T p : *this)
            delete p;
        this->clear();
    }
};

template <class T>
class LinkedList : public std::list<T> {
public:
    using std::list<T>::list;
    LinkedList() = default;

    // Unlike std::list::remove, only the first equal node goes.
    void remove(const T& value)
    {
        for (auto it = this->begin(); it != this->end(); ++it)
            if (*it == value) {
                // The value may be a reference into this very node, so neither it nor the iterator
                // may be used after the erase.
                this->erase(it);
                return;
            }
    }

    // A pointer that is not in the list is left alone and its object is not deleted.
    void deleteMember(T pointer)
    {
        static_assert(std::is_pointer_v<T>, "deleteMember needs a list of pointers");
        for (auto it = this->begin(); it != this->end(); ++it)
            if (*it == pointer) {
                delete pointer;
                this->erase(it);
                return;
            }
    }

    void deleteMembers()
    {
        static_assert(std::is_pointer_v<T>, "deleteMembers needs a list of pointers");
        for (T p : *this)
            delete p;
        this->clear();
    }
};

// Case-blind ordering of String keys.
struct NonCaseStringCompare {
    // Keys that differ only in case are equivalent, so a unique map ordered by this holds "Door"
    // and "door" as one key.
    bool operator()(const String& a, const String& b) const { return a.compareNoCase(b) < 0; }
};

// Ordered multimap; equal keys keep their insertion order.
template <class K, class V, class Compare = std::less<K>>
class AssociativeMap : public std::multimap<K, V, Compare> {
public:
    using std::multimap<K, V, Compare>::multimap;
    AssociativeMap() = default;

    void deleteMembers()
    {
        static_assert(std::is_pointer_v<V>, "deleteMembers needs pointer values");
        for (auto& kv : *this)
            delete kv.second;
        this->clear();
    }
};

// Inserting under a key already present keeps the old value; assigning through operator[] replaces
// it, and a replaced pointer's object is not deleted.
template <class K, class V, class Compare = std::less<K>>
class AssociativeUniqueMap : public std::map<K, V, Compare> {
public:
    using std::map<K, V, Compare>::map;
    AssociativeUniqueMap() = default;

    void deleteMembers()
    {
        static_assert(std::is_pointer_v<V>, "deleteMembers needs pointer values");
        for (auto& kv : *this)
            delete kv.second;
        this->clear();
    }
};

// Popping an empty stack does nothing, but top needs at least one element, so test empty first.
template <class T>
class Stack {
public:
    void push(const T& v) { items_.push_back(v); }
    void pop()
    {
        if (!items_.empty())
            items_.pop_back();
    }
    T& top() { return items_.back(); }
    const T& top() const { return items_.back(); }
    bool empty() const { return items_.empty(); }
    int size() const { return static_cast<int>(items_.size()); }
    void clear()
    {
        while (!empty())
            pop();
    }

    // Moves the other stack's elements here one by one from its top: they arrive reversed.
    void pushStack(Stack& other)
    {
        // With 1, 2, 3 pushed there, an empty stack here ends with 1 on top. The other stack must
        // be a different object, since otherwise each round pushes and pops the same element
        // without end.
        while (!other.empty()) {
            push(other.top());
            other.pop();
        }
    }

private:
    std::deque<T> items_;
};

// First in, first out. As with Stack, pop tolerates an empty queue while front does not.
template <class T>
class Queue {
public:
    void push(const T& v) { items_.push_back(v); }
    void pop()
    {
        if (!items_.empty())
            items_.pop_front();
    }
    T& front() { return items_.front(); }
    const T& front() const { return items_.front(); }
    bool empty() const { return items_.empty(); }
    int size() const { return static_cast<int>(items_.size()); }

private:
    std::deque<T> items_;
};
