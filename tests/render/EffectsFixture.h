// The effects on the graphics service without a display (BatchFixture.h): the
// manager, random stream 0 seeded, owners that are scripted render entities
// and definitions read from text, handed to the instances directly.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/resources/ResourceSystem.h"
#include "render/RenderUi.h"
#include "render/effects/EffectManager.h"
#include "tests/render/BatchFixture.h"
#include "tests/render/ScriptedOwner.h"

// The client's answers for the effects.
class EffectsClient : public ScriptedClient {
public:
    EntityBase* getPlayerEntity() const override { return player; }
    EntityBase* getEntity(int number) const override
    {
        return number >= 0 && number < static_cast<int>(entities.size()) ? entities[static_cast<size_t>(number)]
                                                                         : nullptr;
    }
    EntityBase* player = nullptr;
    std::vector<EntityBase*> entities;
};

class EffectsUi : public RenderUi {
public:
    bool isShowingEffects() const override { return showingEffects; }
    bool showingEffects = false;
};

class EffectsTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // Requests give handles (the names the find rules compare); nothing loads.
        ResourceSystem::create();
        RandomSystem::create();
        RandomSystem::seedStream(0, 1234);
        EffectManager::create();
        graphics->setClient(&client);
        graphics->setUi(&ui);
    }
    void TearDown() override
    {
        EffectManager::destroy();
        graphics->setClient(nullptr);
        graphics->setUi(nullptr);
        RandomSystem::destroy();
        ResourceSystem::destroy();
        BatchTest::TearDown();
    }

    template <class Definition>
    static std::unique_ptr<Definition> read(const char* text)
    {
        auto definition = std::make_unique<Definition>();
        TokenParser parser;
        parser.setText(text, static_cast<int>(std::strlen(text)), false);
        definition->read(parser, "test");
        return definition;
    }

    EffectsClient client;
    EffectsUi ui;
};
