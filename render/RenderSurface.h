// One queued piece of 3D drawing as the batch flush sees it: its alpha, its
// pass and whether it is lit, and what it does once its batch is drawn. The
// surface queue derives its surfaces from it.
#pragma once

class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    // Runs after the batch this surface closed was drawn.
    virtual void end() {}

    // The colour generators use white instead of the lights.
    bool unlit = false;
    float alpha = 1.0f;
    // 0 normal, 1 depth only, 2 blended (only models use 1 and 2).
    int pass = 0;
};
