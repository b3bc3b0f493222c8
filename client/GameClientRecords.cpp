// The game client's records beside the mirror: the player's covenant and its
// section, the covenant rankings and their news, the loss and the ambient light.
#include <algorithm>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "render/LightingSystem.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "ui/UISystem.h"

namespace {

// The least time between two leader checks in updateNews, so a lead that changes hands and back
// within it is not reported.
constexpr float kNewsSeconds = 30.0f;
// Serves as both the fade-out of the old base sound and the fade-in of the new one, so the two
// overlap for the same span.
constexpr float kLevelSoundFade = 5.0f;
constexpr int kSoundLostGame = 12;

// Also false while no definitions are loaded, in which case readCovenantState takes nothing from
// the message.
bool usesCovenants() { return gGameDefinitions && gGameDefinitions->getUsingCovenants(); }

// Ranks count from zero, and -1 means the covenant has no entry, as before the first ranking.
int rankOf(const Array<GameCovenantValue>& ranking, int covenant)
{
    for (int r = 0; r < ranking.count(); ++r)
        if (ranking[static_cast<size_t>(r)].covenantIndex == covenant)
            return r;
    return -1;
}

} // namespace

PlayerCovenantClient& GameClient::createPlayerCovenant()
{
    // An existing object is kept, so the last leaders that updateNews stores in it outlive the
    // arrival of a new section.
    if (!playerCovenant_)
        playerCovenant_ = std::make_unique<PlayerCovenantClient>();
    return *playerCovenant_;
}

void GameClient::clearPlayerCovenant()
{
    // The pending section goes too; otherwise a later applyCovenantSection would bring the cleared
    // covenant back from it.
    playerCovenant_.reset();
    pendingCovenant_.reset();
}

bool GameClient::readCovenantState(PackedData& message)
{
    // Dropped before anything is read, so a failed decode cannot leave an earlier section waiting
    // to be applied.
    pendingCovenant_.reset();
    if (!usesCovenants())
        return true;
    // Decoding fills a local section that is handed over only on success, so a half-read one never
    // becomes pending.
    auto section = std::make_unique<CovenantSection>();
    if (!PlayerCovenantClient::decode(message, *section))
        return false;
    pendingCovenant_ = std::move(section);
    return true;
}

void GameClient::applyCovenantSection()
{
    if (!pendingCovenant_)
        return;
    // The server sends the section of the covenant the player has.
    createPlayerCovenant().apply(*pendingCovenant_);
    // Each section is applied once; further calls do nothing until readCovenantState stores
    // another.
    pendingCovenant_.reset();
}

void GameClient::resetRecords()
{
    gameOver_ = false;
    gameLost_ = false;
    currentLevelBaseSound_.clear();
}

// ---------------------------------------------------------------- the loss

bool GameClient::isGameLost() const { return playerCovenant_ && playerCovenant_->isEliminated(); }

void GameClient::onGameLost()
{
    // Saving comes before the flags change, so the callback still sees the state from before the
    // loss.
    if (services_.saveGameOnExit)
        services_.saveGameOnExit();
    // gameOver_ stops updateRecordsAfter from declaring a win afterwards, and gameLost_ stops it
    // from calling this method again on the next frame.
    gameOver_ = true;
    gameLost_ = true;
    // The menus are hidden before LoseGame is shown, since hiding them afterwards would take that
    // menu away as well.
    if (gUISystem) {
        gUISystem->hideAllMenus();
        gUISystem->showGameMenus();
    }
    if (gCommandSystem)
        gCommandSystem->execute("showMenu LoseGame", true, CommandSource::Program);
    // The count rises even without a sound system.
    ++soundsPlayed_[kSoundLostGame];
    if (gSoundSystem)
        gSoundSystem->playSound(sounds_[kSoundLostGame], localEntityNumber_, 0, false, Position3());
    // Drawn once per loss and stored, so repeated reads give the same text.
    lossText_ = gGameDefinitions ? gGameDefinitions->getRandomLostGameText() : String();
}

