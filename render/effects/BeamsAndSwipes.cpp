// Beams (a band from a tag, straight or to another entity's tag, its joints
// displaced by a seed that changes on a timer) and swipes (the fading trail
// of an edge, one sample an update at most).
#include <cmath>
#include <iterator>

#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/EntityBase.h"
#include "render/GraphicsSystem.h"
#include "render/RenderEntity.h"
#include "render/effects/EffectManager.h"

namespace {

// A direct pointer wins over the handle. Otherwise the result is null until the resource has
// loaded, and also when the loaded resource is of another type, since the dynamic_cast then fails,
// so callers test for null on each use.
template <class Definition>
const Definition* loadedDefinition(const Definition* direct, const ResourceHandle& handle)
{
    if (direct)
        return direct;
    if (!handle.isValid() || !gResourceSystem || !gResourceSystem->isLoaded(handle))
        return nullptr;
    return dynamic_cast<const Definition*>(gResourceSystem->getIfFound(handle));
}

// The name is stored without the directory prefix, because the manager's searches compare it with
// the bare name a caller passes.
void requestDefinition(const String& name, ResourceHandle& handle, String& definitionName)
{
    String path = name;
    FileSystem::addDirectoryPrefix("Effects", path);
    if (gResourceSystem)
        gResourceSystem->request(path, handle, 0);
    definitionName = handle.isValid() ? name : String();
}

} // namespace

// ---------------------------------------------------------------- beams

void Beam::setDefinition(const String& name) { requestDefinition(name, definition, definitionName); }

const BeamDefinition* Beam::getDefinition() const { return loadedDefinition(directDefinition, definition); }

// Dropping the owner makes update() leave the end points and seed alone and only run the fade.
void Beam::stop()
{
    alive = false;
    owner = nullptr;
}

void Beam::reset()
{
    owner = nullptr;
    tag = -1;
    alive = false;
    alpha = 1.0f;
    color = Color(1.0f, 1.0f, 1.0f);
    changeTimer = 0.0f;
    seed = RandomSystem::randomRaw(0);
    directDefinition = nullptr;
    definition = ResourceHandle();
    definitionName = String();
    tagName = String();
}

void Beam::update(float dt)
{
    // An owner that has gone away puts the beam into the same fade as stop().
    if (!owner)
        alive = false;
    const BeamDefinition* def = getDefinition();
    if (!def)
        return;
    if (owner) {
        if (def->endPointsFromEntity) {
            const RenderEntity* render = dynamic_cast<const RenderEntity*>(owner.get());
            int sourceEntity = -1;
            int sourceTag = -1;
            int targetEntity = -1;
            int targetTag = -1;
            // If either end can't be found, the rest of the update is skipped and the points keep
            // their last values.
            if (!render || !render->getBeamSource(sourceEntity, sourceTag) ||
                !render->getBeamTarget(targetEntity, targetTag) || !gGraphicsSystem)
                return;
            EntityBase* source = gGraphicsSystem->getClient().getEntity(sourceEntity);
            EntityBase* target = gGraphicsSystem->getClient().getEntity(targetEntity);
            if (!source || !target)
                return;
            // Both calls fill in the axes, but only the two positions are used here.
            Matrix3x3 axes;
            getEffectTagTransform(source, sourceTag, start_, axes);
            getEffectTagTransform(target, targetTag, end_, axes);
        } else {
            Matrix3x3 axes;
            getEffectTagTransform(owner, tag, start_, axes);
            // The end lies along the first row of the tag's axes: with a row of (0, 1, 0) and a
            // length of 64 it is 64 units up y from the start.
            end_ = start_ + Vector3(axes.m[0][0], axes.m[0][1], axes.m[0][2]) * def->length;
        }
        changeTimer += dt;
        // Subtracting the period instead of zeroing the timer keeps the remainder: a timer of 0.12
        // against a changeTime of 0.1 carries 0.02 over.
        if (changeTimer >= def->changeTime) {
            seed = RandomSystem::randomRaw(0);
            changeTimer -= def->changeTime;
        }
    }
    // The fade is linear: with a maxAge of 0.5, a step of 0.1 takes off 0.2. Without a positive
    // maxAge the beam vanishes at once, which also avoids dividing by zero.
    if (!alive) {
        if (def->maxAge > 0.0f)
            alpha -= dt / def->maxAge;
        else
            alpha = 0.0f;
    }
    // The colour is taken afresh from the definition each time, so the scaling by alpha below
    // doesn't compound from one update to the next.
    color = def->color;
    if (def->additive)
        color = Color(color.r * alpha, color.g * alpha, color.b * alpha);
}

// A fixed numSegments takes priority. Otherwise the beam's length is divided by segmentLength and
// rounded to nearest: 100 over 30 gives 3.33, so 3 segments.
int Beam::getSegmentCount() const
{
    const BeamDefinition* def = getDefinition();
    int segments = 1;
    if (def && def->numSegments >= 1) {
        segments = def->numSegments;
    } else if (def && def->segmentLength > 0.0f) {
        const double count = std::floor((end_ - start_).length() / def->segmentLength + 0.5);
        // The limit is tested while the count is still a double, because converting one too large
        // for an int is undefined. A beam much shorter than a segment rounds to 0 and is raised to
        // 1.
        segments = count >= kMaxBeamSegments ? kMaxBeamSegments : std::max(1, static_cast<int>(count));
    }
    // This also caps a numSegments that came straight from the definition.
    return std::min(segments, kMaxBeamSegments);
}

