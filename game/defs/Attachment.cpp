/*
 * Reads an attachment record from its database entry and resolves the random choice it may stand
 * for.
 */
#include "game/defs/Attachment.h"

#include "engine/core/RandomSystem.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"

void Attachment::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    static const DatabaseKey kModelName("ModelName"), kSkinName("SkinName"), kTagName("TagName"), kScale("Scale"),
        kRandomAttachment("RandomAttachment");
    // Without an entry the members keep their values; with one, each is overwritten, absent keys
    // included.
    modelName = entry->getString(kModelName);
    skinName = entry->getString(kSkinName);
    tagName = entry->getString(kTagName);
    scale = entry->getFloat(kScale, 0.0f);
    // Only records read before this one are found: never itself or a later one.
    randomAttachments = entry_read::readAttachments(*entry, kRandomAttachment);
}

Attachment* Attachment::pickRandom()
{
    if (randomAttachments.empty())
        return this;
    // The pick is a single step: the chosen record is returned as it is, even if it has random
    // choices of its own.
    const int i = RandomSystem::randomInt(randomAttachments.count(), 0);
    return randomAttachments.validIndex(i) ? randomAttachments[static_cast<size_t>(i)] : randomAttachments[0];
}
