// The client's mirror with the game client behind it, for net_harness and the
// client's fuzz target: the game client reads the game section, the entities,
// the covenant and the local player and applies them after each commit; the
// headless mirror writes the character it was given, walks and keeps the
// record of the commits. Header only: the network's test parts link no game
// client.
#pragma once

#include <cstdint>
#include <cstdio>

#include "client/GameClient.h"
#include "engine/database/Database.h"
#include "net/ClientSystem.h"
#include "tests/net/harness/HeadlessMirror.h"

class GameMirror : public HeadlessMirror {
public:
    // With a dump, a line per entity the game client holds after each commit.
    explicit GameMirror(FILE* dump = nullptr) : dump_(dump) { GameClient::create(); }
    ~GameMirror() override { GameClient::destroy(); }

    // "entity ID SEQUENCE NUMBER ENTRY HEALTH LEVEL X Y", as the server's dump writes it too.
    static void dumpEntity(FILE* f, uint32_t id, int sequence, int number, int definition, int health,
                           const Position& p)
    {
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(definition) : nullptr;
        std::fprintf(f, "entity %u %d %d %s %d %d %.3f %.3f\n", id, sequence, number,
                     entry ? entry->getName().c_str() : "-", health, p.level, static_cast<double>(p.x),
                     static_cast<double>(p.y));
    }

    // What the game client holds: its entities' numbers, entries, health and
    // places, the game section's counts and clock.
    static uint64_t digestGameClient()
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        auto mixFloat = [&](float f) {
            uint32_t bits = 0;
            static_assert(sizeof bits == sizeof f);
            __builtin_memcpy(&bits, &f, sizeof bits);
            mix(bits);
        };
        for (int n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n)) {
                mix(static_cast<uint64_t>(n));
                mix(static_cast<uint64_t>(e->getDefinitionIndex()));
                mix(static_cast<uint64_t>(e->getHealth()));
                mixFloat(e->getNetworkPosition().x);
                mixFloat(e->getNetworkPosition().y);
            }
        mix(static_cast<uint64_t>(gGameClient->getCovenantCount()));
        mix(static_cast<uint64_t>(gGameClient->getQuestCount()));
        mix(static_cast<uint64_t>(gGameClient->getNpcCount()));
        mixFloat(gGameClient->getTimeOfDay());
        mixFloat(static_cast<float>(gGameClient->getGameTime().toSeconds()));
        return h;
    }

    bool readUpdate(PackedData& message, ClientSystem& client) override
    {
        return gGameClient->readUpdate(message, client);
    }
    // The player covenant's section: the game client decodes it; the headless
    // mirror reads a copy for its own view of the covenant.
    bool readCovenantState(PackedData& message, ClientSystem& client) override
    {
        PackedData copy = message;
        HeadlessMirror::readCovenantState(copy, client);
        return gGameClient->readCovenantState(message);
    }

    // "covenant ID SEQUENCE INDEX MONEY HEALTH MAXHEALTH SLOT:TYPE:LEVEL... NAME",
    // a recruit per slot held (- for an empty slot), as the server's dump writes it too.
    static void dumpCovenant(FILE* f, uint32_t id, int sequence, int index, int money, int health, int maxHealth,
                             const Array<String>& recruits, const String& name)
    {
        std::fprintf(f, "covenant %u %d %d %d %d %d", id, sequence, index, money, health, maxHealth);
        for (const String& recruit : recruits)
            std::fprintf(f, " %s", recruit.c_str());
        std::fprintf(f, " %s\n", name.c_str());
    }
    static String recruitField(int type, int level) { return String::format("%d:%d", type, level); }
    void reapplyEntities(const NetState& committed) override
    {
        HeadlessMirror::reapplyEntities(committed);
        gGameClient->reapplyEntities(committed);
        ++commits_;
        if (!dump_ || !gClientSystem)
            return;
        const int sequence = gClientSystem->getConnection().getReceived();
        for (int n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n))
                dumpEntity(dump_, gClientSystem->getClientId(), sequence, n, e->getDefinitionIndex(), e->getHealth(),
                           e->getNetworkPosition());
        if (const PlayerCovenantClient* covenant = gGameClient->getPlayerCovenant()) {
            Array<String> recruits;
            for (int slot = 0; slot < covenant->getNumRecruitSlots(); ++slot) {
                const RecruitClient* recruit = covenant->getRecruit(slot);
                recruits.push_back(recruit ? recruitField(recruit->monsterType, recruit->stats.get(kCharacterStatLevel))
                                           : String("-"));
            }
            dumpCovenant(dump_, gClientSystem->getClientId(), sequence, covenant->getOwnIndex(), covenant->getMoney(),
                         covenant->getHealth(), covenant->getMaxHealth(), recruits, covenant->getOwnName());
        }
        if (const PlayerClient* player = gGameClient->getPlayer())
            dumpPlayer(dump_, gClientSystem->getClientId(), sequence, player->getEntityNumber(),
                       player->getStatValue(kCharacterStatLevel), player->getStatValue(kCharacterStatXp),
                       player->getStatValue(kCharacterStatMoney));
    }
    void update(float seconds) override
    {
        HeadlessMirror::update(seconds);
        gGameClient->update(seconds);
    }
    int getGameCommits() const { return commits_; }

    // The local player of both.
    bool createPlayer(bool load) override
    {
        return HeadlessMirror::createPlayer(load) && gGameClient->createPlayer(false);
    }
    void clearPlayer() override
    {
        HeadlessMirror::clearPlayer();
        gGameClient->clearPlayer();
    }
    bool readPlayer(PackedData& message) override { return gGameClient->readPlayer(message); }
    void warp(const Position& position) override
    {
        HeadlessMirror::warp(position);
        if (PlayerClient* player = gGameClient->getPlayer())
            player->warp(position);
    }
    void updatePlayerEntity() override
    {
        HeadlessMirror::updatePlayerEntity();
        gGameClient->updatePlayerEntity();
    }
    // "player ID SEQUENCE NUMBER LEVEL XP MONEY", as the server's dump writes it too.
    static void dumpPlayer(FILE* f, uint32_t id, int sequence, int number, int level, int xp, int money)
    {
        std::fprintf(f, "player %u %d %d %d %d %d\n", id, sequence, number, level, xp, money);
    }

private:
    FILE* dump_;
    int commits_ = 0;
};
