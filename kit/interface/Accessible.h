// What a view is to assistive technologies (screen readers and the like):
// its role, and the states the kit cannot see for itself. BView's
// Accessible... methods answer with these; the accessibility bridge
// (kit/accessibility) turns them into the desktop's own terms.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

enum accessible_role {
	B_ACCESSIBLE_PANEL,    // a plain view that holds others
	B_ACCESSIBLE_FILLER,   // draws only; nothing to say
	B_ACCESSIBLE_PUSH_BUTTON,
	B_ACCESSIBLE_LABEL,        // text that is read, not edited
	B_ACCESSIBLE_TEXT_FIELD,   // one line of editable text
	B_ACCESSIBLE_TABLE,        // rows and columns of cells
	B_ACCESSIBLE_PROGRESS_BAR,
	B_ACCESSIBLE_SCROLL_BAR,
	B_ACCESSIBLE_MENU_BAR,
	B_ACCESSIBLE_IMAGE,
	B_ACCESSIBLE_MENU,
	B_ACCESSIBLE_MENU_ITEM,
	B_ACCESSIBLE_SEPARATOR,
};

// An item of a view that is no view itself (a menu's entry).
struct accessible_item {
	accessible_role role = B_ACCESSIBLE_MENU_ITEM;
	std::string name;
	std::string shortcut;   // as shown: "Alt+Q"
	bool enabled = true;
	bool marked = false;
};

// States a view adds to what the kit knows (shown, focus).
enum : uint32 {
	B_ACCESSIBLE_ENABLED = 0x1,
	B_ACCESSIBLE_FOCUSABLE = 0x2,
	B_ACCESSIBLE_EDITABLE = 0x4,
	B_ACCESSIBLE_DEFAULT = 0x8,   // the window's default button
	B_ACCESSIBLE_MULTISELECTABLE = 0x10,
	B_ACCESSIBLE_LIVE = 0x20,   // changes are announced, politely
};
