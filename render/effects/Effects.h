// The client's visual effects: particle emitters ("eff" files), beams ("bem")
// and swipe trails ("swp"), their definitions and their pooled instances. The
// EffectManager owns the instances; each hangs on a tag of an entity held
// through a safe pointer, so an entity's end winds its effects down.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/objects/SimpleData.h"
#include "engine/resources/Resource.h"
#include "game/defs/EntityBase.h"

class TokenParser;

// A number of an effect file: a constant, or a range drawn afresh from random stream 0.
struct RandomValue {
    int kind = 0;
    float low = 0.0f;
    float high = 0.0f;

    static RandomValue constant(float value) { return {0, value, value}; }
    // "rand" n, "crand" n, "randRange" a b (keywords case-blind, on one line) or a number.
    void read(TokenParser& parser);
    float evaluate() const;
};

// What one effect file may ask for at most: beyond these the instance stops growing.
constexpr int kMaxEmitterParticles = 4096;
constexpr int kMaxBeamSegments = 256;
constexpr int kMaxSwipeLines = 1024;

class EffectDefinition : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    void read(TokenParser& parser, const String& fileName);

    float spawnInterval = 0.0f;
    int spawnCount = 0;
    ResourceHandle shader;
    bool linked = false;
    bool additive = false;
    bool fadeIn = false;
    bool fadeOut = false;
    float fadeTime = 0.0f;
    bool flicker = false;
    bool dieTouch = false;
    bool tagOriented = false;
    bool bounce = false;
    float bounceFactor = 0.9f;
    float size = 1.0f;
    float maxAge = 1.0f;
    float scaleRate = 0.0f;
    RandomValue velocity[3];
    RandomValue angularVelocity[3];
    float speed = 0.0f;
    RandomValue direction[3];
    bool hasDirection = false;
    float alpha = 1.0f;
    RandomValue offset[3];
    Vector3 acceleration;
    RandomValue scale = RandomValue::constant(1.0f);
    float sphereRadius = 0.0f;
    float circleRadius = 0.0f;
    bool onSurface = true;
    Color color{1.0f, 1.0f, 1.0f};
    int maxBounces = 0;
    ResourceHandle bounceSound;
    float spin = 0.0f;
    String swipeName;
    bool spawnRateMultWeather = false;
    float velocityAddWind = 0.0f;
    bool colorFromItemType = false;
    bool colorFromCovenant = false;
    bool hideWhenParentDead = false;
    bool hideWhenParentHidden = true;
    bool matchRotationToInitialVelocity = false;
    bool line = false;
    String lineTagName;
};

class BeamDefinition : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    void read(TokenParser& parser, const String& fileName);

    ResourceHandle shader;
    bool linked = false;
    bool additive = false;
    bool fade = false;
    float size = 1.0f;
    float maxAge = 1.0f;
    float alpha = 1.0f;
    Color color{1.0f, 1.0f, 1.0f};
    float length = 100.0f;
    int numSegments = 0;
    float segmentLength = 0.0f;
    float minOffset = 0.0f;
    float maxOffset = 0.0f;
    float startSize = -1.0f;
    float endSize = -1.0f;
    float changeTime = 0.1f;
    bool endPointsFromEntity = false;
};

class SwipeDefinition : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    void read(TokenParser& parser, const String& fileName);

    ResourceHandle shader;
    bool additive = false;
    float maxAge = 1.0f;
    float alpha = 1.0f;
    Color color{1.0f, 1.0f, 1.0f};
    float updateTime = 0.05f;
};

struct Particle {
    bool skipUpdate = false;
    float age = 0.0f;
    float scale = 1.0f;
    float size = 0.0f;
    float alpha = 1.0f;
    Position3 position;
    float rotation = 0.0f;
    Vector3 velocity;
    Vector3 angularVelocity;
    Color color{1.0f, 1.0f, 1.0f};
    int bounces = 0;

    void reset();
};

// The tag's world place and axes: the entity's answer, else its position with no turn.
void getEffectTagTransform(EntityBase* entity, int tag, Position3& position, Matrix3x3& rotation);

class Emitter {
public:
    Emitter();

    // Requests "Effects/" + name; the name is kept when the request gives a handle.
    void setDefinition(const String& name);
    // A definition of the caller's (the model widget's, a test's) instead of the file's.
    void useDefinition(const EffectDefinition* definition) { directDefinition = definition; }
    const EffectDefinition* getDefinition() const;
    void initColor();
    void updateTransform();
    void spawnBurst();
    void spawnContinuous();
    void spawnParticle();
    void updateParticles(float dt);
    void removeDeadParticles();
    void update(float dt);
    void start() { active = true; }
    void stop() { active = false; }
    bool isFinished() const { return !active && !owner && particles.empty(); }
    void render();
    // Recycles the particles; the definition is let go.
    void reset();

    LinkedList<Particle*> particles;
    SafePtr<EntityBase> owner;
    String tagName;
    int tag = -1;
    String definitionName;
    ResourceHandle definition;
    const EffectDefinition* directDefinition = nullptr;
    float spawnTime = 0.0f;
    Position3 previousPosition;
    Position3 position;
    Matrix3x3 previousRotation;
    Matrix3x3 rotation;
    bool moved = false;
    bool active = false;
    Color color{1.0f, 1.0f, 1.0f};
    int lineTag = -1;
};

class Beam {
public:
    Beam() { reset(); }

    void setDefinition(const String& name);
    void useDefinition(const BeamDefinition* definition) { directDefinition = definition; }
    const BeamDefinition* getDefinition() const;
    void start() { alive = true; }
    void stop();
    void update(float dt);
    // The segment count the band is cut into (at most kMaxBeamSegments).
    int getSegmentCount() const;
    void render();
    bool isFinished() const { return !alive && alpha <= 0.0f; }
    void reset();

    SafePtr<EntityBase> owner;
    String tagName;
    int tag = -1;
    String definitionName;
    ResourceHandle definition;
    const BeamDefinition* directDefinition = nullptr;
    bool alive = false;
    float alpha = 1.0f;
    Position3 start_;
    Position3 end_;
    Color color{1.0f, 1.0f, 1.0f};
    uint32_t seed = 0;
    float changeTimer = 0.0f;
};

class Swipe {
public:
    static constexpr int kNoLocation = 17;

    Swipe() = default;

    void setDefinition(const String& name);
    void useDefinition(const SwipeDefinition* definition) { directDefinition = definition; }
    const SwipeDefinition* getDefinition() const;
    void start() { active = true; }
    void stop();
    void update(float dt);
    void render();
    bool isFinished() const { return !active && lines.empty(); }
    // Recycles the lines below alpha 0, or every line with all.
    void pruneLines(bool all);
    void reset();

    const SwipeDefinition* directDefinition = nullptr;
    ResourceHandle definition;
    SafePtr<EntityBase> owner;
    Particle* particle = nullptr;
    String definitionName;
    String tag1Name;
    int tag1 = -1;
    String tag2Name;
    int tag2 = -1;
    String attachTagName;
    int attachTag = -1;
    bool active = false;
    float sampleTimer = 0.0f;
    // Newest first.
    LinkedList<Line3d*> lines;
    int location = kNoLocation;
};