// ---------------------------------------------------------------- rankings and news

void GameClient::rankCovenantsByInfluence()
{
    influenceRanking_.clear();
    for (int i = 0; i < covenantCount_; ++i) {
        const CovenantClient* covenant = getCovenant(i, false);
        // A missing covenant still gets an entry, with value 0, so the ranking holds one entry for
        // each index below covenantCount_.
        influenceRanking_.push_back({i, covenant ? covenant->getPower(kCovenantPowerInfluence) : 0});
    }
    // Stability settles ties by the lower index: values 5, 9, 9 for covenants 0, 1, 2 give the
    // order 1, 2, 0, and the leader does not flicker between equals.
    std::stable_sort(influenceRanking_.begin(), influenceRanking_.end(),
                     [](const GameCovenantValue& a, const GameCovenantValue& b) { return a.value > b.value; });
}

void GameClient::rankCovenantsByPower()
{
    powerRanking_.clear();
    for (int i = 0; i < covenantCount_; ++i) {
        const CovenantClient* covenant = getCovenant(i, false);
        powerRanking_.push_back({i, covenant ? covenant->getTotalPower() : 0});
    }
    std::stable_sort(powerRanking_.begin(), powerRanking_.end(),
                     [](const GameCovenantValue& a, const GameCovenantValue& b) { return a.value > b.value; });
}

int GameClient::getInfluenceLeader() const
{
    // The ranking is sorted in descending order, so its first entry leads.
    return influenceRanking_.empty() ? -1 : influenceRanking_[0].covenantIndex;
}

int GameClient::getPowerLeader() const { return powerRanking_.empty() ? -1 : powerRanking_[0].covenantIndex; }

int GameClient::getInfluenceRank(int covenant) const { return rankOf(influenceRanking_, covenant); }

int GameClient::getPowerRank(int covenant) const { return rankOf(powerRanking_, covenant); }

int GameClient::getCovenantAtPowerRank(int rank) const
{
    // The range is tested before the cast, because a negative rank would turn into a huge index.
    return rank >= 0 && rank < powerRanking_.count() ? powerRanking_[static_cast<size_t>(rank)].covenantIndex : -1;
}

void GameClient::updateNews()
{
    PlayerCovenantClient* own = playerCovenant_.get();
    // A timer that was never started counts as due, so the first check happens as soon as there is
    // a covenant.
    if (!own || (newsTimer_.isActive() && !newsTimer_.isExpired()))
        return;
    const int influence = getInfluenceLeader();
    const int power = getPowerLeader();
    // The first leaders of a game are taken silently.
    if (influence != -1 && influence != own->lastInfluenceLeader && own->lastInfluenceLeader != -1)
        addMessage(3, String::format("$$LeadingCovenantInInfluenceIsNow$$ %s", getCovenantLabel(influence).c_str()),
                   false);
    if (power != -1 && power != own->lastPowerLeader && own->lastPowerLeader != -1)
        addMessage(3, String::format("$$LeadingCovenantInPowerIsNow$$ %s", getCovenantLabel(power).c_str()), false);
    // Stored even when nothing was announced: a change from -1 to 2 is silent, and a later one
    // from 2 to 0 is news.
    own->lastPowerLeader = power;
    own->lastInfluenceLeader = influence;
    newsTimer_.start(kNewsSeconds);
}

// ---------------------------------------------------------------- the light

