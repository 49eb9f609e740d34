#pragma once

#include <gtest/gtest.h>

#include <string>

// A rectangle of the frame just drawn (the embedded frame buffer) against the image kept as
// DIR/NAME.png: a pixel differs when a part is more than 3 away, and at most one in 200 may,
// for the rounding of edges. With TARNOK_UPDATE_GOLDEN set, the rectangle is kept instead;
// set it only when a change of picture is meant.
::testing::AssertionResult matches_golden_crop(const std::string& dir, const std::string& name, int x0, int y0,
                                               int width, int height);
