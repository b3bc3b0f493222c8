// The town's NPCs and what they say: the store of dynamic chat lines.
#include "game/world/Game.h"

// Keeps a pool of timed chat lines for NPCs. A new line takes over the first entry that no longer
// runs, and the array grows only when there is none. Lookups skip stopped entries, and consuming a
// line zeroes its time. Lines run down only through the update, which needs the elapsed time.
void Game::addDynamicNpcChat(int npcType, const String& text, float duration)
{
    DynamicNpcChat line;
    line.npcType = npcType;
    line.text = text;
    line.timeLeft = duration;
    for (DynamicNpcChat& chat : npcChats_)
        if (!chat.isRunning()) {
            chat = line;
            return;
        }
    npcChats_.push_back(line);
}

bool Game::hasDynamicNpcChat(int npcType) const
{
    for (const DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning() && chat.isFor(npcType))
            return true;
    return false;
}

bool Game::takeDynamicNpcChat(int npcType, bool consume, String& out)
{
    DynamicNpcChat* best = nullptr;
    // The line with the most time left wins; on a tie the earlier entry does.
    for (DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning() && chat.isFor(npcType) && (!best || chat.timeLeft > best->timeLeft))
            best = &chat;
    if (!best)
        return false;
    out = best->text;
    if (consume)
        best->timeLeft = 0.0f;
    return true;
}

void Game::updateDynamicNpcChats(float dt)
{
    for (DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning())
            chat.update(dt);
}
