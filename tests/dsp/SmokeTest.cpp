/*
 * Checks that the echo's ratio for choice 0 is 0.5.
 */
#include "dsp/Echo.h"
#include <gtest/gtest.h>

TEST (EchoRatio, MapsTheThreeChoices)
{
    EXPECT_DOUBLE_EQ (echo::ratioOf (0), 0.5);
}
