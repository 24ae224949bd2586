// A build without ATK: nothing is shown to assistive technologies.
#include "AccessibilityHooks.h"

namespace kit_private {

void StartAccessibility() {}

}   // namespace kit_private
