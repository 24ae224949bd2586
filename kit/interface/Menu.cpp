/*
 * Keeps the items of a menu tree, lays a menu out as a column, paints that column into a view
 * given by the caller, and answers accessibility queries by index path. fSuperitem links a submenu
 * up to its item and fSubmenu links the item down. Climbing these links finds the menu bar, which
 * registers shortcuts and is asked to close an open menu when an item leaves, and the same climb
 * carries changes up to the topmost menu for redrawing. _LayoutColumn has to run before the
 * bounds, hit testing and drawing of a column, which read the frames and sizes it stored.
 */
#include "Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ControlLook.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "Message.h"

using namespace kit_private;

namespace {

const rgb_color kMenuFace = {224, 224, 224, 255};
const float kLeftPad = 18;     // room for a mark
const float kRightPad = 12;
const float kShortcutGap = 28;
const float kSeparatorHeight = 9;

} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
	  fSuperitem(nullptr),
	  fLayout(layout == B_ITEMS_IN_ROW ? B_ITEMS_IN_ROW : B_ITEMS_IN_COLUMN),
	  fEnabled(true),
	  fColumnWidth(0),
	  fColumnHeight(0)
{
	SetFont(be_plain_font);
	SetViewColor(kMenuFace);
	SetLowColor(kMenuFace);
}

// Deletes the items still in the menu. They are moved out first and lose their fSuper, so while an
// item is destroyed it has no link back to this half-destroyed menu.
BMenu::~BMenu()
{
	std::vector<BMenuItem*> items;
	items.swap(fItems);
	for (BMenuItem* item : items) {
		item->fSuper = nullptr;
		delete item;
	}
	// The superitem outlives this menu here, so its pointer is cleared unless it already leads to
	// another submenu.
	if (fSuperitem != nullptr && fSuperitem->fSubmenu == this)
		fSuperitem->fSubmenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, (int32)fItems.size());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item belongs to one menu at a time. The index may equal the count, which appends: with 3
	// items, 0 to 3 are accepted and 4 is refused. On false the item stays with the caller.
	if (item == nullptr || item->fSuper != nullptr || index < 0 || index > (int32)fItems.size())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fSuper = this;
	BMenuBar* root = _Root();
	if (root != nullptr)
		root->_RegisterShortcut(item, true);   // with its submenu's items
	_ItemsChanged();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, (int32)fItems.size());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// Both links are cut before the delete, so the item goes alone and the caller keeps a
		// submenu that can be added again.
		item->fSubmenu = nullptr;
		submenu->fSuperitem = nullptr;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	return RemoveItem(index) != nullptr;
}

// The item is not deleted: it passes to the caller, free to join another menu.
BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= (int32)fItems.size())
		return nullptr;
	BMenuItem* item = fItems[index];
	BMenuBar* root = _Root();
	if (root != nullptr) {
		// Shortcuts are withdrawn along with the item, since the caller may delete it next.
		root->_RegisterShortcut(item, false);
		// An open menu may show the item or its submenu: close it first.
		if (root->IsMenuOpen())
			root->_RequestClose();
	}
	fItems.erase(fItems.begin() + index);
	item->fSuper = nullptr;
	_ItemsChanged();
	return item;
}

// Deletes the item that held the submenu, so pointers to that item go stale; the submenu itself
// passes to the caller.
BMenu* BMenu::RemoveMenu(BMenu* submenu)
{
	int32 index = IndexOf(submenu);
	if (index < 0)
		return nullptr;
	BMenuItem* item = RemoveItem(index);
	item->fSubmenu = nullptr;
	submenu->fSuperitem = nullptr;
	delete item;
	return submenu;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= (int32)fItems.size())
		return nullptr;
	return fItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item ? item->Submenu() : nullptr;
}

int32 BMenu::CountItems() const
{
	return (int32)fItems.size();
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

int32 BMenu::IndexOf(const BMenu* submenu) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		// Plain items have a null submenu, so without the null test a null argument would match
		// the first of them.
		if (submenu != nullptr && fItems[i]->Submenu() == submenu)
			return (int32)i;
	}
	return -1;
}

