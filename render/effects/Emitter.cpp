// A particle emitter: follows its owner's tag, spawns particles at its rate or
// in a burst (random stream 0, in a fixed order of draws) and moves, fades,
// turns and bounces them until their age runs out.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/RenderEntity.h"
#include "render/effects/EffectManager.h"

namespace {

constexpr uint32_t kHiddenEntityFlag = 0x400;

void setZero(Matrix3x3& m)
{
    for (auto& row : m.m)
        for (float& value : row)
            value = 0.0f;
}

// A zero vector comes back as zero rather than being divided by its length, so a particle lying
// exactly on the emitter has no direction and stays put.
Vector3 normalised(const Vector3& v)
{
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : Vector3();
}

EntityBase* parentOf(EntityBase* owner)
{
    const RenderEntity* entity = owner ? dynamic_cast<const RenderEntity*>(owner) : nullptr;
    return entity ? entity->getLinkedEntity() : nullptr;
}

float alphaOf(EntityBase* entity)
{
    const RenderEntity* render = entity ? dynamic_cast<const RenderEntity*>(entity) : nullptr;
    return render ? render->getAlpha() : 1.0f;
}

// The comparison is exact, with no tolerance, so the smallest drift of the tag counts as a move
// and linked particles follow it.
bool samePlace(const Position3& a, const Position3& b, const Matrix3x3& ra, const Matrix3x3& rb)
{
    if (a.level != b.level || a.x != b.x || a.y != b.y || a.z != b.z)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (ra.m[r][c] != rb.m[r][c])
                return false;
    return true;
}

} // namespace

// Position and colour are left as they were: spawnParticle writes the position and updateParticles
// the colour. Size goes to 0, so a fresh particle has no extent until its first full update.
void Particle::reset()
{
    skipUpdate = false;
    age = 0.0f;
    scale = 1.0f;
    size = 0.0f;
    alpha = 1.0f;
    rotation = 0.0f;
    velocity = Vector3();
    angularVelocity = Vector3();
    bounces = 0;
}

void getEffectTagTransform(EntityBase* entity, int tag, Position3& position, Matrix3x3& rotation)
{
    const RenderEntity* render = entity ? dynamic_cast<const RenderEntity*>(entity) : nullptr;
    if (render && render->getTagTransform(tag, position, rotation))
        return;
    // Without an entity the answer is level -1 at the origin, and the axes below become the
    // identity, so both outputs are filled on every path.
    position = entity ? Position3(entity->getPosition()) : Position3(-1, Vector3());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.m[r][c] = r == c ? 1.0f : 0.0f;
}

Emitter::Emitter()
{
    setZero(previousRotation);
    setZero(rotation);
}

void Emitter::setDefinition(const String& name)
{
    String path = name;
    FileSystem::addDirectoryPrefix("Effects", path);
    if (gResourceSystem)
        gResourceSystem->request(path, definition, 0);
    // An empty definitionName therefore means that the last request gave no handle.
    definitionName = definition.isValid() ? name : String();
}

// Null covers a definition that is not loaded yet as well as a resource of another type, so
// callers treat it as nothing to do this frame and ask again on the next. A direct definition wins
// over the requested one.
const EffectDefinition* Emitter::getDefinition() const
{
    if (directDefinition)
        return directDefinition;
    if (!definition.isValid() || !gResourceSystem || !gResourceSystem->isLoaded(definition))
        return nullptr;
    return dynamic_cast<const EffectDefinition*>(gResourceSystem->getIfFound(definition));
}

// Works out once what would be costly for each particle. It does nothing without an owner or a
// loaded definition, so both must be there before the call. The colour set here reaches the
// particles only when one of the two colour flags is on; item type goes before covenant.
void Emitter::initColor()
{
    const EffectDefinition* def = getDefinition();
    if (!def || !owner)
        return;
    if (def->colorFromItemType) {
        const RenderEntity* render = dynamic_cast<const RenderEntity*>(owner.get());
        if (gGameDefinitions)
            color = Color(static_cast<int>(gGameDefinitions->getItemColor(render ? render->getItemRarity() : 0)));
    } else if (def->colorFromCovenant && gGraphicsSystem) {
        color = gGraphicsSystem->getClient().getCovenantColor(owner);
    }
    if (def->line)
        lineTag = owner->getTagIndex(def->lineTagName);
}

// Keeps the last transform beside the new one, because updateParticles needs both to carry linked
// particles along. Once the owner is gone the last place stays and moved is false, so the
// remaining particles play out where they are.
void Emitter::updateTransform()
{
    moved = false;
    if (!owner)
        return;
    previousPosition = position;
    previousRotation = rotation;
    getEffectTagTransform(owner, tag, position, rotation);
    moved = !samePlace(position, previousPosition, rotation, previousRotation);
}

