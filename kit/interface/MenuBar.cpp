/*
 * Shows a bar's menus on one overlay view that covers the window, with an entry in fLevels for
 * each open menu or submenu. A press on a title goes through _OpenTitle, which creates the overlay
 * or shows it again. The overlay then turns pointer and key events into highlights, submenus and
 * calls back to the bar, while the bar forwards the moves and release of a press it still tracks.
 * Closing takes two steps: _RequestClose hides the overlay at once and posts a message, and
 * _CloseNow removes it and gives the focus back.
 */
#include "MenuBar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "ControlLook.h"
#include "MenuItem.h"
#include "Message.h"
#include "Window.h"

using namespace kit_private;

namespace {

enum : uint32 {
	kMenuShortcut = '_MSC',     // "item": the item whose shortcut was typed
	kMenuClose = '_MCL',        // close the open menus now
};

bool ViewInTree(const BView* root, const BView* view)
{
	if (root == view)
		return true;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (ViewInTree(root->ChildAt(i), view))
			return true;
	}
	return false;
}

// The pointer is only compared, never followed, so a view that has since been deleted is simply
// not found.
bool ViewInWindow(const BWindow* window, const BView* view)
{
	if (window == nullptr || view == nullptr)
		return false;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		if (ViewInTree(window->ChildAt(i), view))
			return true;
	}
	return false;
}

} // namespace

