/*
 * Keeps a list whose rows are split into columns, under a row of titles the user drags to resize
 * or reorder them. Columns stay in the order they were added, while a separate display order of
 * indices says where they appear; a change to either recomputes the pixel spans in
 * _LayoutColumns(), then refreshes the header and the scroll bar. Header drags come back through
 * SetWidth() and _MoveColumn(). Row changes run under a Guard, report leaving rows to the hook,
 * and delete them after that Guard is gone. Cell text for accessibility is captured by drawing the
 * cell.
 */
#include "ColumnListView.h"

#include <algorithm>
#include <cmath>

#include "AccessibilityHooks.h"
#include "ControlLook.h"
#include "List.h"
#include "Message.h"
#include "Region.h"
#include "ScrollBar.h"
#include "Window.h"

using namespace kit_private;

namespace {

// The draw area outside Draw(): large enough that it rules no cell out.
const BRect kEverything(-1e9f, -1e9f, 1e9f, 1e9f);
const float kResizeSlop = 3;      // how near an edge a press resizes
const float kDragSlop = 3;        // how far a press moves before it drags

// Ascent and descent are rounded up separately, then 6 pixels added: 11.2 and 2.9 give 12 + 3 + 6
// = 21. ListFrame() and the constructor both use this, so the list starts where the header ends.
float HeaderHeight(const BFont* font)
{
	font_height fh;
	(font ? font : be_plain_font)->GetHeight(&fh);
	return std::ceil(fh.ascent) + std::ceil(fh.descent) + 6;
}

// Cuts the container's frame down to the list's: border off all sides, header off the top, scroll
// bars off the right and bottom.
BRect ListFrame(BRect frame, bool horizontal, bool vertical, border_style border,
	const BFont* labelFont)
{
	float b = BScrollView::BorderSize(border);
	BRect list = frame;
	list.InsetBy(b, b);
	list.top += HeaderHeight(labelFont);
	if (vertical)
		list.right -= B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		list.bottom -= B_H_SCROLL_BAR_HEIGHT;
	// A container too small for its border, header and bars would give an inverted rectangle; it
	// is held at right == left and bottom == top instead.
	if (list.right < list.left)
		list.right = list.left;
	if (list.bottom < list.top)
		list.bottom = list.top;
	return list;
}

} // namespace

namespace kit_private {

// The row of column titles above the list. It scrolls sideways with the
// list, so its x coordinates are the list's.
class ColumnHeaderView : public BView {
public:
	ColumnHeaderView(BRect frame, ColumnListView* list, const BFont* font)
		: BView(frame, "_column_header_", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW),
		  fList(list), fResizing(nullptr), fMoving(nullptr), fDragged(false), fStartX(0),
		  fStartWidth(0)
	{
		SetFont(font ? font : be_plain_font);
		SetViewColor(look::kPanel);
		SetLowColor(look::kPanel);
	}

	// Walks the display order, not the order of adding. Hidden columns are passed over, and d
	// jumps to the end of a merged run so that its members are not drawn again.
	void Draw(BRect) override
	{
		BRect bounds = Bounds();
		float lastEnd = -1;
		int32 count = fList->CountColumns();
		for (int32 d = 0; d < count; d++) {
			CLVColumn* first = fList->_ColumnAtDisplay(d);
			if (first == nullptr || !first->IsShown())
				continue;
			// A run of merged columns is one cell with the last one's title.
			CLVColumn* last = first;
			// A cell looks pressed once the drag has really begun, not on the press alone, and a
			// merged cell does so if any shown member is the one dragged.
			bool pressed = first == fMoving && fDragged;
			while ((last->Flags() & CLV_MERGE_WITH_RIGHT) != 0) {
				int32 next = d + 1;
				// Hidden columns inside a run do not break it: the merge goes on to the next shown
				// column, or ends if there is none.
				while (next < count && !fList->_ColumnAtDisplay(next)->IsShown())
					next++;
				if (next >= count)
					break;
				d = next;
				last = fList->_ColumnAtDisplay(d);
				pressed |= last == fMoving && fDragged;
			}
			const char* label = *last->Label() ? last->Label() : first->Label();
			BRect cell(first->_Begin(), bounds.top, last->_End(), bounds.bottom);
			_DrawCell(cell, label, pressed);
			lastEnd = last->_End();
		}
		// The blank cell right of the last column. With no column shown lastEnd is still -1, so it
		// starts at 0; the max() keeps it from being inverted when the columns reach past the
		// view.
		BRect rest(lastEnd + 1, bounds.top, std::max(bounds.right, lastEnd + 1), bounds.bottom);
		_DrawCell(rest, nullptr, false);
	}

