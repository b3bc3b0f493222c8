// A record of the flat drawing calls, for the tests of what the interface,
// the client and the editors draw. Installed with GraphicsSystem::setDrawTrace;
// while no display exists the calls are only recorded, with one they draw too.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"

struct DrawCall {
    enum Operation { kImage, kText, kLine, kRect, kClockWipe, kModel };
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
    int flags = 0;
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