namespace kit_private {

// Covers the whole window while a menu is open: draws the open menus (and
// their shadows) above every other view and takes all input meanwhile.
class MenuOverlay : public BView {
public:
	MenuOverlay(BRect frame, BMenuBar* bar)
		: BView(frame, "_menu_overlay_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fBar(bar)
	{
		SetViewColor(B_TRANSPARENT_COLOR);
	}

	// _CloseNow calls BarGone before deleting, so the bar is told from here only when something
	// else, such as a window tearing down, destroys the overlay.
	~MenuOverlay() override
	{
		if (fBar != nullptr)
			fBar->_OverlayGone();
	}

	// With fBar null, drawing and the input hooks return at once.
	void BarGone() { fBar = nullptr; }

	// Replaces whatever is open at this level and deeper with menu. Growing fLevels can move its
	// elements, so a Level reference held by a caller must not be used after this.
	void Open(BMenu* menu, BPoint leftTop, size_t level, bool highlightFirst)
	{
		if (level < fLevels.size()) {
			for (size_t i = level; i < fLevels.size(); i++)
				Invalidate(Grown(fLevels[i].frame));
			fLevels.resize(level);
		}
		menu->_LayoutColumn();
		BRect frame = menu->_ColumnBounds().OffsetToCopy(leftTop);
		BRect bounds = Bounds();
		// Moves the menu left until its right edge fits, but never past the window's left edge. In
		// a window ending at 399, a frame from 350 to 459 moves by max(-350, -60) = -60 to
		// 290..399; one from 10 to 500 moves by max(-10, -101) = -10 and stays cut off at the
		// right.
		if (frame.right > bounds.right)
			frame.OffsetBy(std::max(bounds.left - frame.left, bounds.right - frame.right), 0);
		if (frame.bottom > bounds.bottom)
			frame.OffsetBy(0, std::max(bounds.top - frame.top, bounds.bottom - frame.bottom));
		Level l{menu, frame, -1};
		if (highlightFirst)
			l.highlighted = NextEnabled(menu, -1, 1);
		fLevels.push_back(l);
		Invalidate(Grown(frame));
	}

	void CloseFrom(size_t level)
	{
		if (level >= fLevels.size())
			return;
		for (size_t i = level; i < fLevels.size(); i++)
			Invalidate(Grown(fLevels[i].frame));
		fLevels.resize(level);
	}

	bool Inside(BPoint where) const { return LevelAt(where) >= 0; }

	void Draw(BRect) override
	{
		if (fBar == nullptr)
			return;
		for (const Level& l : fLevels) {
			// A soft shadow to the right and below.
			SetDrawingMode(B_OP_ALPHA);
			for (int i = 1; i <= 3; i++) {
				SetHighColor(0, 0, 0, (uint8)(60 - 15 * i));
				FillRect(BRect(l.frame.right + i, l.frame.top + 2 + i, l.frame.right + i,
					l.frame.bottom + i));
				FillRect(BRect(l.frame.left + 2 + i, l.frame.bottom + i, l.frame.right + i - 1,
					l.frame.bottom + i));
			}
			SetDrawingMode(B_OP_COPY);
			l.menu->_DrawColumn(this, l.frame.LeftTop(), l.highlighted);
		}
	}

	void MouseDown(BPoint where) override
	{
		if (fBar == nullptr || IsHidden())
			return;
		if (Inside(where))
			return;      // items are chosen on release
		int32 title = TitleAt(where);
		// The overlay lies over the bar, so clicks on titles arrive here. Another title with a
		// usable menu switches to it; the open title itself, or anything else, closes.
		if (title >= 0 && title != fBar->_OpenIndex() && HasMenu(title))
			fBar->_OpenTitle(title, false);
		else
			fBar->_RequestClose();
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override { Hover(where); }

	void MouseUp(BPoint where) override { Release(where, false); }

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Hidden, it may still have the focus until it is taken away.
		if (fBar == nullptr || IsHidden() || fLevels.empty() || numBytes != 1)
			return;
		Level& deepest = fLevels.back();
		switch (bytes[0]) {
			case B_ESCAPE:
				fBar->_RequestClose();
				break;
			case B_UP_ARROW:
			case B_DOWN_ARROW: {
				// With nothing highlighted (-1), Down starts at the first usable item and Up at
				// the last.
				int32 next = NextEnabled(deepest.menu, deepest.highlighted,
					bytes[0] == B_DOWN_ARROW ? 1 : -1);
				if (next >= 0)
					SetHighlight(fLevels.size() - 1, next, false);
				break;
			}
			case B_RIGHT_ARROW: {
				// ItemAt gives null for -1, so with no highlight the arrow goes on to the next
				// title.
				BMenuItem* item = deepest.menu->ItemAt(deepest.highlighted);
				if (item != nullptr && item->Submenu() != nullptr && item->IsEnabled())
					OpenSubmenu(fLevels.size() - 1, true);
				else
					fBar->_OpenTitle(NextTitle(1), true);
				break;
			}
			case B_LEFT_ARROW:
				if (fLevels.size() > 1)
					CloseFrom(fLevels.size() - 1);
				else
					fBar->_OpenTitle(NextTitle(-1), true);
				break;
			case B_ENTER:
			case B_SPACE: {
				BMenuItem* item = deepest.menu->ItemAt(deepest.highlighted);
				if (item == nullptr || !item->IsEnabled())
					break;
				if (item->Submenu() != nullptr)
					OpenSubmenu(fLevels.size() - 1, true);
				else
					fBar->_Choose(item);
				break;
			}
			default:
				break;
		}
	}

	// Pointer moves, from the overlay or from the bar while it tracks.
	void Hover(BPoint where)
	{
		if (fBar == nullptr || IsHidden())
			return;
		int32 level = LevelAt(where);
		if (level >= 0) {
			Level& l = fLevels[level];
			// Item frames are relative to the menu's corner, hence the subtraction. Over the
			// border the index is -1, which clears the highlight and closes deeper menus.
			int32 index = l.menu->_ColumnItemAt(where - l.frame.LeftTop());
			SetHighlight(level, index, true);
			return;
		}
		int32 title = TitleAt(where);
		if (title >= 0 && title != fBar->_OpenIndex() && HasMenu(title))
			fBar->_OpenTitle(title, false);
	}

	// A release: chooses the item under the pointer. From the bar, a
	// release outside every menu closes them.
	void Release(BPoint where, bool fromBar)
	{
		if (fBar == nullptr || IsHidden())
			return;
		int32 level = LevelAt(where);
		if (level < 0) {
			// Outside the menus, a release closes them only if it came from the bar and isn't over
			// a title, so dragging back to the title keeps the menu open.
			if (fromBar && TitleAt(where) < 0)
				fBar->_RequestClose();
			return;
		}
		Level& l = fLevels[level];
		BMenuItem* item = l.menu->ItemAt(l.menu->_ColumnItemAt(where - l.frame.LeftTop()));
		if (item != nullptr && item->IsEnabled() && !item->_IsSeparator() && item->Submenu() == nullptr)
			fBar->_Choose(item);
	}

private:
	struct Level {
		BMenu* menu;
		BRect frame;            // overlay (window) coordinates
		int32 highlighted;
	};

	// Takes in the shadow, which reaches 3 pixels beyond the right and bottom edges.
	static BRect Grown(BRect frame) { return BRect(frame.left, frame.top, frame.right + 4, frame.bottom + 4); }

	// Deepest first, because a submenu overlaps the edge of its parent and is drawn over it.
	int32 LevelAt(BPoint where) const
	{
		for (int32 i = (int32)fLevels.size() - 1; i >= 0; i--) {
			if (fLevels[i].frame.Contains(where))
				return i;
		}
		return -1;
	}

	int32 TitleAt(BPoint where) const
	{
		if (fBar == nullptr || fBar->IsHidden())
			return -1;
		BPoint inBar = fBar->ConvertFromScreen(ConvertToScreen(where));
		if (!fBar->Bounds().Contains(inBar))
			return -1;
		return fBar->_TitleAt(inBar);
	}

	bool HasMenu(int32 title) const
	{
		BMenuItem* item = fBar->ItemAt(title);
		return item != nullptr && item->Submenu() != nullptr && item->IsEnabled();
	}

	// Wraps at both ends: from title 0 of 3, direction -1 gives (0 - 1 + 3) % 3 = 2. Titles
	// without a usable menu are skipped, and the open index comes back if no title has one.
	int32 NextTitle(int32 direction) const
	{
		int32 count = fBar->CountItems();
		int32 index = fBar->_OpenIndex();
		for (int32 step = 0; step < count; step++) {
			index = (index + direction + count) % count;
			if (HasMenu(index))
				return index;
		}
		return fBar->_OpenIndex();
	}

	// Tries as many steps as there are items, wrapping at the ends, so a lone usable item is found
	// again from itself and -1 means there is none.
	static int32 NextEnabled(BMenu* menu, int32 from, int32 direction)
	{
		int32 count = menu->CountItems();
		if (count == 0)
			return -1;
		int32 index = from;
		for (int32 step = 0; step < count; step++) {
			index += direction;
			if (index < 0)
				index = count - 1;
			if (index >= count)
				index = 0;
			BMenuItem* item = menu->ItemAt(index);
			if (item->IsEnabled() && !item->_IsSeparator())
				return index;
		}
		return -1;
	}

	void SetHighlight(size_t level, int32 index, bool openSubmenu)
	{
		Level& l = fLevels[level];
		BMenuItem* item = l.menu->ItemAt(index);
		// Separators and disabled items count as no highlight, yet moving onto one from a
		// highlighted item still closes the deeper menus.
		if (item != nullptr && (item->_IsSeparator() || !item->IsEnabled()))
			index = -1, item = nullptr;
		if (index == l.highlighted)
			return;
		l.highlighted = index;
		Invalidate(l.frame);
		CloseFrom(level + 1);
		if (openSubmenu && item != nullptr && item->Submenu() != nullptr)
			OpenSubmenu(level, false);
	}

	void OpenSubmenu(size_t level, bool highlightFirst)
	{
		Level& l = fLevels[level];
		BMenuItem* item = l.menu->ItemAt(l.highlighted);
		if (item == nullptr || item->Submenu() == nullptr)
			return;
		// Items start one pixel below a menu's top, so the -1 lines up the submenu's first item
		// with its parent: menu top 100 and item top 43 put the submenu at 142 and its first item
		// at 143, unless Open has to shift it.
		BPoint at(l.frame.right - 2, l.frame.top + item->Frame().top - 1);
		Open(item->Submenu(), at, level + 1, highlightFirst);
	}

	BMenuBar* fBar;
	std::vector<Level> fLevels;
};

} // namespace kit_private

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
	bool resizeToFit)
	: BMenu(name, layout),
	  fResizeToFit(resizeToFit),
	  fOpenIndex(-1),
	  fTracking(false),
	  fDragged(false),
	  fOverlay(nullptr),
	  fFocusBefore(nullptr)
{
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
	SetResizingMode(resizingMode);
	SetViewColor(look::kPanel);
	SetLowColor(look::kPanel);
}

