/*
 * Builds the definition records from the database, answers lookups on them and converts entry
 * references to and from packed streams. Loading adds the quality variants of items to the
 * database first, then fills one list after another, each on top of those before it. The lookups
 * afterwards are const and scan or index the finished lists, giving null, empty text or a neutral
 * value when nothing fits. Weighted picks depend on totals summed when the quest list was loaded,
 * so list and totals must change together.
 */
#include "game/defs/GameDefinitions.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/defs/Attachment.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/CovenantTrait.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NpcChat.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/SkillTree.h"
#include "game/quests/defs/QuestDefinition.h"
#include "render/model/ModelResource.h"

GameDefinitions* gGameDefinitions = nullptr;

// ---------------------------------------------------------------------------
// Life cycle

void GameDefinitions::create()
{
    // A second call keeps the loaded object, so record pointers handed out earlier stay valid.
    if (gGameDefinitions)
        return;
    gGameDefinitions = new GameDefinitions();
    gGameDefinitions->loadAll();
}

void GameDefinitions::destroy()
{
    // The global pointer is cleared only after the delete, so it still holds the old address while
    // the records are being destroyed.
    delete gGameDefinitions;
    gGameDefinitions = nullptr;
    // The placement sizes are kept by ModelResource, not by this object, so deleting the
    // definitions does not reset them.
    ModelResource::setPlacementSizes(0.0f, 0);
}

// The enumeration tables are filled before main runs (GameEnums.cpp), so
// there is nothing to fill here.
GameDefinitions::GameDefinitions() = default;

// The lists delete their records; here every record class is complete.
GameDefinitions::~GameDefinitions() = default;

// ---------------------------------------------------------------------------
// Loading

// Each step sees what the earlier ones made: the character classes look skill
// trees up by name, and the monsters need the classes, chats and attachments.
// A skill finds only the skills before it, so per-level entries come first. A
// class's index is set before the next class loads, which finds its base by it.
void GameDefinitions::loadAll()
{
    createQualityVariants();
    skillDefinitions_.load(kDatabaseEntryTypeSkill);
    skillTrees_.load(kDatabaseEntryTypeSkillTree);
    characterClasses_.load(kDatabaseEntryTypeClass, [](CharacterClass& c, int index) { c.classIndex = index; });
    // Needs the class list just loaded. The lookup answers 0 when the entry is absent, which can't
    // be told apart from the first class.
    genericMonsterClassIndex_ = getCharacterClassIndexByEntryName("ClassMonsterGeneric");
    covenantDefinitions_.load(kDatabaseEntryTypeCovenant);
    covenantTraits_.load(kDatabaseEntryTypeCovenantTrait, [](CovenantTrait& t, int index) { t.setIndex(index); });
    attachments_.load(kDatabaseEntryTypeAttachment);
    npcChats_.load(kDatabaseEntryTypeNpcChat);
    loadGameSystem();
    loadMonsters();
}

void GameDefinitions::createQualityVariants()
{
    // A repeated call would add every variant again. Without a database the flag stays unset, so a
    // later call can still do the work.
    if (qualityVariantsCreated_ || !gDatabase)
        return;
    static const DatabaseKey kArtifact("Artifact"), kUnique("Unique"), kSet("Set");
    static const struct {
        DatabaseKey key;
        int levelChange;
    } kQualities[] = {
        {DatabaseKey("QualityTerrible"), -2},
        {DatabaseKey("QualityPoor"), -1},
        {DatabaseKey("QualityGood"), 1},
        {DatabaseKey("QualityExcellent"), 2},
    };
    // Variants are appended to the flat order and made at run time, which keeps
    // them from getting variants of their own: the walk can end where the
    // entries stood when it began.
    Array<const SubDatabase*> reported;
    const int count = gDatabase->getEntryCount();
    for (int position = 0; position < count; ++position) {
        DatabaseEntry* e = gDatabase->getEntryAt(position);
        if (e->isCreatedAtRunTime() || e->isBaseOnly() || e->getType() != kDatabaseEntryTypeItem)
            continue;
        // Artifacts, unique items and members of a set keep their single quality.
        if (e->getBool(kArtifact) || e->getBool(kUnique) || !e->getString(kSet).empty())
            continue;
        for (const auto& quality : kQualities) {
            // True also covers an item without a text for this quality, so the remaining qualities
            // are still tried.
            if (addQualityVariant(e, quality.key, quality.levelChange))
                continue;
            // A full parent slot has been reported by the database; a missing
            // one is reported here, once per file.
            const SubDatabase* file = gDatabase->getSubDatabase(e);
            if (file && file->parentIndex == -1 && reported.push_backUnique(file))
                reportError("Can't create quality variants of the items of %s: it has no parent index in the "
                            "database list!\n",
                            file->name.c_str());
            // The failure concerns the slot that all variants of this item need, so its other
            // qualities are given up; the walk goes on with the next item.
            break;
        }
    }
    qualityVariantsCreated_ = true;
}

// Makes a thin entry based on the item: only the quality name and the level are written, and other
// keys are found through the base. An item "Sword" with the text "Fine" for the quality gives
// "Sword-Fine".
bool GameDefinitions::addQualityVariant(DatabaseEntry* item, const DatabaseKey& qualityKey, int levelChange)
{
    static const DatabaseKey kItemLevel("ItemLevel");
    const String& quality = item->getString(qualityKey);
    if (quality.empty())
        return true;
    DatabaseEntry* variant = gDatabase ? gDatabase->createEntry(item->getName() + "-" + quality, item) : nullptr;
    if (!variant)
        return false;
    // The sum is taken in 64 bits so that a level near the 32-bit limit can't overflow before the
    // clamp. Level 10 with a change of 2 gives 12; level 1 with a change of -2 gives -1, raised to
    // 1.
    const int64_t level = std::clamp<int64_t>(int64_t{item->getInt(kItemLevel, 0)} + levelChange, 1, INT32_MAX);
    variant->addKeyValue("Base", item->getName());
    variant->addKeyValue("QualityName", quality);
    variant->addKeyValue("ItemLevel", String::format("%d", static_cast<int>(level)));
    return true;
}