void Emitter::spawnBurst()
{
    const EffectDefinition* def = getDefinition();
    // Comes before the spawning, since spawnParticle places particles relative to position and
    // rotation.
    updateTransform();
    if (!def)
        return;
    // A burst takes what room the emitter has left.
    const int room = kMaxEmitterParticles - static_cast<int>(particles.size());
    for (int i = 0; i < std::min(def->spawnCount, room); ++i)
        spawnParticle();
}

// Turns the time gathered in spawnTime into particles. The paths that reset spawnTime to 0 keep a
// hidden or stilled emitter from releasing a backlog in one go when it resumes.
void Emitter::spawnContinuous()
{
    if (!active)
        return;
    if (!EffectManager::isOwnerVisible(owner)) {
        spawnTime = 0.0f;
        return;
    }
    const EffectDefinition* def = getDefinition();
    if (!def || !(def->spawnInterval > 0.0f) || !gEffectManager)
        return;
    EntityBase* parent = parentOf(owner);
    if (def->hideWhenParentDead && parent && parent->isDead())
        return;
    if (def->hideWhenParentHidden && parent && (parent->getFlags() & kHiddenEntityFlag) != 0) {
        spawnTime = 0.0f;
        return;
    }
    float interval = def->spawnInterval;
    if (def->spawnRateMultWeather) {
        const float m = gGraphicsSystem ? gGraphicsSystem->getClient().getWeatherSpawnMultiplier() : 1.0f;
        if (!(m > 0.0f)) {
            spawnTime = 0.0f;
            return;
        }
        // A larger multiplier shortens the interval: 0.1 s at a multiplier of 2 becomes 0.05 s.
        // The test above has already ruled out division by zero.
        interval /= m;
    }
    // The remainder carries over, so the rate holds across uneven frames. With an interval of 0.1
    // and 0.35 gathered, three particles spawn and about 0.05 stays for the next update.
    while (spawnTime > interval) {
        // A full emitter drops the time it cannot use.
        if (static_cast<int>(particles.size()) >= kMaxEmitterParticles) {
            spawnTime = 0.0f;
            return;
        }
        spawnParticle();
        spawnTime -= interval;
    }
}

// Fills one pooled particle from the definition. The order of the random draws is fixed (z, y, x
// for the offset, x, y, z for the velocity), and reordering them changes the effect that a given
// seed produces. The limit is checked here as well because the method can be called directly.
void Emitter::spawnParticle()
{
    const EffectDefinition* def = getDefinition();
    if (!def || !gEffectManager || static_cast<int>(particles.size()) >= kMaxEmitterParticles)
        return;
    // Appended now (its node comes from the pool); nothing below reads the list.
    Particle* p = gEffectManager->takeParticle(particles);
    // The new particle already stands at the tag's current place. Without the skip, the next
    // updateParticles could move a linked one again by the tag step that led there.
    p->skipUpdate = true;
    Vector3 offset;
    if (def->sphereRadius > 0.0f || def->circleRadius > 0.0f) {
        const bool sphere = def->sphereRadius > 0.0f;
        const float radius = sphere ? def->sphereRadius : def->circleRadius;
        Vector3 d;
        if (sphere)
            d.z = RandomSystem::randomRange(-1.0f, 1.0f, 0);
        d.y = RandomSystem::randomRange(-1.0f, 1.0f, 0);
        d.x = RandomSystem::randomRange(-1.0f, 1.0f, 0);
        // With onSurface off, one more number is drawn to scale the radius, so the particle lands
        // somewhere between the centre and the rim.
        offset = normalised(d) * (def->onSurface ? radius : radius * RandomSystem::randomScaled(1.0f, 0));
    } else if (def->line && owner) {
        Position3 at;
        Matrix3x3 axes;
        getEffectTagTransform(owner, lineTag, at, axes);
        const Vector3 d = at - position;
        // Picks a random point on the segment from the emitter's tag to the line tag.
        offset = normalised(d) * RandomSystem::randomScaled(d.length(), 0);
    }
    offset.z += def->offset[2].evaluate();
    offset.y += def->offset[1].evaluate();
    offset.x += def->offset[0].evaluate();
    if (def->tagOriented)
        offset = rotation.transformTransposed(offset);
    p->position = position + offset;
    Vector3 v;
    if (def->hasDirection) {
        v.x = def->direction[0].evaluate();
        v.y = def->direction[1].evaluate();
        v.z = def->direction[2].evaluate();
        v = normalised(v) * def->speed;
    } else {
        v.x = def->velocity[0].evaluate();
        v.y = def->velocity[1].evaluate();
        v.z = def->velocity[2].evaluate();
    }
    // A linked, tag-oriented particle keeps its velocity in tag axes, and updateParticles turns
    // each step by the current rotation instead. Turning it here too would apply the rotation
    // twice.
    if (def->tagOriented && !def->linked)
        v = rotation.transformTransposed(v);
    if (def->velocityAddWind > 0.0f && gGraphicsSystem) {
        const Vector3 wind = gGraphicsSystem->getClient().getWind();
        v.x += def->velocityAddWind * wind.x;
        v.y += def->velocityAddWind * wind.y;
    }
    p->velocity = v;
    p->angularVelocity.x = def->angularVelocity[0].evaluate();
    p->angularVelocity.y = def->angularVelocity[1].evaluate();
    p->angularVelocity.z = def->angularVelocity[2].evaluate();
    p->scale = def->scale.evaluate();
    p->alpha = def->alpha;
    if (def->matchRotationToInitialVelocity && gGraphicsSystem) {
        // The velocity along the camera's screen axes (its second and third rows).
        Matrix3x3 camera;
        gGraphicsSystem->getCameraRotation(camera);
        const Vector2 screen(camera.m[1][0] * v.x + camera.m[1][1] * v.y + camera.m[1][2] * v.z,
                             -(camera.m[2][0] * v.x + camera.m[2][1] * v.y + camera.m[2][2] * v.z));
        p->rotation = screen.getAngle() - 90.0f;
    }
    if (!def->swipeName.empty())
        gEffectManager->startParticleSwipe(owner, def->swipeName, p);
}

