/*
 * Checks that SafePtr pointers read null once their target is destroyed, and that SimpleData
 * reports a change of definition once through readDefinition. The pointer tests count
 * registrations with getSafePtrCount while pointers are copied, repointed and destroyed, then
 * destroy the target and read the pointers back. The SimpleData test loads two entries into the
 * global database and counts the calls a small subclass receives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/database/Database.h"
#include "engine/objects/SimpleData.h"

namespace {

class Target : public SafeClass {
public:
    int value = 7;
};

// Exists to give base a pointer of another type to be built from.
class Derived : public Target {};

// Counts the announcements of definition changes.
class Definition : public SimpleData {
public:
    void readDefinition(DatabaseEntry* entry) override
    {
        ++reads;
        last = entry;
    }
    int reads = 0;
    DatabaseEntry* last = nullptr;
};

} // namespace

TEST(SafePtr, EveryPointerToADestroyedTargetReadsNull)
{
    auto target = std::make_unique<Target>();
    SafePtr<Target> a(target.get());
    SafePtr<Target> b;
    b = target.get();
    SafePtr<Target> copy(a);
    SafePtr<Target> assigned;
    assigned = b;
    std::vector<SafePtr<Target>> many(10, a); // copies made while the vector grows
    // Growing to 40 may move the first ten to new storage. The old ones must sign off as the new
    // ones sign on, or the count below would be too high.
    many.resize(40, b);
    // Built from a null pointer of another type, so it is registered nowhere until the next line
    // gives it the target.
    SafePtr<SafeClass> base(SafePtr<Derived>(nullptr));
    base = target.get();
    // Five named pointers (a, b, copy, assigned, base) plus the 40 in the vector.
    EXPECT_EQ(target->getSafePtrCount(), 5 + 40);
    EXPECT_EQ(copy->value, 7);

    target.reset();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(assigned.get(), nullptr);
    EXPECT_EQ(base.get(), nullptr);
    for (const SafePtr<Target>& p : many)
        EXPECT_FALSE(p);
}

TEST(SafePtr, PointersLeaveTheirTargetsListWhenRepointedOrDestroyed)
{
    Target first, second;
    SafePtr<Target> keep(&first);
    {
        SafePtr<Target> gone(&first);
        SafePtr<Target> moved(&first);
        EXPECT_EQ(first.getSafePtrCount(), 3);
        moved = &second;
        EXPECT_EQ(first.getSafePtrCount(), 2);
        EXPECT_EQ(second.getSafePtrCount(), 1);
        moved = &second; // the same target again stays registered once
        EXPECT_EQ(second.getSafePtrCount(), 1);
    }
    // The inner scope destroyed gone and moved, which leaves keep on first and nothing on second.
    EXPECT_EQ(first.getSafePtrCount(), 1);
    EXPECT_EQ(second.getSafePtrCount(), 0);
    keep = nullptr;
    EXPECT_EQ(first.getSafePtrCount(), 0);

    // A copy of an object is a new target; the original keeps its pointers.
    SafePtr<Target> toFirst(&first);
    Target duplicate(first);
    EXPECT_EQ(duplicate.getSafePtrCount(), 0);
    EXPECT_EQ(first.getSafePtrCount(), 1);
    duplicate = first;
    EXPECT_EQ(first.getSafePtrCount(), 1);
    EXPECT_EQ(toFirst.get(), &first);
}

TEST(SafePtr, PointersLetGoInAnyOrderAndTheRestStillGoNull)
{
    // First, last and middle ones leave; those left and those moved away must
    // still be found when the target goes.
    auto target = std::make_unique<Target>();
    Target other;
    std::vector<std::unique_ptr<SafePtr<Target>>> pointers;
    for (int i = 0; i < 8; ++i)
        pointers.push_back(std::make_unique<SafePtr<Target>>(target.get()));
    pointers[0].reset();
    pointers[7].reset();
    *pointers[3] = &other;
    pointers[5].reset();
    // Eight pointers less the destroyed 0, 5 and 7 and the repointed 3 leaves 1, 2, 4 and 6.
    EXPECT_EQ(target->getSafePtrCount(), 4);
    EXPECT_EQ(other.getSafePtrCount(), 1);
    target.reset();
    for (int i : {1, 2, 4, 6})
        EXPECT_EQ(pointers[static_cast<size_t>(i)]->get(), nullptr) << i;
    EXPECT_EQ(pointers[3]->get(), &other);
    pointers.clear();
    EXPECT_EQ(other.getSafePtrCount(), 0);
}

TEST(SimpleData, DefinitionChangesAreAnnouncedOnce)
{
    Database::create();
    gDatabase->beginSubDatabase("a.gdb", 0, -1);
    // Squire has no Armor of its own. The 4 read from it further down comes from Knight through
    // Base.
    const std::string text = "Knight { Type Class Armor 4 Brave 1 Speed 1.25 }  Squire { Base Knight }";
    gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    DatabaseEntry* knight = gDatabase->findEntry("Knight");
    DatabaseEntry* squire = gDatabase->findEntry("Squire");

    Definition d;
    EXPECT_EQ(d.getDefinition(), nullptr);
    EXPECT_EQ(d.getDefinitionIndex(), -1);
    EXPECT_EQ(d.getName(), "");
    EXPECT_EQ(d.getType(), kDatabaseEntryTypeNone);
    EXPECT_EQ(d.getInt("Armor"), 0);
    // Clearing when there is no definition changes nothing, so it is not announced.
    d.clearDefinition();
    EXPECT_EQ(d.reads, 0);

    d.setDefinition(knight);
    d.setDefinition(knight);
    EXPECT_EQ(d.reads, 1);
    EXPECT_EQ(d.last, knight);
    // Field names match whatever their case, and so do entry names, as "SQUIRE" shows below.
    EXPECT_EQ(d.getInt("armor"), 4);
    EXPECT_TRUE(d.getBool("Brave"));
    EXPECT_FLOAT_EQ(d.getFloat("Speed"), 1.25f);

    d.setDefinition("SQUIRE");
    EXPECT_EQ(d.reads, 2);
    EXPECT_EQ(d.getDefinition(), squire);
    EXPECT_EQ(d.getName(), "Squire");
    EXPECT_EQ(d.getType(), kDatabaseEntryTypeClass);
    EXPECT_EQ(d.getInt("Armor"), 4);

    d.setDefinition(knight->getIndex());
    EXPECT_EQ(d.getDefinitionIndex(), 0);
    EXPECT_EQ(d.reads, 3);

    // An unknown name resolves to no entry. That drops squire, so it counts as a change and is
    // announced with null.
    d.setDefinition("Nobody");
    EXPECT_EQ(d.getDefinition(), nullptr);
    EXPECT_EQ(d.last, nullptr);
    EXPECT_EQ(d.reads, 4);
    // A bad index also gives no entry, but there was none already, so reads stays at 4.
    d.setDefinition(12345);
    EXPECT_EQ(d.reads, 4);

    d.setDefinition(squire);
    d.clearDefinition();
    // Setting squire makes five and clearing it makes six.
    EXPECT_EQ(d.reads, 6);
    EXPECT_EQ(d.last, nullptr);
    Database::destroy();
}
