/*
 * Adds up the lengths of consecutive quiet blocks and goes idle once the sum reaches the length
 * given to prepare; a block that is not quiet starts the sum again from zero.
 */
#include "processor/Resting.h"

#include "processor/ChainSignals.h"
#include "processor/ChainTables.h"

bool soundsWithoutInput (const BlockParams& settings) noexcept
{
    return settings.verb.freeze || (settings.echo.wear != Wear::Clean && settings.chain.echoLevel > 0.0f);
}

bool Resting::count (const Peaks& peaks, const juce::AudioBuffer<float>& echoOut, const BlockParams& running, const BlockParams& requested, int n) noexcept
{
    using processing::tables::idleBelowGain;
    const bool echoHeard = running.echo.wear == Wear::Clean || running.chain.echoLevel > 0.0f;
    // Input must be exactly zero, the other peaks only below the threshold. The requested settings
    // are asked, so a freeze still waiting to take effect already prevents rest.
    const bool quiet = peaks.input == 0.0f && peaks.engines < idleBelowGain && peaks.output < idleBelowGain
                       && (! echoHeard || chainsignals::peakOf (echoOut, 2, n) < idleBelowGain) && ! soundsWithoutInput (requested);
    quietSamples = quiet ? quietSamples + n : 0;
    // With 1000 samples to wait and blocks of 512, the second quiet block makes 1024 and rests.
    if (quietSamples < idleAfterSamples)
        return false;
    idle = true;
    quietSamples = 0;
    return true;
}
