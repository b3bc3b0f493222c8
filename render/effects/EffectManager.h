// The owner of every live effect: emitters, beams and swipes found by their
// owner, tags and definition name, advanced once a client frame and queued
// when the frame is drawn, each taken from and given back to a pool that
// never shrinks.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "render/effects/Effects.h"

class EntityBase;

class EffectManager {
public:
    // A sound at a world position, with no owner; the application sets it once sound exists.
    using SoundPlayer = void (*)(const ResourceHandle& sound, const Position3& position);

    static void create();
    static void destroy();
    // The "eff", "bem" and "swp" processors.
    static void registerEffectProcessors();

    // Not the local player's slot entity; shown unless its parent is hidden.
    static bool canStartOn(EntityBase* owner);
    static bool isOwnerVisible(EntityBase* owner);

    void startEffect(EntityBase* owner, const String& name, const String& tagName);
    void stopEffect(EntityBase* owner, const String& name, const String& tagName);
    void spawnEffect(EntityBase* owner, const String& name, const String& tagName);
    void startBeam(EntityBase* owner, const String& name, const String& tagName);
    void stopBeam(EntityBase* owner, const String& name, const String& tagName);
    void startSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                    const String& locationName);
    void stopSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                   const String& locationName);
    void startAttachedSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                            const String& attachTagName);
    void stopAttachedSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                           const String& attachTagName);
    void startParticleSwipe(EntityBase* owner, const String& name, Particle* particle);
    void stopParticleSwipe(EntityBase* owner, const String& name, Particle* particle);

    // dt held to 0.25 s; 0 while paused unless a shown menu uses effects.
    void update(float dt);
    void render();

    // The pools move their list nodes with the instances, so a warm frame
    // allocates nothing. A particle is taken from the free list's front onto
    // the list's end, a line onto its front (newest first); one goes back reset
    // to the free list's end, and the node after it is returned.
    Particle* takeParticle(LinkedList<Particle*>& into);
    LinkedList<Particle*>::iterator recycleParticle(LinkedList<Particle*>& from, LinkedList<Particle*>::iterator it);
    Line3d* takeLine(LinkedList<Line3d*>& into);
    LinkedList<Line3d*>::iterator recycleLine(LinkedList<Line3d*>& from, LinkedList<Line3d*>::iterator it);

    void setSoundPlayer(SoundPlayer player) { soundPlayer_ = player; }
    SoundPlayer getSoundPlayer() const { return soundPlayer_; }

    const LinkedList<Emitter*>& getEmitters() const { return emitters_; }
    const LinkedList<Beam*>& getBeams() const { return beams_; }
    const LinkedList<Swipe*>& getSwipes() const { return swipes_; }
    int getFreeParticleCount() const { return static_cast<int>(freeParticles_.size()); }
    int getFreeLineCount() const { return static_cast<int>(freeLines_.size()); }
    int getFreeEmitterCount() const { return static_cast<int>(freeEmitters_.size()); }

    // Found or made live with that definition (null when the owner is null).
    Emitter* findOrCreateEmitter(EntityBase* owner, const String& name, const String& tagName);
    Beam* findOrCreateBeam(EntityBase* owner, const String& name, const String& tagName, bool create);

private:
    EffectManager() = default;
    ~EffectManager();

    Swipe* findSwipe(EntityBase* owner, const String& name, int tag1, int tag2, int location, int attachTag,
                     const Particle* particle);
    Swipe* createSwipe(EntityBase* owner, const String& name);

    LinkedList<Emitter*> emitters_;
    LinkedList<Beam*> beams_;
    LinkedList<Swipe*> swipes_;
    LinkedList<Emitter*> freeEmitters_;
    LinkedList<Particle*> freeParticles_;
    LinkedList<Beam*> freeBeams_;
    LinkedList<Swipe*> freeSwipes_;
    LinkedList<Line3d*> freeLines_;
    SoundPlayer soundPlayer_ = nullptr;
};

extern EffectManager* gEffectManager;
