// Every test program of this folder runs on the headless display, unless it
// was started as the child of a test that wants no display at all.
#include <cstdlib>

#include "TestDisplay.h"

namespace {

const bool kHeadless = getenv("KIT_TEST_NO_DISPLAY") != nullptr || kit_test::UseHeadless();

} // namespace
