/*
 * Checks that MulDiv rounds to nearest: 42 / 4 = 10.5 gives 11.
 */
#include "platform/window/DialogUnits.h"

#include <gtest/gtest.h>

TEST(DialogUnits, MulDivRounds) {
    EXPECT_EQ(MulDiv(7, 6, 4), 11);
}