BMenuBar::~BMenuBar()
{
	if (fOverlay != nullptr)
		fOverlay->BarGone();
}

// _RegisterShortcut does nothing without a window, so items added before the bar was attached get
// their shortcuts here.
void BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	if (fResizeToFit) {
		float width, height;
		GetPreferredSize(&width, &height);
		ResizeTo(width, height);
	}
	Window()->SetKeyMenuBar(this);
	_RegisterAll(this, true);
	_LayoutRow();
}

void BMenuBar::DetachedFromWindow()
{
	_RegisterAll(this, false);
	if (Window()->KeyMenuBar() == this)
		Window()->SetKeyMenuBar(nullptr);
	if (fOverlay != nullptr) {
		// The window may be tearing its views down: leave the overlay to it,
		// hidden and inert.
		fOverlay->BarGone();
		fOverlay->Hide();
		fOverlay = nullptr;
	}
	fOpenIndex = -1;
	fTracking = false;
	BMenu::DetachedFromWindow();
}

void BMenuBar::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// A rounded ascent and descent of 15 together give 18, the size value for 19 pixels.
	float h = std::ceil(fh.ascent) + std::ceil(fh.descent) + 4 - 1;
	float w = Bounds().Width();
	if (fResizeToFit) {
		if (Parent() != nullptr)
			w = Parent()->Bounds().Width();
		else if (Window() != nullptr)
			w = Window()->Bounds().Width();
	}
	if (width)
		*width = w;
	if (height)
		*height = h;
}