void Beam::render()
{
    const BeamDefinition* def = getDefinition();
    // Visibility is tested only while there is an owner, so a stopped beam can still be drawn as
    // it fades. A tag of -1 is accepted only when the end points come from the entity.
    if ((owner && !EffectManager::isOwnerVisible(owner)) || !def || (tag == -1 && !def->endPointsFromEntity) ||
        !gGraphicsSystem)
        return;
    gGraphicsSystem->addBeam(start_, end_, getSegmentCount(), def->size, def->minOffset, def->maxOffset, def->startSize,
                             def->endSize, def->shader, color, alpha, seed);
}

// ---------------------------------------------------------------- swipes

void Swipe::setDefinition(const String& name) { requestDefinition(name, definition, definitionName); }

const SwipeDefinition* Swipe::getDefinition() const { return loadedDefinition(directDefinition, definition); }

// The lines stay in the list and go on fading in update(); only the sampling ends.
void Swipe::stop()
{
    active = false;
    owner = nullptr;
}

void Swipe::reset()
{
    pruneLines(true);
    owner = nullptr;
    particle = nullptr;
    active = false;
    sampleTimer = 0.0f;
    location = kNoLocation;
    tag1 = tag2 = attachTag = -1;
    directDefinition = nullptr;
    definition = ResourceHandle();
    definitionName = String();
    tag1Name = tag2Name = attachTagName = String();
}

void Swipe::pruneLines(bool all)
{
    for (auto it = lines.begin(); it != lines.end();) {
        Line3d* line = *it;
        // A line at exactly 0 survives until its alpha falls below it.
        if (all || line->alpha < 0.0f) {
            if (gEffectManager) {
                it = gEffectManager->recycleLine(lines, it);
            } else {
                it = lines.erase(it);
                delete line;
            }
        } else {
            ++it;
        }
    }
}

void Swipe::update(float dt)
{
    if (!owner)
        active = false;
    const SwipeDefinition* def = getDefinition();
    if (!def)
        return;
    sampleTimer += dt;
    // The surplus stays in the timer: with an updateTime of 0.02, a step of 0.05 takes one sample
    // and leaves 0.03.
    if (active && sampleTimer >= def->updateTime) {
        Position3 a;
        Position3 b;
        Matrix3x3 axes;
        // A particle has no tags, so its edge is laid along x: at x 10 with size 2 it runs from 8
        // to 12.
        if (particle) {
            a = particle->position;
            b = particle->position;
            a.x -= particle->size;
            b.x += particle->size;
        } else if (attachTag == -1) {
            const RenderEntity* render = dynamic_cast<const RenderEntity*>(owner.get());
            if (location != kNoLocation && render) {
                // When the worn model can't supply a tag, that end falls back to the owner with
                // tag -1.
                if (!render->getEquipmentTagTransform(location, tag1, a, axes))
                    getEffectTagTransform(owner, -1, a, axes);
                if (!render->getEquipmentTagTransform(location, tag2, b, axes))
                    getEffectTagTransform(owner, -1, b, axes);
            } else {
                getEffectTagTransform(owner, tag1, a, axes);
                getEffectTagTransform(owner, tag2, b, axes);
            }
        } else {
            // The attached entity is looked up again for each sample, so the trail follows
            // whatever is on the tag now.
            EntityBase* attached =
                gGraphicsSystem ? gGraphicsSystem->getClient().findAttachedEntity(owner, attachTag) : nullptr;
            if (!attached)
                return;
            getEffectTagTransform(attached, tag1, a, axes);
            getEffectTagTransform(attached, tag2, b, axes);
        }
        // Both branches insert at the front, so the list runs from newest to oldest and the
        // trimming below can take from the back.
        Line3d* line = gEffectManager ? gEffectManager->takeLine(lines) : lines.emplace_front(new Line3d);
        line->start = a;
        line->end = b;
        line->alpha = def->alpha;
        sampleTimer -= def->updateTime;
        // A very long maxAge keeps at most so many segments: the oldest go.
        while (static_cast<int>(lines.size()) > kMaxSwipeLines) {
            if (gEffectManager) {
                gEffectManager->recycleLine(lines, std::prev(lines.end()));
            } else {
                delete lines.back();
                lines.pop_back();
            }
        }
    }
    // Without a positive maxAge the fall is 2, which takes a line of alpha 1 to -1 and has it
    // pruned in this same update.
    const float fall = def->maxAge > 0.0f ? dt / def->maxAge : 2.0f;
    for (Line3d* line : lines)
        line->alpha -= fall;
    pruneLines(false);
}

void Swipe::render()
{
    const SwipeDefinition* def = getDefinition();
    // A particle's swipe keeps both tags at -1, so the tag test applies only to the other kinds.
    if (!def || (owner && !EffectManager::isOwnerVisible(owner)) || (!particle && (tag1 == -1 || tag2 == -1)) ||
        !gGraphicsSystem)
        return;
    gGraphicsSystem->addSwipe(def->shader, lines, def->color);
}
