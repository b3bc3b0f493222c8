/*
 * Evaluates a wave against the timer's clock and deletes the stages a definition owns.
 */
#include "render/shaders/defs/ShaderDefinition.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/TimerSystem.h"

float WaveForm::evaluate(float offset) const
{
    const float seconds = gTimerSystem ? gTimerSystem->getTime().seconds : 0.0f;
    // At 15 seconds, frequency 1 without offset or phase gives the peak, base + amplitude.
    return base + amplitude * std::sin(2.0f * Math::kPi * ((seconds / 60.0f) * frequency + offset + phase));
}

ShaderDefinition::~ShaderDefinition() { stages.deleteMembers(); }