// Searches depth first, an item before its own submenu, so the first match in menu order wins.
// Case matters.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (!item->_IsSeparator() && strcmp(item->Label(), label) == 0)
			return item;
		if (BMenu* sub = item->Submenu()) {
			if (BMenuItem* found = sub->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// Items without a message are passed over, whatever command is sought.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (BMenu* sub = item->Submenu()) {
			if (BMenuItem* found = sub->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

// Reaches the items present now in this menu itself; those inside submenus keep their targets.
status_t BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(target);
	return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(messenger);
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	_ItemsChanged();
}

bool BMenu::IsEnabled() const
{
	return fEnabled;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem ? fSuperitem->Menu() : nullptr;
}

BMenuItem* BMenu::Superitem() const
{
	return fSuperitem;
}

menu_layout BMenu::Layout() const
{
	return fLayout;
}

// Gives nullptr when the topmost menu is not a menu bar, as in a tree not yet attached to one.
BMenuBar* BMenu::_Root() const
{
	const BMenu* menu = this;
	while (menu->Supermenu() != nullptr)
		menu = menu->Supermenu();
	return dynamic_cast<BMenuBar*>(const_cast<BMenu*>(menu));
}

void BMenu::_ItemsChanged()
{
	if (BMenu* super = Supermenu())
		super->_ItemsChanged();
	else
		Invalidate();
}

void BMenu::_LayoutColumn()
{
	BFont font;
	GetFont(&font);
	font_height fh;
	font.GetHeight(&fh);
	// Ascent and descent are rounded up separately: 9.3 and 2.6 give 10 + 3 + 6 = 19.
	float itemHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + 6;
	float labelWidth = 0, shortcutWidth = 0;
	bool anySubmenu = false;
	for (BMenuItem* item : fItems) {
		if (item->_IsSeparator())
			continue;
		labelWidth = std::max(labelWidth, font.StringWidth(item->Label()));
		std::string shortcut = item->_ShortcutText();
		if (!shortcut.empty())
			shortcutWidth = std::max(shortcutWidth, font.StringWidth(shortcut.c_str()));
		anySubmenu |= item->Submenu() != nullptr;
	}
	// A label of 60 gives 18 + 60 + 12 = 90, raised to the minimum of 110. With a shortcut of 30
	// and a submenu it becomes 90 + 58 + 14 = 162.
	float width = kLeftPad + labelWidth + kRightPad;
	if (shortcutWidth > 0)
		width += kShortcutGap + shortcutWidth;
	if (anySubmenu)
		width += 14;
	width = std::ceil(std::max(width, 110.0f));
	// Rows start inside the one-pixel border. An item of 19, a separator and another item take 1
	// to 19, 20 to 28 and 29 to 47; y ends at 48, the bottom border, so the height is 49.
	float y = 1;
	for (BMenuItem* item : fItems) {
		float h = item->_IsSeparator() ? kSeparatorHeight : itemHeight;
		item->fFrame = BRect(1, y, width - 2, y + h - 1);
		y += h;
	}
	fColumnWidth = width;
	fColumnHeight = y + 1;
}

BRect BMenu::_ColumnBounds() const
{
	return BRect(0, 0, fColumnWidth - 1, fColumnHeight - 1);
}

// The point is in column coordinates, without the origin used for drawing. Separators and disabled
// items are found too; the border gives -1.
int32 BMenu::_ColumnItemAt(BPoint where) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->fFrame.Contains(where))
			return (int32)i;
	}
	return -1;
}

