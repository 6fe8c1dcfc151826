/*
 * Adds the echo to a stereo signal at a level that is either steady or ramped across the block.
 * Both methods leave `now` alone, so the reverb's input and the return after the mix follow the
 * same ramp within a block; only endBlock, called after both, moves the ramp's start.
 */
#include "processor/EchoLevel.h"

void EchoLevel::mixInto (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& echo, juce::AudioBuffer<float>& sum, float level, int n) const noexcept
{
    const float* dryL = dry.getReadPointer (0);
    const float* dryR = dry.getReadPointer (1);
    const float* echoL = echo.getReadPointer (0);
    const float* echoR = echo.getReadPointer (1);
    float* sumL = sum.getWritePointer (0);
    float* sumR = sum.getWritePointer (1);
    if (level == now)
    {
        for (int i = 0; i < n; ++i)
        {
            sumL[i] = dryL[i] + level * echoL[i];
            sumR[i] = dryR[i] + level * echoR[i];
        }
        return;
    }
    // From 0 to 1 over four samples the level runs 0.25, 0.5, 0.75, 1: the last sample lands on
    // the target, so the next block carries on without a jump.
    for (int i = 0; i < n; ++i)
    {
        const float ramped = rampedAt (i, n, level);
        sumL[i] = dryL[i] + ramped * echoL[i];
        sumR[i] = dryR[i] + ramped * echoR[i];
    }
}

void EchoLevel::addReturn (const float* duckGains, const juce::AudioBuffer<float>& echo, juce::AudioBuffer<float>& out, float level, int n) const noexcept
{
    const float* echoL = echo.getReadPointer (0);
    const float* echoR = echo.getReadPointer (1);
    float* outL = out.getWritePointer (0);
    float* outR = out.getWritePointer (1);
    if (level == now)
    {
        for (int i = 0; i < n; ++i)
        {
            const float echoGain = duckGains[i] * level;
            outL[i] += echoGain * echoL[i];
            outR[i] += echoGain * echoR[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float echoGain = duckGains[i] * rampedAt (i, n, level);
        outL[i] += echoGain * echoL[i];
        outR[i] += echoGain * echoR[i];
    }
}
