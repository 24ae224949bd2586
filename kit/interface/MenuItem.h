// An entry of a menu: a label with an optional shortcut, or a submenu.
// BSeparatorItem is the dividing line.
//
// Choosing an item sends a copy of its message with "when", "source" and
// "index" (its position in its menu) to its target; without a target, to
// the window of the menu bar it belongs to. The shortcut works with the
// command key (Alt), plus the extra modifiers given (Ctrl+key is the focus
// view's), and is shown right-aligned as "Alt+Q" (registered with the window by the menu
// bar).
#pragma once

#include <string>

#include "Invoker.h"
#include "Rect.h"

class BMenu;
class BView;

class BMenuItem : public BInvoker {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;                     // deletes the submenu

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;                   // false also when its menu is disabled
	virtual void SetMarked(bool marked);
	bool IsMarked() const;
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	BMenu* Submenu() const;
	BMenu* Menu() const;                      // the menu holding the item
	BRect Frame() const;                      // in its menu, as last laid out

	status_t Invoke(BMessage* message = nullptr) override;

	// The shortcut as shown: "Alt+Q", "Shift+Alt+S"; empty without one.
	std::string _ShortcutText() const;
	virtual bool _IsSeparator() const { return false; }

protected:
	BMessenger _DefaultTarget() const override;

private:
	friend class BMenu;
	friend class BMenuBar;

	std::string fLabel;
	BMenu* fSubmenu;
	BMenu* fSuper;
	char fShortcut;
	uint32 fModifiers;
	bool fEnabled;
	bool fMarked;
	BRect fFrame;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	~BSeparatorItem() override;

	void SetEnabled(bool enabled) override;    // a separator stays disabled
	bool _IsSeparator() const override { return true; }
};