	void MouseDown(BPoint where) override
	{
		// An edge wins over the column under the pointer, so a press near a resizable edge never
		// starts a move.
		fResizing = _EdgeAt(where.x);
		fMoving = nullptr;
		fDragged = false;
		fStartX = where.x;
		if (fResizing != nullptr) {
			fStartWidth = fResizing->Width();
		} else {
			CLVColumn* column = _ColumnAt(where.x);
			if (column != nullptr && column->_Movable())
				fMoving = column;
		}
		if (fResizing != nullptr || fMoving != nullptr)
			SetMouseEventMask(B_POINTER_EVENTS);
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		if (fResizing != nullptr) {
			// The width comes from the press position, not from the previous event, so clamping at
			// the minimum width builds up no error. A column 100 wide pressed at x 99 and dragged
			// to 130 becomes 131.
			fResizing->SetWidth(fStartWidth + (where.x - fStartX));
			return;
		}
		if (fMoving == nullptr)
			return;
		if (!fDragged && std::fabs(where.x - fStartX) <= kDragSlop)
			return;
		// From here on the slop no longer applies: moving back near the start does not end the
		// drag.
		if (!fDragged) {
			fDragged = true;
			Invalidate();
		}
		// Swap with a neighbour once the pointer passes its middle.
		for (int guard = 0; guard < 64; guard++) {
			// The index and spans are read afresh on each pass, because _MoveColumn() lays the
			// columns out again. With the dragged column at 0..49 and its neighbour at 50..149,
			// the middle is 99.5; at x 100 they swap, the neighbour becomes 0..99 with its middle
			// at 49.5, and the same x does not swap them back. The bound of 64 limits the swaps
			// for one event.
			int32 at = _DisplayIndex(fMoving);
			int32 left = _ShownNeighbour(at, -1), right = _ShownNeighbour(at, 1);
			CLVColumn* l = left >= 0 ? fList->_ColumnAtDisplay(left) : nullptr;
			CLVColumn* r = right >= 0 ? fList->_ColumnAtDisplay(right) : nullptr;
			if (l != nullptr && l->_Movable() && where.x < (l->_Begin() + l->_End()) / 2) {
				if (!fList->_MoveColumn(fMoving, left))
					break;
			} else if (r != nullptr && r->_Movable() && where.x > (r->_Begin() + r->_End()) / 2) {
				if (!fList->_MoveColumn(fMoving, right))
					break;
			} else {
				break;
			}
		}
	}

	void MouseUp(BPoint) override
	{
		bool redraw = fDragged;
		fResizing = nullptr;
		fMoving = nullptr;
		fDragged = false;
		if (redraw)
			Invalidate();
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_MOUSE_WHEEL_CHANGED) {
			// A wheel turned over the titles acts as if it were turned over the list.
			fList->MessageReceived(message);
			return;
		}
		BView::MessageReceived(message);
	}

	// Called after the columns or their layout change. The pointers are only compared, never
	// followed, until IndexOfColumn() has found them, so a column that has left the list is
	// dropped without being touched.
	void ListChanged()
	{
		// Columns going away while dragged.
		if (fResizing != nullptr && fList->IndexOfColumn(fResizing) < 0)
			fResizing = nullptr;
		if (fMoving != nullptr && fList->IndexOfColumn(fMoving) < 0)
			fMoving = nullptr;
		Invalidate();
	}

private:
	void _DrawCell(BRect cell, const char* label, bool pressed)
	{
		if (!cell.IsValid())
			return;
		rgb_color face = pressed ? make_color(196, 196, 196) : look::kPanel;
		SetHighColor(face);
		FillRect(cell);
		if (!pressed && cell.Height() > 4) {
			BRect upper = cell;
			upper.bottom = std::floor(cell.top + cell.Height() / 2);
			SetHighColor(std::min(255, face.red + 10), std::min(255, face.green + 10),
				std::min(255, face.blue + 10));
			FillRect(upper);
		}
		BeginLineArray(4);
		AddLine(cell.LeftTop(), cell.RightTop(), pressed ? look::kShadow : look::kShine);
		AddLine(cell.LeftTop() + BPoint(0, 1), cell.LeftBottom() - BPoint(0, 1),
			pressed ? look::kShadow : look::kShine);
		AddLine(cell.LeftBottom(), cell.RightBottom(), look::kBorder);
		if (label != nullptr)
			AddLine(cell.RightTop() + BPoint(0, 2), cell.RightBottom() - BPoint(0, 2),
				look::kBorder);
		EndLineArray();
		if (label != nullptr && *label != '\0') {
			PushState();
			// The clip keeps a long title inside its cell, clear of the dividing line; PopState()
			// below lifts it again.
			BRegion clip(BRect(cell.left + 1, cell.top, cell.right - 2, cell.bottom));
			ConstrainClippingRegion(&clip);
			SetHighColor(look::kText);
			SetDrawingMode(B_OP_OVER);
			DrawString(label, BPoint(cell.left + 5 + (pressed ? 1 : 0),
								   look::CenteredBaseline(this, cell) + (pressed ? 1 : 0)));
			PopState();
		}
	}