void BMenuBar::SetFont(const BFont* font, uint32 mask)
{
	BMenu::SetFont(font, mask);
	if (Window() != nullptr && fResizeToFit) {
		float width, height;
		GetPreferredSize(&width, &height);
		ResizeTo(width, height);
	}
	_LayoutRow();
	Invalidate();
}

void BMenuBar::_LayoutRow()
{
	BFont font;
	GetFont(&font);
	BRect bounds = Bounds();
	float x = 4;
	for (BMenuItem* item : fItems) {
		// Each title gets 8 pixels on either side of its label: labels 24 and 30 wide take x 4 to
		// 43 and 44 to 89.
		float w = std::ceil(font.StringWidth(item->Label())) + 16;
		item->fFrame = BRect(x, bounds.top, x + w - 1, bounds.bottom);
		x += w;
	}
}

void BMenuBar::_ItemsChanged()
{
	_LayoutRow();
	Invalidate();
	if (fOverlay != nullptr)
		fOverlay->Invalidate();
}

int32 BMenuBar::_TitleAt(BPoint where) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		BRect f = fItems[i]->fFrame;
		if (where.x >= f.left && where.x <= f.right)
			return (int32)i;
	}
	return -1;
}

void BMenuBar::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(look::kPanel);
	FillRect(bounds);
	BeginLineArray(2);
	AddLine(bounds.LeftTop(), bounds.RightTop(), look::kShine);
	AddLine(bounds.LeftBottom(), bounds.RightBottom(), look::kBorder);
	EndLineArray();
	for (size_t i = 0; i < fItems.size(); i++) {
		BMenuItem* item = fItems[i];
		BRect f = item->fFrame;
		bool open = (int32)i == fOpenIndex;
		if (open) {
			SetHighColor(look::kSelection);
			FillRect(BRect(f.left, f.top + 1, f.right, f.bottom - 1));
		}
		SetHighColor(!item->IsEnabled() ? look::kDisabledText
										: open ? look::kSelectedText : look::kText);
		SetDrawingMode(B_OP_OVER);
		DrawString(item->Label(), BPoint(f.left + 8, look::CenteredBaseline(this, f)));
		SetDrawingMode(B_OP_COPY);
	}
}

void BMenuBar::MouseDown(BPoint where)
{
	int32 title = _TitleAt(where);
	if (title < 0)
		return;
	BMenuItem* item = ItemAt(title);
	if (!item->IsEnabled())
		return;
	if (item->Submenu() == nullptr) {
		_Choose(item);
		return;
	}
	if (fOverlay != nullptr && title == fOpenIndex) {
		_RequestClose();
		return;
	}
	_OpenTitle(title, false);
	fTracking = true;
	fDragged = false;
	// Keeps pointer events coming to the bar while the button is held, even over the overlay, so
	// that MouseMoved and MouseUp can forward them.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking || fOverlay == nullptr)
		return;
	BPoint inOverlay = fOverlay->ConvertFromScreen(ConvertToScreen(where));
	if (fOverlay->Inside(inOverlay))
		fDragged = true;
	fOverlay->Hover(inOverlay);
}

void BMenuBar::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	fTracking = false;
	// Without a drag into the menu this was a plain click, and the menu stays open.
	if (fOverlay != nullptr && fDragged)
		fOverlay->Release(fOverlay->ConvertFromScreen(ConvertToScreen(where)), true);
}

