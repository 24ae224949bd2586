// Every test program of this folder runs on the headless display.
#include "TestDisplay.h"

namespace {

const bool kHeadless = kit_test::UseHeadless();

} // namespace