	int32 _DisplayIndex(const CLVColumn* column) const
	{
		for (int32 d = 0; d < fList->CountColumns(); d++) {
			if (fList->_ColumnAtDisplay(d) == column)
				return d;
		}
		return -1;
	}

	// Steps from at in the given direction (-1 or 1) past hidden columns; -1 when no shown column
	// lies that way.
	int32 _ShownNeighbour(int32 at, int32 direction) const
	{
		for (int32 d = at + direction; d >= 0 && d < fList->CountColumns(); d += direction) {
			if (fList->_ColumnAtDisplay(d)->IsShown())
				return d;
		}
		return -1;
	}

	CLVColumn* _ColumnAt(float x) const
	{
		for (int32 d = 0; d < fList->CountColumns(); d++) {
			CLVColumn* column = fList->_ColumnAtDisplay(d);
			if (column->IsShown() && x >= column->_Begin() && x <= column->_End())
				return column;
		}
		return nullptr;
	}

	// The column whose right edge is near x (and may be resized there).
	CLVColumn* _EdgeAt(float x) const
	{
		CLVColumn* best = nullptr;
		float bestDistance = kResizeSlop + 1;
		for (int32 d = 0; d < fList->CountColumns(); d++) {
			CLVColumn* column = fList->_ColumnAtDisplay(d);
			// A column merged with its right neighbour has no visible edge of its own to take hold
			// of.
			if (!column->IsShown() || (column->Flags() & CLV_MERGE_WITH_RIGHT) != 0)
				continue;
			// The edge lies between two pixel columns: a column covering 0..49 has it at 49.5, so
			// a press from 46.5 to 52.5 counts.
			float distance = std::fabs(x - (column->_End() + 0.5f));
			if (distance <= kResizeSlop && distance < bestDistance) {
				best = column;
				bestDistance = distance;
			}
		}
		// Tested after the nearest edge is chosen, so that a fixed edge does not pass the press on
		// to a resizable one slightly further away. MouseDown() then treats the press as a
		// possible move.
		if (best != nullptr && (best->Flags() & CLV_NOT_RESIZABLE) != 0)
			return nullptr;
		return best;
	}

	ColumnListView* fList;
	CLVColumn* fResizing;
	CLVColumn* fMoving;
	bool fDragged;
	float fStartX;
	float fStartWidth;
};

} // namespace kit_private

// Holds what a row change needs: the owning window's lock, or, before the
// list is in a window, the attach lock (which keeps it out of one).
class ColumnListView::Guard {
public:
	explicit Guard(ColumnListView* list) : fList(list), fWindow(nullptr), fHeld(false), fOK(false)
	{
		for (;;) {
			// fOwner is read under the attach lock. If it is null the lock stays held, and
			// AttachedToWindow() on another thread waits until this Guard ends.
			fList->fAttachLock.lock();
			BWindow* window = fList->fOwner;
			if (window == nullptr) {
				fHeld = true;
				fOK = true;
				return;
			}
			// The attach lock must be let go before waiting for the window: a thread holding the
			// window's lock may be in AttachedToWindow() or DetachedFromWindow(), waiting for the
			// attach lock, and the two would block each other.
			fList->fAttachLock.unlock();
			if (!window->Lock())
				return;          // the window has quit: the list is gone with it
			fList->fAttachLock.lock();
			// The list may have been detached or put in another window while we waited. If so this
			// window's lock protects nothing, and the loop starts over.
			bool same = fList->fOwner == window;
			fList->fAttachLock.unlock();
			if (same) {
				fWindow = window;
				fOK = true;
				return;
			}
			window->Unlock();
		}
	}