void GameDefinitions::loadQuestDefinitions()
{
    questDefinitions_.load(kDatabaseEntryTypeQuest);
    // The totals start from zero so that loading again doesn't add to the old sums.
    totalQuestChance_ = 0.0f;
    totalEventChance_ = 0.0f;
    for (const QuestDefinition* q : questDefinitions_) {
        totalQuestChance_ += q->randomQuestChance;
        totalEventChance_ += q->randomEventChance;
    }
}

// ---------------------------------------------------------------------------
// Lookups

CovenantDefinition* GameDefinitions::getCovenantDefinition(int index) const { return covenantDefinitions_.at(index); }

int GameDefinitions::getCovenantDefinitionIndex(const String& name) const
{
    return covenantDefinitions_.indexOfEntryName(name);
}

CovenantTrait* GameDefinitions::getCovenantTrait(int index) const { return covenantTraits_.at(index); }

CovenantTrait* GameDefinitions::findCovenantTrait(const String& name) const
{
    return covenantTraits_.findByEntryName(name);
}

NpcChat* GameDefinitions::findNpcChat(const String& name) const { return npcChats_.findByEntryName(name); }

String GameDefinitions::getGameSystemText(const String& key) const
{
    return gameSystem_ ? gameSystem_->getString(key) : String();
}

QuestDefinition* GameDefinitions::getQuestDefinitionOfType(QuestType type) const
{
    for (QuestDefinition* q : questDefinitions_)
        if (q->questType == type)
            return q;
    return nullptr;
}

QuestDefinition* GameDefinitions::getQuestDefinitionOfEntry(const DatabaseEntry* entry) const
{
    // Compares addresses, not names: it matches only the very entry a definition was loaded from.
    for (QuestDefinition* q : questDefinitions_)
        if (q->getDefinition() == entry)
            return q;
    return nullptr;
}

// Walks the list adding up chances until the sum passes the drawn number. With chances 1, 0 and 3
// the total is 4: a draw of 0.5 takes the first, and a draw of 1 or 2.5 takes the third. The total
// must be the sum of the same field over the same list, or the odds shift.
DatabaseEntry* GameDefinitions::pickWeighted(float total, float QuestDefinition::*chance) const
{
    const float r = RandomSystem::randomScaled(total, 0);
    float sum = 0.0f;
    for (const QuestDefinition* q : questDefinitions_) {
        sum += q->*chance;
        // The strict comparison keeps a definition of chance 0 from being picked, and makes a
        // total of 0 end in null.
        if (sum > r)
            return q->getDefinition();
    }
    return nullptr;
}

DatabaseEntry* GameDefinitions::pickRandomQuestEntry() const
{
    return pickWeighted(totalQuestChance_, &QuestDefinition::randomQuestChance);
}

DatabaseEntry* GameDefinitions::pickRandomEventEntry() const
{
    return pickWeighted(totalEventChance_, &QuestDefinition::randomEventChance);
}

String GameDefinitions::getFontName(int fontType) const
{
    if (mFontNames.validIndex(fontType))
        return mFontNames[static_cast<size_t>(fontType)];
    // An empty list has no first font to fall back on, hence the separate test.
    return mFontNames.empty() ? String() : mFontNames[0];
}

float GameDefinitions::getDeathScoreMult(int i) const
{
    return mDeathScoreMult.validIndex(i) ? mDeathScoreMult[static_cast<size_t>(i)] : 1.0f;
}

namespace {

String randomText(const Array<String>& texts)
{
    if (texts.empty())
        return String();
    const int i = RandomSystem::randomInt(texts.count(), 0);
    // A draw outside the list falls back to the first text, which exists because the empty list
    // was handled above.
    return texts.validIndex(i) ? texts[static_cast<size_t>(i)] : texts[0];
}

} // namespace

String GameDefinitions::getRandomWonGameText() const { return randomText(mWonGameTexts); }

String GameDefinitions::getRandomLostGameText() const { return randomText(mLostGameTexts); }

// ---------------------------------------------------------------------------
// References in packed streams

void GameDefinitions::writeEntryRef(int databaseIndex, bool byName, PackedData& stream) const
{
    // A name still finds its entry after the database has been reordered, while an index does not.
    // An index without an entry is written as empty text, so the stream keeps its layout.
    if (byName) {
        const DatabaseEntry* e = gDatabase ? gDatabase->getEntry(databaseIndex) : nullptr;
        stream.writeString(e ? e->getName() : String());
        return;
    }
    stream.writeInt(databaseIndex, 32);
}

// Must be called with the byName the writer used. A save file of version 37 is read as a 32-bit
// index even when byName is set, since names begin with version 38.
DatabaseEntry* GameDefinitions::readEntryRef(PackedData& stream, bool byName, int fileVersion) const
{
    // A failed read yields 0, which would name the first entry of all.
    if (byName && fileVersion >= kFirstNamedRefVersion) {
        // The value is read before the database is tested, so the stream moves past the reference
        // even when null is returned.
        const String name = stream.readString();
        return gDatabase && !stream.isBad() ? gDatabase->findEntry(name) : nullptr;
    }
    const int index = stream.readInt(32);
    // The stream's state is tested after the read because only then does it show whether this read
    // failed.
    return gDatabase && !stream.isBad() ? gDatabase->getEntry(index) : nullptr;
}
