/*
 * Answers property queries from an object's database entry and maintains the safe pointers to it.
 * Without an entry the getters fall back to zero, false or an empty name. Pointers to one target
 * form a doubly linked list headed in that target; setSafePtr keeps list and target in step, and
 * the target's destructor nulls whatever is still linked.
 */
#include "engine/objects/SimpleData.h"

#include "engine/database/Database.h"

int SimpleData::getInt(const String& key) const { return definition_ ? definition_->getInt(key, 0) : 0; }

bool SimpleData::getBool(const String& key) const { return definition_ ? definition_->getBool(key) : false; }

float SimpleData::getFloat(const String& key) const { return definition_ ? definition_->getFloat(key, 0.0f) : 0.0f; }

void SimpleData::readDefinition(DatabaseEntry*) {}

void SimpleData::setDefinition(DatabaseEntry* entry)
{
    if (entry == definition_)
        return;
    // Stored before the call, so getters used inside readDefinition already see the new entry, or
    // none when it is null.
    definition_ = entry;
    readDefinition(entry);
}

// Without a database this clears the definition.
void SimpleData::setDefinition(int index) { setDefinition(gDatabase ? gDatabase->getEntry(index) : nullptr); }

void SimpleData::setDefinition(const String& name) { setDefinition(gDatabase ? gDatabase->findEntry(name) : nullptr); }

void SimpleData::clearDefinition()
{
    if (definition_)
        setDefinition(nullptr);
}

int SimpleData::getDefinitionIndex() const { return definition_ ? definition_->getIndex() : -1; }

String SimpleData::getName() const { return definition_ ? definition_->getName() : String(); }

DatabaseEntryType SimpleData::getType() const { return definition_ ? definition_->getType() : kDatabaseEntryTypeNone; }

void SafePtrBase::setSafePtr(SafeClass* target)
{
    if (target == target_)
        return;
    // A pointer has one pair of links, so it must leave the old list before joining another.
    if (target_)
        target_->removeSafePtr(this);
    target_ = target;
    if (target_)
        target_->addSafePtr(this);
}

void SafeClass::addSafePtr(SafePtrBase* pointer)
{
    pointer->previous_ = nullptr;
    pointer->next_ = firstSafePtr_;
    if (firstSafePtr_)
        firstSafePtr_->previous_ = pointer;
    firstSafePtr_ = pointer;
    ++safePtrCount_;
}

void SafeClass::removeSafePtr(SafePtrBase* pointer)
{
    // No previous pointer means this one is the head, so the head moves on.
    if (pointer->previous_)
        pointer->previous_->next_ = pointer->next_;
    else
        firstSafePtr_ = pointer->next_;
    if (pointer->next_)
        pointer->next_->previous_ = pointer->previous_;
    pointer->previous_ = pointer->next_ = nullptr;
    --safePtrCount_;
}

SafeClass::~SafeClass()
{
    for (SafePtrBase* p = firstSafePtr_; p;) {
        // Saved first, because the links are cleared before the step.
        SafePtrBase* next = p->next_;
        p->target_ = nullptr;
        p->previous_ = p->next_ = nullptr;
        p = next;
    }
    firstSafePtr_ = nullptr;
    safePtrCount_ = 0;
}
