// A list of menu items, laid out in a row (a menu bar) or a column (a
// drop-down). A column menu is shown by the menu bar that holds it, in an
// overlay drawn above everything else in the window; it is not added to a
// window itself. The menu owns its items.
#pragma once

#include <vector>

#include "Messenger.h"
#include "View.h"

class BMenuBar;
class BMenuItem;

enum menu_layout {
	B_ITEMS_IN_ROW,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,      // treated as a column
};

class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	bool RemoveItem(BMenuItem* item);         // gives the item back to the caller
	BMenuItem* RemoveItem(int32 index);
	BMenu* RemoveMenu(BMenu* submenu);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(const BMenuItem* item) const;
	int32 IndexOf(const BMenu* submenu) const;
	// By label, or by message code; searches submenus too.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;

	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	BMenu* Supermenu() const;
	BMenuItem* Superitem() const;
	menu_layout Layout() const;

	void GetPreferredSize(float* width, float* height) override;

	// Its entries as items: a submenu is a menu item with its own entries.
	accessible_role AccessibleRole() const override;
	std::string AccessibleName() const override;
	int32 CountAccessibleItems(const std::vector<int32>& path) const override;
	bool GetAccessibleItem(const std::vector<int32>& path, accessible_item* item) const override;
	bool DoAccessibleItemAction(const std::vector<int32>& path) override;

	// Kit-internal: the column drop-down drawn into another view.
	void _LayoutColumn();
	BRect _ColumnBounds() const;              // after _LayoutColumn
	void _DrawColumn(BView* into, BPoint origin, int32 highlighted) const;
	int32 _ColumnItemAt(BPoint where) const;  // menu coordinates; -1 if none
	BMenuBar* _Root() const;
	virtual void _ItemsChanged();

protected:
	std::vector<BMenuItem*> fItems;

private:
	friend class BMenuItem;

	BMenuItem* fSuperitem;
	menu_layout fLayout;
	bool fEnabled;
	float fColumnWidth;
	float fColumnHeight;
};