// Ages and moves each particle, then derives its size, alpha and colour for drawing. Motion comes
// first because the ground tests need the final height. Particles are only marked dead here, by
// setting their age to maxAge; removeDeadParticles takes them out afterwards, so the list does not
// change during the loop.
void Emitter::updateParticles(float dt)
{
    const EffectDefinition* def = getDefinition();
    if (!def)
        return;
    EntityBase* parent = parentOf(owner);
    for (Particle* p : particles) {
        if (p->skipUpdate) {
            p->skipUpdate = false;
            continue;
        }
        p->age += dt;
        p->velocity = p->velocity + def->acceleration * dt;
        Vector3 step = p->velocity * dt;
        if (def->linked && def->tagOriented)
            step = rotation.transformTransposed(step);
        p->position += step;
        // Keeps the particle's place relative to the moving tag: if the tag goes from x 10 to 12,
        // a particle at 11 goes to 13. When tag-oriented, the offset is taken into the old axes
        // and out through the new ones, so it turns with the tag.
        if (def->linked && moved) {
            Vector3 rel = p->position - previousPosition;
            if (def->tagOriented)
                rel = rotation.transformTransposed(previousRotation.transform(rel));
            p->position = position + rel;
        }
        const Vector3& w = p->angularVelocity;
        // Swings the particle around the emitter at an unchanged distance. The offset becomes yaw
        // and pitch in degrees, z turns the yaw and x the pitch, and the direction is rebuilt from
        // them; a positive pitch points down, hence the negated sine.
        if (w.x != 0.0f || w.y != 0.0f || w.z != 0.0f) {
            const Vector3 rel = p->position - position;
            const float dist = rel.length();
            const Vector3 angles = Math::vectorToAngles(rel);
            const float yaw = (angles.x + dt * w.z) * Math::kDegreesToRadians;
            const float pitch = (angles.y + dt * w.x) * Math::kDegreesToRadians;
            const Vector3 dir(std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), -std::sin(pitch));
            p->position = position + dir * dist;
        }
        // Without a direction, speed pushes the particle straight away from the emitter, or
        // towards it when negative. With one, speed has already gone into the velocity at spawn.
        if (def->speed != 0.0f && !def->hasDirection) {
            const Vector3 rel = p->position - position;
            p->position = position + normalised(rel) * (rel.length() + dt * def->speed);
        }
        if (def->dieTouch && p->position.z < 0.0f && p->velocity.z < 0.0f)
            p->age = def->maxAge;
        // The ground is z 0. With a factor of 0.5, a particle at z -2 falling at 4 ends at z 1
        // rising at 2, and its sideways speed halves too.
        if (def->bounce && p->position.z < 0.0f) {
            p->position.z = -p->position.z * def->bounceFactor;
            p->velocity.z = -p->velocity.z;
            p->velocity = p->velocity * def->bounceFactor;
            ++p->bounces;
            // A maxBounces of 0 sets no limit; with 2, the third bounce ends the particle and
            // plays no sound.
            if (def->maxBounces >= 1 && p->bounces > def->maxBounces) {
                p->age = def->maxAge;
            } else if (def->bounceSound.isValid() && gEffectManager && gEffectManager->getSoundPlayer()) {
                gEffectManager->getSoundPlayer()(def->bounceSound, p->position);
            }
        }
        if (def->scaleRate != 0.0f)
            p->scale *= 1.0f + def->scaleRate * dt;
        p->size = def->size * p->scale;
        // Starts again from the definition on each update, so the fade, flicker and parent factors
        // below do not pile up from frame to frame.
        p->alpha = def->alpha;
        if (def->fadeIn || def->fadeOut) {
            // Without a fadeTime each fade takes half the life. With maxAge 2, fadeTime 0.5 and
            // alpha 1, the alpha is 0.5 at age 0.25 and again at age 1.75.
            const float t = def->fadeTime > 0.0f ? def->fadeTime : 0.5f * def->maxAge;
            if (def->fadeIn && t > 0.0f && t > p->age)
                p->alpha = p->age / t * def->alpha;
            else if (def->fadeOut && t > 0.0f && p->age > def->maxAge - t)
                p->alpha = std::max(0.0f, (1.0f - (p->age - (def->maxAge - t)) / t) * def->alpha);
        }
        if (def->flicker)
            p->alpha *= RandomSystem::randomScaled(1.0f, 0);
        if (parent)
            p->alpha *= alphaOf(parent);
        p->color = def->colorFromItemType || def->colorFromCovenant ? color : def->color;
        if (def->additive)
            p->color = Color(p->color.r * p->alpha, p->color.g * p->alpha, p->color.b * p->alpha);
        p->rotation += dt * def->spin;
        // Truncation drops whole turns and the next test lifts negatives, keeping the angle from 0
        // up to 360: 750 becomes 30 and -30 becomes 330.
        p->rotation -= 360.0f * std::trunc(p->rotation / 360.0f);
        if (p->rotation < 0.0f)
            p->rotation += 360.0f;
    }
}

