// Small helpers for tests that build shader stages by hand and set the clock.
#pragma once

#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/TestTimer.h"

// A stage's generators, with its stored colour mode as the shader build makes it.
inline void setGenerators(ShaderStage& stage, ColorGen colorGen, AlphaGen alphaGen)
{
    stage.colorGen = colorGen;
    stage.alphaGen = alphaGen;
    stage.colorMode = getStageColorMode(colorGen, alphaGen, false);
}

// A new clock at the given seconds past the minute, installed as the timer.
inline TestTimer* installClockAt(float seconds)
{
    auto* timer = new TestTimer;
    TimerSystem::install(timer);
    timer->update();
    timer->advance(static_cast<uint32_t>(seconds * 1000.0f + 0.5f));
    return timer;
}
