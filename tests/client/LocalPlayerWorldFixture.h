// The local player on the client beside the real server game on the sample
// World, level 0 opened up around a centre: entities the server writes are
// committed to the client as a state message would bring them.
#pragma once

#include <memory>
#include <vector>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

inline constexpr int kMid = GameClient::kSightGridSide / 2;

class LocalPlayerWorldTest : public SpawnWorldTest {
protected:
    std::string extraDatabase() const override
    {
        return R"(
TestSight overrides GameSystem { ShowLineOfSight 1 }
TestPillar { ModelName "Props/crate.mdl" Radius 3 BlocksSight 1 }
TestCrate { ModelName "Props/crate.mdl" Radius 3 }
TestMapStone { ModelName "Props/crate.mdl" AlwaysUseMapShader 1 MapShader "map/cave" }
TestMapStoneOfLevel { ModelName "Props/crate.mdl" AlwaysUseMapShader 1 UseDefaultMapShader 1 }
)";
    }
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        createClientServices();
        gGameClient = new BaselineGameClient;
        gGameClient->registerUserVars();
        ASSERT_TRUE(gGameClient->createPlayer(false));
        player = gGameClient->getPlayer();
        grid = gGameDefinitions->getGridSize();
        ASSERT_GT(grid, 0.0f);
        ASSERT_TRUE(gGameClient->isLineOfSightActive());
    }
    void TearDown() override
    {
        destroyClientServices();
        SpawnWorldTest::TearDown();
    }

    Entity* add(const char* definition, const Position& at, bool solid)
    {
        Entity* e = addAt(at.level, at.x, at.y);
        e->setDefinition(entry(definition));
        e->setPosition(at);
        e->setMovePosition(at);
        e->setSolid(solid);
        served.push_back(e);
        return e;
    }
    // Every served entity as the server writes it, committed to the client.
    void commit()
    {
        NetState state;
        for (Entity* e : served)
            storeEntity(state, *e);
        gGameClient->reapplyEntities(state);
        // Where the server put them, without the smoothing over the step.
        for (Entity* e : served)
            if (EntityClient* mirror = gGameClient->getEntity(e->getEntityNumber()))
                mirror->snapToTarget();
    }
    Position cellPoint(int x, int y) const
    {
        return centre + Vector2(static_cast<float>(x - kMid) * grid, static_cast<float>(y - kMid) * grid);
    }
    static bool hiddenAt(const GameClient::SightGrid& g, int x, int y)
    {
        return g[static_cast<size_t>(y * GameClient::kSightGridSide + x)] != 0;
    }
    // Level 0 opened up, the centre in its middle.
    void findOpenCentre()
    {
        field = &openField(0);
        centre = cellCentre(0, 60, 60);
    }

    PlayerClient* player = nullptr;
    Level* field = nullptr;
    float grid = 0.0f;
    Position centre;
    std::vector<Entity*> served;
};