	~Guard()
	{
		if (fWindow != nullptr)
			fWindow->Unlock();
		if (fHeld)
			fList->fAttachLock.unlock();
	}

	// False when the owning window could not be locked; the caller must then leave the rows alone.
	bool OK() const { return fOK; }

private:
	ColumnListView* fList;
	BWindow* fWindow;
	bool fHeld;
	bool fOK;
};

// The base class gets the list's frame inside the container. resizingMode goes to the container,
// and the list follows all of the container's sides.
ColumnListView::ColumnListView(BRect frame, BetterScrollView** container, const char* name,
	uint32 resizingMode, uint32 flags, list_view_type type, bool hierarchical, bool horizontal,
	bool vertical, bool scrollViewCorner, border_style border, const BFont* labelFont)
	: BListView(ListFrame(frame, horizontal, vertical, border, labelFont), name, type,
		  B_FOLLOW_ALL_SIDES, flags),
	  fDataWidth(0),
	  fDrawArea(kEverything),
	  fHeader(nullptr),
	  fContainer(nullptr),
	  fHierarchical(hierarchical),
	  fOwner(nullptr),
	  fLeavingHook(nullptr),
	  fLeavingCookie(nullptr)
{
	// Frames include their last pixel, so a header 21 high runs from 0 to 20.
	BRect headerFrame(0, 0, frame.Width(), HeaderHeight(labelFont) - 1);
	fHeader = new ColumnHeaderView(headerFrame, this, labelFont);
	fContainer = new BetterScrollView(name, this, fHeader, resizingMode,
		B_WILL_DRAW | B_FRAME_EVENTS, horizontal, vertical, scrollViewCorner, border);
	if (container != nullptr)
		*container = fContainer;
}

// The hook hears of the rows while they still exist, then that the list is going, and is cleared
// so that nothing later can call it. Rows and columns are owned here and deleted; columns removed
// earlier are not among them.
ColumnListView::~ColumnListView()
{
	std::vector<BListItem*> rows;
	for (int32 i = 0; i < CountItems(); i++)
		rows.push_back(ItemAt(i));
	_RowsLeaving(rows.data(), (int32)rows.size(), CLV_ALL_ROWS_LEFT);
	_RowsLeaving(nullptr, 0, CLV_LIST_GONE);
	fLeavingHook = nullptr;
	BListView::MakeEmpty();
	_DeleteRows(rows);
	for (CLVColumn* column : fColumns) {
		column->fParent = nullptr;
		delete column;
	}
	fColumns.clear();
}

// One hook at a time: a new one replaces the old, and null turns it off. It gets row pointers that
// are still valid, because rows are deleted after the call.
void ColumnListView::SetRowsLeavingHook(rows_leaving_hook hook, void* cookie)
{
	fLeavingHook = hook;
	fLeavingCookie = cookie;
}

void ColumnListView::_RowsLeaving(BListItem* const* rows, int32 count, int32 what)
{
	// An ordinary removal of zero rows is not reported, but the other events are, even with a
	// count of 0: emptying an empty list still sends CLV_ALL_ROWS_LEFT.
	if (fLeavingHook != nullptr && (count > 0 || what != CLV_ROWS_LEFT))
		fLeavingHook(fLeavingCookie, rows, count, what);
}

void ColumnListView::_DeleteRows(std::vector<BListItem*>& rows)
{
	for (BListItem* row : rows)
		delete row;
	rows.clear();
}

void ColumnListView::AttachedToWindow()
{
	// Setting fOwner under this lock moves row changes from the attach lock to the window's lock;
	// a Guard holding the attach lock finishes first.
	std::lock_guard<std::recursive_mutex> guard(fAttachLock);
	fOwner = Window();
	_LayoutColumns();
	BListView::AttachedToWindow();
}

void ColumnListView::DetachedFromWindow()
{
	std::lock_guard<std::recursive_mutex> guard(fAttachLock);
	fOwner = nullptr;
	BListView::DetachedFromWindow();
}

// #pragma mark - columns

bool ColumnListView::AddColumn(CLVColumn* column)
{
	// A column belongs to one list at a time; one that already has a parent is refused. A new
	// column is shown last.
	if (column == nullptr || column->fParent != nullptr)
		return false;
	column->fParent = this;
	fColumns.push_back(column);
	fDisplayOrder.push_back((int32)fColumns.size() - 1);
	_ColumnsChanged();
	return true;
}

