// The menu bar at the top of a window: the titles of its menus in a row.
// With resizeToFit it makes itself as wide as its window (or parent) and
// one line high (19 pixels with the plain font).
//
// A click on a title opens that menu below it (pressing, dragging onto an
// item and releasing chooses it too); a click on an item chooses it and
// closes the menu; Escape or a click anywhere else closes it; the arrow
// keys move through the items and the menus, Enter chooses. While a menu is
// open, pointing at another title opens that one. Item shortcuts are
// registered with the window (Alt+key) while the bar is in it.
#pragma once

#include "Menu.h"

namespace kit_private { class MenuOverlay; }

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

	// Is a menu of this bar open now?
	bool IsMenuOpen() const;

	// Kit-internal.
	void _ItemsChanged() override;
	void _RegisterShortcut(BMenuItem* item, bool add);
	void _OpenTitle(int32 index, bool highlightFirst);
	void _RequestClose();
	int32 _TitleAt(BPoint where) const;      // bar coordinates
	int32 _OpenIndex() const { return fOpenIndex; }
	void _OverlayGone();
	void _Choose(BMenuItem* item);

private:
	void _LayoutRow();
	void _CloseNow();
	void _RegisterAll(BMenu* menu, bool add);
	bool _Contains(const BMenu* menu, const BMenuItem* item) const;

	bool fResizeToFit;
	int32 fOpenIndex;
	bool fTracking;              // the press that opened a menu is still held
	bool fDragged;               // ... and the pointer has moved into the menu
	kit_private::MenuOverlay* fOverlay;
	BView* fFocusBefore;
};
