// The level meter: segment count and pitch from the width, thresholds from -60 to +6 dB, the
// colour of each segment lit and unlit, and bars too narrow to show segments.

#include "ui/LevelMeter.h"

#include "UiTestSupport.h"

namespace
{
using uitest::near;

const juce::Colour red (0xffff4b3a), amber (0xffffb84d), green (0xff9be06a);

const juce::Colour well (0xff070707);

// Unlit: each of red, green and blue times 0.25, truncated, at alpha 0x8c, over the well.
juce::Colour unlit (juce::Colour c)
{
    return well.overlaidWith (juce::Colour ((juce::uint8) (c.getRed() / 4), (juce::uint8) (c.getGreen() / 4),
                                            (juce::uint8) (c.getBlue() / 4), (juce::uint8) 0x8c));
}

juce::Image meter (int width, float levelDb)
{
    ui::LevelMeter m ("IN");
    m.levelDb = levelDb;
    m.setBounds (0, 0, width, 20);
    return uitest::snapshot (m);
}

TEST (UiLevelMeter, SegmentsLightUpToTheLevelInTheirColours)
{
    // 100 wide: caption 28, bar 72 in 12 segments of 6 from x = 28, thresholds -57.25 dB in steps
    // of 5.5 dB up to +3.25 dB. The bar is 9 high, centred: segment fills span y = 6.5 .. 13.5.
    const juce::Colour colours[12] = { green, green, green, green, green, green, green, green, green, green, amber, red };
    struct LevelCase
    {
        float levelDb;
        int litSegments;
    };
    const LevelCase cases[] = {
        { -60.0f, 0 }, { -57.3f, 0 }, { -57.25f, 1 }, { -10.0f, 9 }, { -2.25f, 11 }, { 3.2f, 11 }, { 3.25f, 12 }, { 6.0f, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        const auto image = meter (100, c.levelDb);
        for (int i = 0; i < 12; ++i)
        {
            const auto expected = i < c.litSegments ? colours[i] : unlit (colours[i]);
            EXPECT_TRUE (near (image.getPixelAt (28 + 6 * i + 3, 10), expected, 2)) << "segment " << i;
            EXPECT_TRUE (near (image.getPixelAt (28 + 6 * i + 1, 7), expected, 2)) << "segment " << i;
        }
    }
}

TEST (UiLevelMeter, NarrowBarsKeepEightSegments)
{
    // 76 wide: a 48-unit bar, eight segments from -55.875 dB: -60 lights none, the threshold
    // itself lights the first.
    EXPECT_TRUE (near (meter (76, -60.0f).getPixelAt (31, 10), unlit (green), 2));
    EXPECT_TRUE (near (meter (76, -55.875f).getPixelAt (31, 10), green, 2));
    EXPECT_TRUE (near (meter (76, -55.875f).getPixelAt (37, 10), unlit (green), 2));

    // 40 wide: a 12-unit bar still has eight segments, 1.5 apart, too narrow for their gaps:
    // only the well shows.
    const auto image = meter (40, 6.0f);
    for (int x = 29; x < 39; ++x)
        for (int y = 6; y < 14; ++y)
            EXPECT_TRUE (near (image.getPixelAt (x, y), well, 2)) << x << "," << y;
}
} // namespace