void BMenu::_DrawColumn(BView* into, BPoint origin, int32 highlighted) const
{
	// The menu's own font is used, not the target view's, so the text fits the widths measured in
	// _LayoutColumn.
	BFont font;
	GetFont(&font);
	into->PushState();
	into->SetFont(&font);
	BRect frame = _ColumnBounds().OffsetByCopy(origin);
	into->SetHighColor(kMenuFace);
	into->FillRect(frame);
	into->SetHighColor(look::kBorder);
	into->StrokeRect(frame);
	into->BeginLineArray(2);
	BRect inner = frame.InsetByCopy(1, 1);
	into->AddLine(inner.LeftTop(), inner.RightTop(), look::kShine);
	into->AddLine(inner.LeftTop(), inner.LeftBottom(), look::kShine);
	into->EndLineArray();

	for (size_t i = 0; i < fItems.size(); i++) {
		BMenuItem* item = fItems[i];
		BRect r = item->fFrame.OffsetByCopy(origin);
		if (item->_IsSeparator()) {
			float y = std::floor((r.top + r.bottom) / 2);
			into->BeginLineArray(2);
			into->AddLine(BPoint(r.left + 4, y), BPoint(r.right - 4, y), look::kShadow);
			into->AddLine(BPoint(r.left + 4, y + 1), BPoint(r.right - 4, y + 1), look::kShine);
			into->EndLineArray();
			continue;
		}
		bool enabled = item->IsEnabled();
		// A disabled item stays unlit even when it is the highlighted one; -1 lights nothing.
		bool lit = (int32)i == highlighted && enabled;
		if (lit) {
			into->SetHighColor(look::kSelection);
			into->FillRect(r);
		}
		rgb_color text = !enabled ? look::kDisabledText : lit ? look::kSelectedText : look::kText;
		into->SetHighColor(text);
		into->SetDrawingMode(B_OP_OVER);
		float baseline = look::CenteredBaseline(into, r);
		into->DrawString(item->Label(), BPoint(r.left + kLeftPad - 1, baseline));
		std::string shortcut = item->_ShortcutText();
		if (!shortcut.empty()) {
			float w = font.StringWidth(shortcut.c_str());
			// Shortcuts align right, leaving the 14 reserved for the arrow. In the column of 162
			// at origin 0, right is 160 - 12 + 2 - 14 = 136, so a shortcut of 30 starts at 106, 28
			// past the label's end at 78.
			float right = r.right - kRightPad + 2 - (item->Submenu() ? 14 : 0);
			into->SetHighColor(lit ? look::kSelectedText
								   : enabled ? rgb_color{96, 96, 96, 255} : look::kDisabledText);
			into->DrawString(shortcut.c_str(), BPoint(std::floor(right - w), baseline));
		}
		into->SetDrawingMode(B_OP_COPY);
		if (item->IsMarked()) {
			// A check mark in the margin.
			float cx = r.left + 8, cy = std::floor((r.top + r.bottom) / 2);
			into->SetHighColor(text);
			into->SetPenSize(2);
			into->StrokeLine(BPoint(cx - 4, cy), BPoint(cx - 1, cy + 3));
			into->StrokeLine(BPoint(cx - 1, cy + 3), BPoint(cx + 4, cy - 4));
			into->SetPenSize(1);
		}
		if (item->Submenu() != nullptr) {
			BRect arrow(r.right - 14, r.top, r.right - 4, r.bottom);
			look::DrawArrow(into, arrow, look::kArrowRight, text);
		}
	}
	into->PopState();
}

// Lays the column out afresh, so item frames are updated as well. Sizes are one less than the
// pixel count, as BRect edges are inclusive. Either pointer may be null.
void BMenu::GetPreferredSize(float* width, float* height)
{
	_LayoutColumn();
	if (width)
		*width = fColumnWidth - 1;
	if (height)
		*height = fColumnHeight - 1;
}

accessible_role BMenu::AccessibleRole() const
{
	return fLayout == B_ITEMS_IN_ROW ? B_ACCESSIBLE_MENU_BAR : B_ACCESSIBLE_MENU;
}

std::string BMenu::AccessibleName() const
{
	return fSuperitem != nullptr ? std::string(fSuperitem->Label()) : std::string();
}

namespace {

// The entry at path under menu, or nullptr.
BMenuItem* ItemAtPath(const BMenu* menu, const std::vector<int32>& path)
{
	// Each index picks an entry and steps into its submenu: {2, 0} is the first entry under the
	// third. An empty path gives nullptr, as does going on below an entry without a submenu.
	BMenuItem* item = nullptr;
	for (int32 index : path) {
		if (menu == nullptr || index < 0 || index >= menu->CountItems())
			return nullptr;
		item = menu->ItemAt(index);
		menu = item->Submenu();
	}
	return item;
}

}   // namespace

// An empty path means this menu itself; a bad path or an entry without a submenu counts 0.
int32 BMenu::CountAccessibleItems(const std::vector<int32>& path) const
{
	if (path.empty())
		return CountItems();
	BMenuItem* item = ItemAtPath(this, path);
	return item != nullptr && item->Submenu() != nullptr ? item->Submenu()->CountItems() : 0;
}

bool BMenu::GetAccessibleItem(const std::vector<int32>& path, accessible_item* out) const
{
	BMenuItem* item = ItemAtPath(this, path);
	if (item == nullptr)
		return false;
	if (item->_IsSeparator())
		out->role = B_ACCESSIBLE_SEPARATOR;
	else
		out->role = item->Submenu() != nullptr ? B_ACCESSIBLE_MENU : B_ACCESSIBLE_MENU_ITEM;
	out->name = item->Label() != nullptr ? item->Label() : "";
	out->shortcut = item->_ShortcutText();
	out->enabled = item->IsEnabled();
	out->marked = item->IsMarked();
	return true;
}

// Entries that open a submenu are refused, like separators and disabled items; true means Invoke
// succeeded.
bool BMenu::DoAccessibleItemAction(const std::vector<int32>& path)
{
	BMenuItem* item = ItemAtPath(this, path);
	if (item == nullptr || item->Submenu() != nullptr || item->_IsSeparator() || !item->IsEnabled())
		return false;
	return item->Invoke() == B_OK;
}