void GameClient::updateAmbientLight(float dt)
{
    const int level = getCurrentLevel();
    const Color target = gWorld ? gWorld->getSunColor(level, timeOfDay_) : Color();
    // Exact comparison works here because the fade below clamps to the target and so ends on it
    // precisely.
    if (target.r != ambientColor_.r || target.g != ambientColor_.g || target.b != ambientColor_.b) {
        const float t = gWorld ? gWorld->getColorTransitionTime(level) : 0.0f;
        // Both this level's time and the one stored at the last change must be positive. Coming
        // from a level with time 0, the first change jumps, and later ones fade.
        if (t > 0.0f && ambientTransitionTime_ > 0.0f) {
            // A channel moves by dt / t per call: with dt 0.1 and t 2 the step is 0.05, so 0.50
            // heading for 0.52 stops at 0.52 rather than reaching 0.55.
            const float step = dt / t;
            auto move = [step](float current, float wanted) {
                return wanted > current ? std::min(current + step, wanted) : std::max(current - step, wanted);
            };
            ambientColor_ = Color(move(ambientColor_.r, target.r), move(ambientColor_.g, target.g),
                                  move(ambientColor_.b, target.b));
        } else {
            ambientColor_ = target;
        }
        ambientTransitionTime_ = t;
    }
    // Weather works on a copy, so its effect does not build up in ambientColor_ from frame to
    // frame.
    Color light = ambientColor_;
    weather_.applyToLight(light);
    if ((light.r != 0.0f || light.g != 0.0f || light.b != 0.0f) && gLightingSystem)
        gLightingSystem->addLight(Position(-1, Vector2(0.0f, 0.0f)), light, 0.0f, 2);
}

// ---------------------------------------------------------------- level sounds

void GameClient::playLevelBaseSound(const ResourceHandle& sound, float fadeIn)
{
    // Uses the same entity and slot as stopLevelBaseSound, which is how that method finds the
    // sound to fade.
    if (gSoundSystem)
        gSoundSystem->playSound(sound, localEntityNumber_, kSoundSlotLevelBase, true, Position3(), 0.0f, fadeIn);
}

void GameClient::stopLevelBaseSound(float fadeOut)
{
    if (gSoundSystem)
        gSoundSystem->fadeOutSound(localEntityNumber_, kSoundSlotLevelBase, fadeOut);
}

void GameClient::updateLevelSounds(float dt)
{
    const EntityClient* player = getEntity(localEntityNumber_);
    if (!player || !gResourceSystem)
        return;
    const int level = player->getPosition().level;
    if (!levelSoundBanks_.validIndex(level) || !levelSoundBanks_[static_cast<size_t>(level)].isValid())
        return;
    // A bank that is missing or of another kind plays nothing.
    auto* bank = dynamic_cast<LevelSoundBankResource*>(
        gResourceSystem->getIfFound(levelSoundBanks_[static_cast<size_t>(level)]));
    if (!bank)
        return;
    bank->update(dt);
    // The names are compared so that a sound is started only when the bank's choice changes, not
    // on every frame.
    if (bank->getBaseSoundName() != currentLevelBaseSound_) {
        // The old sound must be faded first: both use one slot, so a later stop would hit the new
        // sound.
        stopLevelBaseSound(kLevelSoundFade);
        playLevelBaseSound(bank->getBaseSound(), kLevelSoundFade);
        currentLevelBaseSound_ = bank->getBaseSoundName();
    }
}

// ---------------------------------------------------------------- the frame

void GameClient::updateRecordsBefore(float)
{
    if (playerCovenant_)
        playerCovenant_->recordHistory();
}

void GameClient::updateRecordsAfter(float dt)
{
    if (playerCovenant_)
        playerCovenant_->update(dt);
    weather_.update(dt);
    if (isWinPending() && !gameOver_)
        onGameWon();
    // Elimination lasts beyond one frame, so gameLost_ is what makes the loss fire once.
    if (isGameLost() && !gameLost_)
        onGameLost();
    updateAmbientLight(dt);
    // Both rankings are rebuilt before updateNews, which reads the leaders from them.
    rankCovenantsByInfluence();
    rankCovenantsByPower();
    updateNews();
    updateLevelSounds(dt);
    updateAutoSave();
}