bool ColumnListView::RemoveColumn(CLVColumn* column)
{
	int32 index = IndexOfColumn(column);
	if (index < 0)
		return false;
	fColumns.erase(fColumns.begin() + index);
	fDisplayOrder.erase(std::find(fDisplayOrder.begin(), fDisplayOrder.end(), index));
	// The display order holds indices into fColumns, so those above the removed one move down.
	// Removing index 0 from the order 2, 0, 1 leaves 2, 1, which becomes 1, 0. The column itself
	// is not deleted and passes to the caller.
	for (int32& d : fDisplayOrder) {
		if (d > index)
			d--;
	}
	column->fParent = nullptr;
	_ColumnsChanged();
	return true;
}

int32 ColumnListView::CountColumns() const
{
	return (int32)fColumns.size();
}

CLVColumn* ColumnListView::ColumnAt(int32 index) const
{
	if (index < 0 || index >= (int32)fColumns.size())
		return nullptr;
	return fColumns[index];
}

int32 ColumnListView::IndexOfColumn(const CLVColumn* column) const
{
	auto it = std::find(fColumns.begin(), fColumns.end(), column);
	return it == fColumns.end() ? -1 : (int32)(it - fColumns.begin());
}

CLVColumn* ColumnListView::_ColumnAtDisplay(int32 displayIndex) const
{
	if (displayIndex < 0 || displayIndex >= (int32)fDisplayOrder.size())
		return nullptr;
	return fColumns[fDisplayOrder[displayIndex]];
}

// order must hold CountColumns() entries, the column index for each display place. Nothing changes
// unless the whole order is accepted.
bool ColumnListView::SetDisplayOrder(const int32* order)
{
	if (order == nullptr)
		return false;
	int32 n = (int32)fColumns.size();
	std::vector<int32> next(order, order + n);
	std::vector<int32> sorted = next;
	std::sort(sorted.begin(), sorted.end());
	// Sorted, a permutation reads 0, 1, 2 and so on. With three columns, 0, 0, 2 fails at place 1.
	for (int32 i = 0; i < n; i++) {
		if (sorted[i] != i)
			return false;     // not a permutation
	}
	for (int32 d = 0; d < n; d++) {
		if (!fColumns[fDisplayOrder[d]]->_Movable() && next[d] != fDisplayOrder[d])
			return false;     // a column that may not move would move
	}
	fDisplayOrder = next;
	_ColumnsChanged();
	return true;
}

// order needs room for CountColumns() entries.
void ColumnListView::GetDisplayOrder(int32* order) const
{
	if (order == nullptr)
		return;
	std::copy(fDisplayOrder.begin(), fDisplayOrder.end(), order);
}

bool ColumnListView::_MoveColumn(CLVColumn* column, int32 toDisplayIndex)
{
	int32 index = IndexOfColumn(column);
	if (index < 0 || !column->_Movable() || toDisplayIndex < 0
		|| toDisplayIndex >= (int32)fDisplayOrder.size()) {
		return false;
	}
	int32 from = (int32)(std::find(fDisplayOrder.begin(), fDisplayOrder.end(), index)
		- fDisplayOrder.begin());
	if (from == toDisplayIndex)
		return false;
	// Only movable columns change places; the others keep theirs.
	int32 step = toDisplayIndex > from ? 1 : -1;
	// The check covers the destination too, and runs before any swap, so a refused move leaves the
	// order as it was.
	for (int32 d = from + step; d != toDisplayIndex + step; d += step) {
		if (!fColumns[fDisplayOrder[d]]->_Movable())
			return false;
	}
	// Neighbouring swaps carry the column along and shift those it passes by one place: moving the
	// first of 0, 1, 2, 3 to place 2 gives 1, 2, 0, 3.
	for (int32 d = from; d != toDisplayIndex; d += step)
		std::swap(fDisplayOrder[d], fDisplayOrder[d + step]);
	_ColumnsChanged();
	return true;
}

float ColumnListView::DataWidth() const
{
	return fDataWidth;
}

BView* ColumnListView::HeaderView() const
{
	return fHeader;
}

