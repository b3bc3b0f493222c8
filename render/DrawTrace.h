// A record of the flat drawing calls, for the tests of what the interface,
// the client and the editors draw. Installed with GraphicsSystem::setDrawTrace;
// while no display exists the calls are only recorded, with one they draw too.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"

struct DrawCall {
    // kWorldModel, kGroundQuad and kParticle are queued into the world, not drawn flat.
    enum Operation { kImage, kText, kLine, kRect, kClockWipe, kModel, kWorldModel, kGroundQuad, kParticle };
    Operation operation = kImage;
    // The resource slot drawn with (the shader, or the font), -1 for none.
    int handle = -1;
    // The rectangle's corners; a text's position in x0, y0.
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    Color color;
    float alpha = 1.0f;
    // Images: premultiply 1, flushUnlit 2, tiled 4, tiledToFit 8. Text: shadow 1. Models: the direction.
    // World models: shadow 1, highlighted 2; x1 their scale, a quad's or particle's size.
    int flags = 0;
    // A line's or an outline's width.
    float lineWidth = 0.0f;
    // A world model's override shader, -1 for none.
    int shader = -1;
    // A world model's, a quad's or a particle's position.
    Position3 position;
    String text;
};

class DrawTrace {
public:
    void record(const DrawCall& call) { calls_.push_back(call); }
    void clear() { calls_.clear(); }
    const Array<DrawCall>& getCalls() const { return calls_; }
    int count(DrawCall::Operation operation) const
    {
        int n = 0;
        for (const DrawCall& call : calls_)
            n += call.operation == operation ? 1 : 0;
        return n;
    }

private:
    Array<DrawCall> calls_;
};