void BMenuBar::_OpenTitle(int32 index, bool highlightFirst)
{
	BMenuItem* item = ItemAt(index);
	BWindow* window = Window();
	if (item == nullptr || item->Submenu() == nullptr || window == nullptr)
		return;
	if (fOverlay == nullptr) {
		// Has to be read before the overlay takes the focus. A hidden overlay that is shown again
		// skips this and keeps the view remembered earlier.
		fFocusBefore = window->CurrentFocus();
		fOverlay = new MenuOverlay(window->Bounds(), this);
		window->AddChild(fOverlay);
		fOverlay->MakeFocus(true);
	} else if (fOverlay->IsHidden()) {
		fOverlay->Show();
	}
	fOpenIndex = index;
	BRect title = item->fFrame;
	BPoint leftTop = fOverlay->ConvertFromScreen(ConvertToScreen(BPoint(title.left, title.bottom + 1)));
	fOverlay->Open(item->Submenu(), leftTop, 0, highlightFirst);
	Invalidate();
}

void BMenuBar::_RequestClose()
{
	if (fOverlay == nullptr || fOverlay->IsHidden())
		return;
	// The overlay may be running one of its own hooks: hide it now, take it
	// away once the current message is done.
	fOverlay->Hide();
	fOpenIndex = -1;
	fTracking = false;
	Invalidate();
	BMessage close(kMenuClose);
	Window()->PostMessage(&close, this);
}

// Removes only an overlay that is still hidden: if a title was opened again before the posted
// message arrived, the overlay is in use and stays.
void BMenuBar::_CloseNow()
{
	if (fOverlay == nullptr || !fOverlay->IsHidden())
		return;
	kit_private::MenuOverlay* overlay = fOverlay;
	// Both sides let go before the delete, so ~MenuOverlay doesn't call back into the bar.
	fOverlay = nullptr;
	overlay->BarGone();
	if (Window() != nullptr) {
		Window()->RemoveChild(overlay);
		if (ViewInWindow(Window(), fFocusBefore))
			fFocusBefore->MakeFocus(true);
	}
	fFocusBefore = nullptr;
	delete overlay;
}

void BMenuBar::_OverlayGone()
{
	fOverlay = nullptr;
	fOpenIndex = -1;
}

bool BMenuBar::IsMenuOpen() const
{
	return fOverlay != nullptr && !fOverlay->IsHidden();
}

void BMenuBar::_Choose(BMenuItem* item)
{
	_RequestClose();
	item->Invoke();
}

bool BMenuBar::_Contains(const BMenu* menu, const BMenuItem* item) const
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* candidate = menu->ItemAt(i);
		if (candidate == item)
			return true;
		if (candidate->Submenu() != nullptr && _Contains(candidate->Submenu(), item))
			return true;
	}
	return false;
}

// Handles the item's submenu first, then the item itself. Removal goes by key and modifiers, so
// both must still have the values used when adding.
void BMenuBar::_RegisterShortcut(BMenuItem* item, bool add)
{
	BWindow* window = Window();
	if (window == nullptr || item == nullptr)
		return;
	if (BMenu* sub = item->Submenu()) {
		for (int32 i = 0; i < sub->CountItems(); i++)
			_RegisterShortcut(sub->ItemAt(i), add);
	}
	uint32 modifiers;
	char key = item->Shortcut(&modifiers);
	if (key == 0)
		return;
	// Letters are registered in lower case, so 'S' and 's' are the same shortcut.
	key = (char)std::tolower((unsigned char)key);
	if (add) {
		BMessage* message = new BMessage(kMenuShortcut);
		message->AddPointer("item", item);
		// Cast through uint8 first, so that a negative char such as -28 becomes 228 and not a huge
		// number.
		window->AddShortcut((uint32)(uint8)key, modifiers, message, this);
	} else {
		window->RemoveShortcut((uint32)(uint8)key, modifiers);
	}
}

void BMenuBar::_RegisterAll(BMenu* menu, bool add)
{
	for (int32 i = 0; i < menu->CountItems(); i++)
		_RegisterShortcut(menu->ItemAt(i), add);
}

void BMenuBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMenuShortcut: {
			void* pointer = nullptr;
			message->FindPointer("item", &pointer);
			BMenuItem* item = static_cast<BMenuItem*>(pointer);
			// The item may have been removed or freed since the key was typed, so _Contains looks
			// for its address in the menus before it is touched.
			if (item != nullptr && _Contains(this, item) && item->IsEnabled()) {
				if (IsMenuOpen())
					_RequestClose();
				item->Invoke();
			}
			break;
		}
		case kMenuClose:
			_CloseNow();
			break;
		default:
			BMenu::MessageReceived(message);
			break;
	}
}
