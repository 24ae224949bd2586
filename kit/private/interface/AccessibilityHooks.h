// Between the views and the accessibility bridge (kit/accessibility). The
// views tell of changes through Notify...; with no bridge running that is
// one atomic load. The bridge learns of the shown windows here, and asks a
// view to act by posting it _KIT_ACCESSIBLE_REQUEST_, which the window
// hands to HandleAccessibleRequest on its own thread; posted to a window,
// the same message has it draw itself again whole.
#pragma once

#include <vector>

#include "Messenger.h"
#include "SupportDefs.h"

class BMessage;
class BView;
class BWindow;

enum : uint32 {
	_KIT_ACCESSIBLE_REQUEST_ = '_ACR',
};

namespace kit_private {

enum AccessibleChange {
	kAccessibleFocus,   // the window's focus view changed
	kAccessibleText,    // text, caret or selection of a text view
	kAccessibleName,
	kAccessibleValue,
	kAccessibleStates,
	kAccessibleSelection,     // rows selected
	kAccessibleRowsAdded,     // index, count
	kAccessibleRowsRemoved,   // index, count
	kAccessibleRowsReset,     // every row replaced
	kAccessibleRowChanged,    // index: what the row shows changed
	kAccessibleWindowShown,
	kAccessibleWindowHidden,   // hidden or gone
	kAccessibleWindowTitle,
	kAccessibleWindowActivated,   // became active or inactive
};

// A view's or a window's change; view is empty for a window's own.
struct AccessibleEvent {
	AccessibleChange what;
	BMessenger window;
	BMessenger view;
	int32 index;
	int32 count;
};

// Requests, in the message's "kit:request".
enum AccessibleRequest {
	kAccessibleDoAction,     // "index"
	kAccessibleSetText,      // "text", "caret" (bytes)
	kAccessibleSelectRow,    // "index", "select", "extend"
	kAccessibleItemAction,   // "path" (int32s)
};

class AccessibilityListener {
public:
	// On the thread that made the change, often with the window locked:
	// must not wait.
	virtual void AccessibleChanged(const AccessibleEvent& event) = 0;

protected:
	virtual ~AccessibilityListener() = default;
};

void SetAccessibilityListener(AccessibilityListener* listener);
bool AccessibilityListening();
void NotifyAccessible(AccessibleChange what, const BView* view, int32 index = 0, int32 count = 0);
void NotifyAccessibleWindow(AccessibleChange what, const BWindow* window);
// The windows shown now, in the order they were first shown.
std::vector<BMessenger> AccessibleWindows();
// On the window's thread.
void HandleAccessibleRequest(BView* view, BMessage* request);

// The bridge's: started once, when the first window shows; nothing
// happens when no accessibility bus runs.
void StartAccessibility();

// Tells the change when it leaves scope (for hooks with many returns).
class AccessibleChangeScope {
public:
	AccessibleChangeScope(const BView* view, AccessibleChange what) : fView(view), fWhat(what) {}
	~AccessibleChangeScope() { NotifyAccessible(fWhat, fView); }
	AccessibleChangeScope(const AccessibleChangeScope&) = delete;
	AccessibleChangeScope& operator=(const AccessibleChangeScope&) = delete;

private:
	const BView* fView;
	AccessibleChange fWhat;
};

}   // namespace kit_private
