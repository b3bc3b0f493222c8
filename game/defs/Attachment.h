// A model an entity carries on one of its model's tags (a plume, a weapon, a
// torch), read from a database entry of type Attachment. An attachment may
// instead stand for a random choice among attachments listed before it.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"

class Attachment : public SimpleData {
public:
    Attachment() = default;
    // The random choices belong to the game definitions.
    ~Attachment() override = default;

    // ModelName, SkinName, TagName, Scale, then each RandomAttachment value that
    // names an attachment already loaded.
    void readDefinition(DatabaseEntry* entry) override;

    // This record without random choices; else one of them, each value equally likely.
    Attachment* pickRandom();

    String modelName;
    String skinName;
    // The carrier's model tag it hangs on.
    String tagName;
    // 1 until the definition is read; then the key's value, 0 when absent.
    float scale = 1.0f;
    Array<Attachment*> randomAttachments;
};
