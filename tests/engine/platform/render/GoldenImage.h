#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Compares what a test drew with tests/golden/<name>.png. Each channel may
// differ by `tolerance` levels, and up to `maxShare` of the pixels may
// differ by more, so that a driver update does not break the test. What the
// test saw is always written to build-test/golden-out/<name>.png for a
// person to look at; with OSTREL_UPDATE_GOLDEN=1 it also replaces the
// golden (only after someone has looked at it). Returns "" when the image
// matches, else what went wrong.
std::string CompareWithGolden(const std::string& name, const std::vector<uint32_t>& argb, uint32_t width,
                              uint32_t height, int tolerance = 4, double maxShare = 0.005);