void Emitter::removeDeadParticles()
{
    const EffectDefinition* def = getDefinition();
    if (!def)
        return;
    for (auto it = particles.begin(); it != particles.end();) {
        Particle* p = *it;
        if (p->age >= def->maxAge) {
            // The swipe refers to the particle by its address, so it has to be stopped before the
            // particle returns to the pool and is handed out again.
            if (!def->swipeName.empty() && gEffectManager)
                gEffectManager->stopParticleSwipe(owner, def->swipeName, p);
            if (gEffectManager) {
                it = gEffectManager->recycleParticle(particles, it);
            } else {
                it = particles.erase(it);
                delete p;
            }
        } else {
            ++it;
        }
    }
}

// The order matters: the transform is refreshed before anything spawns from it, and the dead go
// last, so a particle that expires in this update is not drawn. A lost owner only ends the
// spawning; isFinished holds once the last particle is gone.
void Emitter::update(float dt)
{
    if (!owner)
        active = false;
    updateTransform();
    if (active)
        spawnTime += dt;
    spawnContinuous();
    updateParticles(dt);
    removeDeadParticles();
}

void Emitter::render()
{
    const EffectDefinition* def = getDefinition();
    if (!def || !gGraphicsSystem || particles.empty())
        return;
    // One look-up of the shader for all the particles.
    Shader* shader = gGraphicsSystem->getShader(def->shader);
    if (!shader)
        return;
    for (const Particle* p : particles)
        gGraphicsSystem->addParticle(p->position, p->rotation, p->size, p->color, p->alpha, shader, p->age);
}

// Brings a pooled emitter back to its initial state, so nothing of the last owner or definition
// shows in its next use. Without a manager there is no pool, and the particles are deleted
// instead.
void Emitter::reset()
{
    owner = nullptr;
    tag = -1;
    spawnTime = 0.0f;
    active = false;
    lineTag = -1;
    moved = false;
    color = Color(1.0f, 1.0f, 1.0f);
    for (auto it = particles.begin(); it != particles.end();) {
        if (gEffectManager) {
            it = gEffectManager->recycleParticle(particles, it);
        } else {
            delete *it;
            it = particles.erase(it);
        }
    }
    directDefinition = nullptr;
    definition = ResourceHandle();
    definitionName = String();
    tagName = String();
    previousPosition = Position3();
    position = Position3();
    setZero(previousRotation);
    setZero(rotation);
}
