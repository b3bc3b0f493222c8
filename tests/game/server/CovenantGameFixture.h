// The sample game with five covenants: the four sample AI kinds at indices
// 0..3 and, at index 4, the covenant of the local player, who is its hero. The
// covenants are plain server covenants that remember the calls the Game makes
// on them: the AI's and the player's own covenant classes answer those calls
// with behaviour of their own, which these tests do not exercise.
#pragma once

#include <string>
#include <vector>

#include "game/actors/Covenant.h"
#include "game/actors/Player.h"
#include "game/server/SpawnSystem.h"
#include "tests/game/server/GameFixture.h"

class SampleCovenant : public Covenant {
public:
    explicit SampleCovenant(bool player) : player_(player) {}

    bool playerControlled() const override { return player_; }
    Sentient* getHero() const override { return hero; }
    void onWarAgreed(int other) override { note("warAgreed", other); }
    void onRumorStarted(int by) override { note("rumorStarted", by); }
    void onRaidedBy(int by) override { note("raidedBy", by); }
    void onQuestEvent() override { note("questEvent", -1); }
    void onTreatyCancelled(int canceller, int victim, int treaty) override
    {
        calls.push_back("treatyCancelled " + std::to_string(canceller) + " " + std::to_string(victim) + " " +
                        std::to_string(treaty));
    }
    void onTradeRouteCancelled(int canceller, int victim, int size) override
    {
        calls.push_back("routeCancelled " + std::to_string(canceller) + " " + std::to_string(victim) + " " +
                        std::to_string(size));
    }
    void onTradeExecuted(const TradeOffer&, int side, int other) override { note("tradeExecuted", side * 10 + other); }
    void onTradeBetween(const TradeOffer&, int a, int b) override { note("tradeBetween", a * 10 + b); }
    void forgetCovenant(Covenant* covenant) override { note("forget", covenant->getOwnIndex()); }
    void joinSharedAdventure(int covenant) override { note("sharedAdventure", covenant); }
    void joinRaid(int requester, int target) override { note("joinRaid", requester * 10 + target); }
    void destroyCovenant(Covenant*, bool, bool) override { setEliminated(true); }
    // The powers stay as a test sets them.
    void updatePeoplePower() override {}
    void updateItemsPower() override {}

    Sentient* hero = nullptr;
    std::vector<std::string> calls;

private:
    void note(const char* what, int value) { calls.push_back(std::string(what) + " " + std::to_string(value)); }
    bool player_;
};

class CovenantGameTest : public GameTest {
protected:
    static constexpr int kAiCount = 4;
    static constexpr int kPlayerCovenant = 4;

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        static const char* const kKinds[] = {"Human", "Stoneguild", "Thornwardens", "AshenPact", "Human"};
        for (int i = 0; i < 5; ++i) {
            auto* covenant = new SampleCovenant(i == kPlayerCovenant);
            covenant->setDefinition(kKinds[i]);
            covenant->setPosition(Position(0, Vector2(400.0f + 300.0f * static_cast<float>(i), 600.0f)));
            game->addCovenant(covenant);
            covenants.push_back(covenant);
        }
        game->setAiCovenantCount(kAiCount);
        covenant(kPlayerCovenant).setName("Tessaly's Band");
        player = addPlayer();
        covenant(kPlayerCovenant).hero = player;
        link.localPlayer = player->getEntityNumber();
    }

    void TearDown() override
    {
        // The game goes first: its chests and covenants know the spawn system.
        Game::destroy();
        SpawnSystem::destroy();
        GameTest::TearDown();
    }

    Player* addPlayer()
    {
        auto* p = static_cast<Player*>(addAt(0, 1000.0f, 1000.0f, new Player()));
        p->setCovenantIndex(kPlayerCovenant);
        return p;
    }

    SampleCovenant& covenant(int i) { return *covenants[static_cast<size_t>(i)]; }
    String name(int i) const { return game->getCovenantName(i); }
    // Both sides, quietly and without consequences.
    void bind(int a, int b, CovenantTreaty treaty)
    {
        covenant(a).setTreaty(b, treaty);
        covenant(b).setTreaty(a, treaty);
    }
    // The msg commands the first player received, in order.
    std::vector<std::string> messages() const { return commandsTo(player->getEntityNumber()); }
    static std::string msg(int kind, const String& text)
    {
        return "msg " + std::to_string(kind) + " \"" + text.c_str() + "\"";
    }
    int countSounds(const char* file) const
    {
        int n = 0;
        for (const RecordingLink::Sound& s : link.sounds)
            n += s.file == file;
        return n;
    }
    void clearRecords()
    {
        link.commands.clear();
        link.sounds.clear();
        for (SampleCovenant* c : covenants)
            c->calls.clear();
    }

    std::vector<SampleCovenant*> covenants;
    Player* player = nullptr;
};
