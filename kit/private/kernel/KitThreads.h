// Kit threads that outlive the windows (the desktop display's, the pulse
// timer's) must be gone before the process exits: left running, they call
// into libraries (X, fontconfig) while exit() tears those down. A part that
// starts such a thread registers how to stop it; ~BApplication stops them
// all, and so does exit() for a program that ends without an application.
// Kit-internal.
#pragma once

namespace kit_private {

// stop is called once by the next StopKitThreads(), which then forgets it
// (a part that starts its thread again registers again). Registering the
// same function twice before that call has no effect.
void AddThreadStopper(void (*stop)());

// Calls the registered stoppers, the last registered first, and waits for
// each. Safe from any thread but the ones being stopped.
void StopKitThreads();

} // namespace kit_private