// Spans include both end pixels, and a hidden column gets an empty one. Widths of 50, 40 (hidden)
// and 30 give 0..49, 50..49 and 50..79, with a data width of 80.
void ColumnListView::_LayoutColumns()
{
	float x = 0;
	for (int32 index : fDisplayOrder) {
		CLVColumn* column = fColumns[index];
		if (!column->IsShown()) {
			column->fBegin = x;
			column->fEnd = x - 1;
			continue;
		}
		column->fBegin = x;
		column->fEnd = x + column->fWidth - 1;
		x += column->fWidth;
	}
	fDataWidth = x;
}

void ColumnListView::_ColumnsChanged()
{
	// The layout comes first, since the header and the scroll range are worked out from the new
	// spans. It is done even when the list is not live.
	_LayoutColumns();
	if (!_IsLive())
		return;
	fHeader->ListChanged();
	_ContentChanged(0);
}

// A row reaches across the whole view even when the columns are narrower, and to the last column's
// final pixel when they are wider.
void ColumnListView::_ItemSpan(float* left, float* right) const
{
	*left = 0;
	*right = std::max(Bounds().right, fDataWidth - 1);
}

void ColumnListView::_ContentChanged(int32 firstChanged)
{
	BListView::_ContentChanged(firstChanged);
	if (!_IsLive())
		return;
	BRect bounds = Bounds();
	// Width() is right minus left, one less than the pixels covered. With 300 visible of a data
	// width of 500, the range is 0 to 200, the proportion 0.6 and the large step 280.
	float visible = bounds.Width() + 1;
	float max = std::max(0.0f, std::ceil(fDataWidth - visible));
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
		bar->SetSteps(20, std::max(20.0f, visible - 20));
		bar->SetProportion(fDataWidth > 0 ? std::min(1.0f, visible / fDataWidth) : 1.0f);
		bar->SetRange(0, max);
	}
	// After columns shrink or go, the view may be scrolled past the new end; it is brought back to
	// it, at the same height.
	if (bounds.left > max)
		ScrollTo(BPoint(max, Bounds().top));
}

void ColumnListView::Draw(BRect updateRect)
{
	// The update area is kept for the row drawing that BListView::Draw() starts, and reset
	// afterwards so that it cannot limit drawing done at other times.
	fDrawArea = updateRect;
	BListView::Draw(updateRect);
	fDrawArea = kEverything;
}

void ColumnListView::ScrollTo(BPoint where)
{
	BListView::ScrollTo(where);
	// The header follows sideways only, which keeps titles above their cells. fHeader is null
	// until the constructor's body has made it.
	if (fHeader != nullptr && fHeader->Bounds().left != Bounds().left)
		fHeader->ScrollTo(BPoint(Bounds().left, 0));
}

// #pragma mark - rows

bool ColumnListView::AddItem(BListItem* item)
{
	Guard guard(this);
	// CountItems() is read while the Guard is held, so another thread's Guard cannot change the
	// end before the row is added.
	return guard.OK() && BListView::AddItem(item, CountItems());
}

bool ColumnListView::AddItem(BListItem* item, int32 index)
{
	Guard guard(this);
	return guard.OK() && BListView::AddItem(item, index);
}

bool ColumnListView::AddList(BList* list)
{
	Guard guard(this);
	return guard.OK() && BListView::AddList(list, CountItems());
}

bool ColumnListView::AddList(BList* list, int32 index)
{
	Guard guard(this);
	return guard.OK() && BListView::AddList(list, index);
}

bool ColumnListView::AddList(BList* list, const Fitting& fitting)
{
	Guard guard(this);
	return guard.OK() && BListView::AddList(list, fitting);
}

bool ColumnListView::RemoveItem(BListItem* item)
{
	BListItem* removed = nullptr;
	{
		// The block ends the Guard before the row is deleted, so the row's destructor does not run
		// under the lock taken here.
		Guard guard(this);
		if (!guard.OK())
			return false;
		int32 index = IndexOf(item);
		if (index < 0)
			return false;
		removed = BListView::RemoveItem(index);
		_RowsLeaving(&removed, removed != nullptr ? 1 : 0, CLV_ROWS_LEFT);
	}
	delete removed;
	return removed != nullptr;
}

// The row is deleted here, so the result is null even on success: there is no row left to hand
// back.
BListItem* ColumnListView::RemoveItem(int32 index)
{
	BListItem* removed = nullptr;
	{
		Guard guard(this);
		if (!guard.OK())
			return nullptr;
		removed = BListView::RemoveItem(index);
		_RowsLeaving(&removed, removed != nullptr ? 1 : 0, CLV_ROWS_LEFT);
	}
	delete removed;
	return nullptr;
}

bool ColumnListView::RemoveItems(int32 index, int32 count)
{
	std::vector<BListItem*> rows;
	{
		Guard guard(this);
		if (!guard.OK())
			return false;
		int32 n = CountItems();
		if (index < 0 || index >= n || count <= 0)
			return false;
		// A count past the end is cut short: index 8 and count 5 in a list of 10 removes 2 rows.
		// Comparing with n - index also avoids overflow in index + count.
		count = std::min(count, n - index);
		for (int32 i = index; i < index + count; i++)
			rows.push_back(ItemAt(i));
		BListView::RemoveItems(index, count);
		_RowsLeaving(rows.data(), (int32)rows.size(), CLV_ROWS_LEFT);
	}
	_DeleteRows(rows);
	return true;
}

int32 ColumnListView::RemoveItems(bool (*removed)(const BListItem* item, void* cookie),
	void* cookie)
{
	std::vector<BListItem*> rows;
	{
		Guard guard(this);
		if (!guard.OK())
			return 0;
		BListView::RemoveItems(removed, cookie, &rows);
		_RowsLeaving(rows.data(), (int32)rows.size(), CLV_ROWS_LEFT);
	}
	_DeleteRows(rows);
	return (int32)rows.size();
}

void ColumnListView::MakeEmpty()
{
	std::vector<BListItem*> rows;
	// The Guard lives inside this call, so it has ended by the time the rows are deleted.
	MakeEmpty(&rows);
	_DeleteRows(rows);
}

// Hands the rows to the caller, who then owns them, by appending to whatever the vector already
// holds. With null they are deleted instead.
void ColumnListView::MakeEmpty(std::vector<BListItem*>* rows)
{
	if (rows == nullptr) {
		MakeEmpty();
		return;
	}
	Guard guard(this);
	if (!guard.OK())
		return;
	size_t first = rows->size();
	rows->reserve(first + CountItems());
	for (int32 i = 0; i < CountItems(); i++)
		rows->push_back(ItemAt(i));
	// The hook is given just the rows added by this call, not the caller's earlier entries, and
	// here it runs before the list lets go of them.
	_RowsLeaving(rows->data() + first, (int32)(rows->size() - first), CLV_ALL_ROWS_LEFT);
	BListView::MakeEmpty();
}

void ColumnListView::UpdateItem(int32 index)
{
	Guard guard(this);
	if (!guard.OK())
		return;
	InvalidateItem(index);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowChanged, this, index, 1);
}

namespace {

// The index of the column (as added) that is the table's column-th, or -1.
int32 TitledColumn(const std::vector<CLVColumn*>& columns, int32 column)
{
	int32 seen = 0;
	for (size_t i = 0; i < columns.size(); i++) {
		const char* label = columns[i]->Label();
		if (label == nullptr || label[0] == '\0')
			continue;
		if (seen++ == column)
			return (int32)i;
	}
	return -1;
}

}   // namespace

int32 ColumnListView::CountAccessibleColumns() const
{
	int32 count = 0;
	while (TitledColumn(fColumns, count) >= 0)
		count++;
	return count;
}

std::string ColumnListView::AccessibleColumnTitle(int32 column) const
{
	int32 index = TitledColumn(fColumns, column);
	return index >= 0 ? std::string(fColumns[index]->Label()) : std::string();
}

// Rows hold no text that can be asked for, so the cell is drawn with text capture on and what it
// draws is collected. An unknown column, or a row that is not a CLVListItem, gives an empty
// string.
std::string ColumnListView::AccessibleCellText(int32 row, int32 column) const
{
	std::string text;
	int32 index = TitledColumn(fColumns, column);
	CLVListItem* item = dynamic_cast<CLVListItem*>(ItemAt(row));
	if (index < 0 || item == nullptr)
		return text;
	CLVColumn* shown = fColumns[index];
	BRect frame = ItemFrame(row);
	BRect cell(shown->_Begin(), frame.top, shown->_End(), frame.bottom);
	ColumnListView* self = const_cast<ColumnListView*>(this);
	self->PushState();
	self->_SetTextCapture(&text);
	item->DrawItemColumn(self, cell, index, true);
	// Capture must end before returning, since it points at a local string.
	self->_SetTextCapture(nullptr);
	self->PopState();
	return text;
}
