/*
 * Shows a scrolling column of rows of varying height, tracks which are selected and turns mouse
 * and key input into selection changes and messages. Row tops are kept as running sums of the
 * heights and the selected indices as a sorted cache; both are rebuilt lazily, so code that
 * changes rows has to mark them stale. An edit changes the row array first, then the tops, then
 * the remembered row indices, and then refreshes the scroll bar and screen and tells
 * accessibility. Clicks and keys end in the selection methods, which post one notification when a
 * flag really changed. The rows are held by pointer and are not deleted here.
 */
#include "ListView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "AccessibilityHooks.h"
#include "ControlLook.h"
#include "List.h"
#include "Message.h"
#include "OS.h"
#include "ScrollBar.h"
#include "Window.h"

// An empty list still has one top, 0, which doubles as its total height. The anchor, cursor and
// last clicked row use -1 for "none".
BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fTops(1, 0.0f),
	  fTopsValid(0),
	  fSelectedValid(true),
	  fType(type),
	  fSelectionMessage(nullptr),
	  fAnchor(-1),
	  fCaret(-1),
	  fLastClicked(-1),
	  fItemFont(be_plain_font),
	  fLive(false),
	  fTypeAheadWhen(0),
	  fCursorShown(false)
{
	SetViewColor(255, 255, 255);
	SetLowColor(255, 255, 255);
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

void BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// Must be set before the call below, which returns at once while the list is not live. That
	// call gives the scroll bar its range for rows added before the list was attached.
	fLive = true;
	_ContentChanged(0);
}

void BListView::DetachedFromWindow()
{
	// Cleared first, so a row change made during detaching no longer scrolls or invalidates.
	fLive = false;
	BView::DetachedFromWindow();
}

// #pragma mark - geometry

void BListView::_EnsureTops(int32 upTo) const
{
	// fTops[i] is the top of row i and the entry after the last row is the total height: heights
	// 10, 20 and 15 give 0, 10, 30, 45. Entries 0 to fTopsValid are right, so summing resumes
	// there and costs nothing when the tops asked for are already known.
	int32 n = (int32)fItems.size();
	if (upTo > n)
		upTo = n;
	if ((int32)fTops.size() != n + 1)
		fTops.resize(n + 1);
	if (fTopsValid > n)
		fTopsValid = n;
	fTops[0] = 0;
	for (int32 i = fTopsValid; i < upTo; i++)
		fTops[i + 1] = fTops[i] + fItems[i]->Height();
	if (upTo > fTopsValid)
		fTopsValid = upTo;
}

void BListView::_InvalidateTops(int32 from)
{
	// The top of row "from" depends on the rows before it alone, so it stays valid; the later ones
	// are summed again on demand. Call this after fItems has changed, because the array is sized
	// from the new row count.
	if (from < fTopsValid)
		fTopsValid = std::max(0, from);
	fTops.resize(fItems.size() + 1);
}

float BListView::_TotalHeight() const
{
	_EnsureTops((int32)fItems.size());
	return fTops[fItems.size()];
}

int32 BListView::_IndexAtY(float y) const
{
	int32 n = (int32)fItems.size();
	if (n == 0 || y < 0)
		return -1;
	_EnsureTops(n);
	if (y >= fTops[n])
		return -1;
	// Finds the first top greater than y; the row before it holds y. With tops 0, 10, 30, 45, y =
	// 10 stops at 30 and gives row 1, while y = 45 has already returned -1. A row of height zero
	// is passed over.
	auto it = std::upper_bound(fTops.begin(), fTops.begin() + n + 1, y);
	return (int32)(it - fTops.begin()) - 1;
}

void BListView::_ItemSpan(float* left, float* right) const
{
	BRect bounds = Bounds();
	*left = bounds.left;
	*right = bounds.right;
}

BRect BListView::ItemFrame(int32 index) const
{
	if (index < 0 || index >= (int32)fItems.size())
		return BRect();
	_EnsureTops(index + 1);
	float left, right;
	_ItemSpan(&left, &right);
	float top = fTops[index];
	// Rectangle edges are inclusive, hence the -1: a row at 10 with height 20 covers 10 to 29 and
	// the next starts at 30. A row of height zero gets an invalid frame, which Draw() skips.
	return BRect(left, top, right, top + fItems[index]->Height() - 1);
}

int32 BListView::IndexOf(BPoint point) const
{
	return _IndexAtY(point.y);
}

void BListView::InvalidateItem(int32 index)
{
	if (index < 0 || index >= (int32)fItems.size())
		return;
	// A row whose height changed moves the rows after it.
	_EnsureTops(index + 1);
	// The summed tops still hold the height the row had when they were computed, so a difference
	// from its present height shows that it was resized.
	if (fTops[index + 1] - fTops[index] != fItems[index]->Height()) {
		_InvalidateTops(index);
		_ContentChanged(index);
		return;
	}
	if (fLive)
		Invalidate(ItemFrame(index));
}

void BListView::_InvalidateRange(int32 from, int32 to)
{
	if (!fLive || fItems.empty())
		return;
	int32 n = (int32)fItems.size();
	BRect bounds = Bounds();
	// Only what can be seen.
	int32 first = _IndexAtY(bounds.top);
	int32 last = _IndexAtY(bounds.bottom);
	// No row at the top edge means the view shows nothing but space outside the rows. No row at
	// the bottom edge means that the rows end inside the view, so the last one is the limit.
	if (first < 0)
		return;
	if (last < 0)
		last = n - 1;
	// An index of -1, such as a cursor that was not set, makes the range empty here and is dropped
	// by the next test.
	from = std::max(from, first);
	to = std::min(to, last);
	if (from > to)
		return;
	BRect a = ItemFrame(from), b = ItemFrame(to);
	Invalidate(BRect(a.left, a.top, a.right, b.bottom));
}

void BListView::ScrollToItem(int32 index)
{
	if (!fLive || index < 0 || index >= (int32)fItems.size())
		return;
	BRect frame = ItemFrame(index);
	BRect bounds = Bounds();
	// Scrolls by the least amount: a row above the view goes to its top edge, a row below to its
	// bottom edge. In a view 100 pixels high, Height() is 99, so a row ending at 249 scrolls to
	// 150 and the view shows 150 to 249.
	if (frame.top < bounds.top)
		ScrollTo(BPoint(bounds.left, frame.top));
	else if (frame.bottom > bounds.bottom)
		ScrollTo(BPoint(bounds.left, std::max(0.0f, frame.bottom - bounds.Height())));
}

void BListView::ScrollToSelection()
{
	int32 index = CurrentSelection(0);
	if (index >= 0)
		ScrollToItem(index);
}

void BListView::_ContentChanged(int32 firstChanged)
{
	if (!fLive)
		return;
	// Besides the sum, this brings the top of each row up to date, which the direct read of fTops
	// further down relies on.
	float total = _TotalHeight();
	BRect bounds = Bounds();
	float visible = bounds.Height() + 1;
	// Rounded up so that the last part of a pixel can be reached: a total of 250.5 in a view of
	// 100 gives a range of 0 to 151.
	float max = std::max(0.0f, std::ceil(total - visible));
	BScrollBar* bar = ScrollBar(B_VERTICAL);
	if (bar != nullptr) {
		float step = fItems.empty() ? 20 : std::max(1.0f, fItems[0]->Height());
		// A page leaves one row of overlap: 100 pixels visible with a step of 16 moves by 84. The
		// step is the first row's height, even when other rows differ.
		bar->SetSteps(step, std::max(step, visible - step));
		bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
		bar->SetRange(0, max);
	}
	// Rows were removed or the view grew, and the view now starts beyond the new end; it is pulled
	// back before the area to redraw is worked out.
	if (bounds.top > max)
		ScrollTo(BPoint(bounds.left, max));
	if (firstChanged <= 0) {
		Invalidate();
		return;
	}
	// The rows above the first changed one stay where they were: only what
	// lies below its top may show a change (rows appended below the visible
	// part redraw nothing but the scroll bar).
	bounds = Bounds();
	// After a removal at the end, firstChanged equals the new row count; that entry is the total
	// height, so the space the row left is redrawn.
	float top = fTops[std::min<size_t>(firstChanged, fItems.size())];
	if (top <= bounds.bottom)
		Invalidate(BRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
}

void BListView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// The scroll range and proportion depend on the visible height, so they are computed again
	// even though no row changed.
	_ContentChanged(0);
}

void BListView::TargetedByScrollBar(BScrollBar* scrollBar)
{
	BView::TargetedByScrollBar(scrollBar);
	// A newly connected bar needs its steps, proportion and range from the rows already present.
	_ContentChanged(0);
}

void BListView::_UpdateAllItems()
{
	// Fitting to the font may change the height of each row, so all tops are dropped afterwards.
	for (BListItem* item : fItems)
		item->Update(this, &fItemFont);
	_InvalidateTops(0);
}

void BListView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	// Read back from the view rather than copied from the argument, because the mask may have
	// taken just some of its attributes.
	GetFont(&fItemFont);
	_UpdateAllItems();
	_ContentChanged(0);
}

// #pragma mark - rows

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, (int32)fItems.size());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
	if (item == nullptr || index < 0 || index > (int32)fItems.size())
		return false;
	// The row must be fitted before it is placed: its height is needed as soon as the tops are
	// summed.
	item->Update(this, &fItemFont);
	fItems.insert(fItems.begin() + index, item);
	_InvalidateTops(index);
	fSelectedValid = false;    // indices after the new row move
	_FixIndicesAfterInsert(index, 1);
	_ContentChanged(index);
	// Told last, when rows, tops and indices agree again, so a listener may read the list straight
	// away.
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsAdded, this, index, 1);
	return true;
}

bool BListView::AddList(BList* list)
{
	return AddList(list, (int32)fItems.size());
}

bool BListView::AddList(BList* list, int32 index)
{
	if (list == nullptr || index < 0 || index > (int32)fItems.size())
		return false;
	int32 count = list->CountItems();
	if (count == 0)
		return true;
	BListItem* const* added = static_cast<BListItem* const*>(list->Items());
	if (index == (int32)fItems.size())
		return _Append(added, count, nullptr);
	// The rows are gathered first so that the tail of fItems moves once for the batch instead of
	// once per row. Null entries are left out, so the number inserted can be smaller than the
	// list's count.
	std::vector<BListItem*> items;
	items.reserve(count);
	for (int32 i = 0; i < count; i++) {
		if (added[i] == nullptr)
			continue;
		added[i]->Update(this, &fItemFont);
		items.push_back(added[i]);
	}
	if (items.empty())
		return true;
	fItems.insert(fItems.begin() + index, items.begin(), items.end());
	_InvalidateTops(index);
	fSelectedValid = false;
	_FixIndicesAfterInsert(index, (int32)items.size());
	_ContentChanged(index);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsAdded, this, index,
		(int32)items.size());
	return true;
}

void BListView::Fitting::Begin(const BFont& font)
{
	// Keeps its own copy of the font, so rows can be measured before the list takes them. The copy
	// is later compared with the list's font to tell whether the heights still hold.
	fFont = font;
	fBegun = true;
	fHeights.clear();
}

void BListView::Fitting::Fit(BListItem* item, BView* owner)
{
	fHeights.push_back(0);
	Fit(item, owner, (int32)fHeights.size() - 1);
}

void BListView::Fitting::Fit(BListItem* item, BView* owner, int32 index)
{
	// Writes into an existing slot and ignores any other index; the form without an index adds the
	// slot first.
	if (index < 0 || (size_t)index >= fHeights.size())
		return;
	float height = 0;
	if (item != nullptr) {
		item->Update(owner, &fFont);
		height = item->Height();
	}
	// A null row still gets a height of 0, so slot i keeps belonging to entry i of the list.
	fHeights[index] = height;
}

bool BListView::AddList(BList* list, const Fitting& fitting)
{
	if (list == nullptr)
		return false;
	int32 count = list->CountItems();
	if (count == 0)
		return true;
	BListItem* const* added = static_cast<BListItem* const*>(list->Items());
	// Heights are used when the batch was begun, has one height per entry and was measured with
	// the list's present font; otherwise the rows are fitted again here. The rows themselves are
	// not compared, so the list must hold them in the order in which they were fitted.
	bool fitted = fitting.fBegun && fitting.fHeights.size() == (size_t)count
		&& fitting.fFont == fItemFont;
	return _Append(added, count, fitted ? fitting.fHeights.data() : nullptr);
}

// Rows appended: each row is fitted (unless its height is given, fitted
// ahead), placed and its top summed in one pass, so that a large batch is
// gone through once while the caller holds the window's lock.
bool BListView::_Append(BListItem* const* added, int32 count, const float* heights)
{
	size_t before = fItems.size();
	// With the tops of all present rows known, the new ones can be added to the running sum: 0,
	// 10, 30 with new heights 15 and 5 grows to 0, 10, 30, 45, 50. Otherwise they are left to be
	// summed later.
	bool topsCurrent = fTopsValid == (int32)before;
	fItems.reserve(before + count);
	if (topsCurrent) {
		// Cuts the array to end at the total height, because the loop starts from fTops.back().
		fTops.resize(before + 1);
		fTops[0] = 0;
		fTops.reserve(before + count + 1);
	}
	for (int32 i = 0; i < count; i++) {
		BListItem* item = added[i];
		if (item == nullptr)
			continue;
		float height;
		if (heights != nullptr) {
			// Indexed by the position in the batch, not in fItems, since skipped null entries have
			// a slot too.
			height = heights[i];
		} else {
			item->Update(this, &fItemFont);
			height = item->Height();
		}
		fItems.push_back(item);
		if (topsCurrent)
			fTops.push_back(fTops.back() + height);
	}
	int32 inserted = (int32)(fItems.size() - before);
	if (inserted == 0)
		return true;
	if (topsCurrent)
		fTopsValid = (int32)fItems.size();
	else
		_InvalidateTops((int32)before);
	fSelectedValid = false;
	_FixIndicesAfterInsert((int32)before, inserted);
	_ContentChanged((int32)before);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsAdded, this, (int32)before, inserted);
	return true;
}

bool BListView::RemoveItem(BListItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	// The qualified name calls this class's version directly, even when a subclass overrides it.
	return BListView::RemoveItem(index) != nullptr;
}

BListItem* BListView::RemoveItem(int32 index)
{
	if (index < 0 || index >= (int32)fItems.size())
		return nullptr;
	// The row goes back to the caller with its selected flag as it was. Removing a selected row
	// posts no selection message.
	BListItem* item = fItems[index];
	fSelectedValid = false;
	fItems.erase(fItems.begin() + index);
	_InvalidateTops(index);
	_FixIndicesAfterRemoval(index, 1);
	_ContentChanged(index);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsRemoved, this, index, 1);
	return item;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
	int32 n = (int32)fItems.size();
	if (index < 0 || index >= n || count <= 0)
		return false;
	// A count past the end is cut: index 8 and count 5 in a list of 10 removes two rows. The
	// pointers are not handed back, so the caller needs its own to delete the rows.
	count = std::min(count, n - index);
	fSelectedValid = false;
	fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
	_InvalidateTops(index);
	_FixIndicesAfterRemoval(index, count);
	_ContentChanged(index);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsRemoved, this, index, count);
	return true;
}

int32 BListView::RemoveItems(bool (*removed)(const BListItem* item, void* cookie), void* cookie,
	std::vector<BListItem*>* out)
{
	int32 n = (int32)fItems.size();
	int32 kept = 0;
	int32 first = -1;
	// Works on copies while the rows are moved. A new position is never above i, so an index
	// already translated cannot match again in a later round.
	int32 anchor = fAnchor, caret = fCaret, lastClicked = fLastClicked;
	for (int32 i = 0; i < n; i++) {
		BListItem* item = fItems[i];
		bool gone = removed(item, cookie);
		for (int32* index : {&anchor, &caret, &lastClicked}) {
			if (*index == i)
				*index = gone ? -1 : kept;
		}
		if (!gone) {
			// Closes the gaps in one pass: if row 1 of four goes, rows 2 and 3 move to 1 and 2,
			// and a cursor on 3 becomes 2. The array is half moved while the callback runs, so the
			// callback must not use or change the list.
			fItems[kept++] = item;
			continue;
		}
		if (first < 0)
			first = i;
		if (out != nullptr)
			out->push_back(item);
	}
	if (first < 0)
		return 0;
	fItems.resize(kept);
	fSelectedValid = false;
	fAnchor = anchor;
	fCaret = caret;
	fLastClicked = lastClicked;
	_InvalidateTops(first);
	_ContentChanged(first);
	// The removed rows may be scattered, which a single index and count cannot describe, so a
	// reset is reported.
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsReset, this);
	return n - kept;
}

void BListView::MakeEmpty()
{
	if (fItems.empty())
		return;
	fItems.clear();
	fSelected.clear();
	// An empty cache is the right answer for an empty list, so no rebuild is needed.
	fSelectedValid = true;
	_InvalidateTops(0);
	fAnchor = fCaret = fLastClicked = -1;
	_ContentChanged(0);
	kit_private::NotifyAccessible(kit_private::kAccessibleRowsReset, this);
}

void BListView::_FixIndicesAfterRemoval(int32 index, int32 count)
{
	// Removing 2 rows at 3 turns 6 into 4, turns 3 and 4 into -1 and leaves 2 alone.
	auto fix = [index, count](int32& i) {
		if (i >= index + count)
			i -= count;
		else if (i >= index)
			i = -1;
	};
	fix(fAnchor);
	fix(fCaret);
	fix(fLastClicked);
}

void BListView::_FixIndicesAfterInsert(int32 index, int32 count)
{
	// Inserting 2 rows at 3 turns 3 into 5 and leaves 2 alone; -1 stays -1 because index is not
	// negative.
	auto fix = [index, count](int32& i) {
		if (i >= index)
			i += count;
	};
	fix(fAnchor);
	fix(fCaret);
	fix(fLastClicked);
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= (int32)fItems.size())
		return nullptr;
	return fItems[index];
}

BListItem* BListView::FirstItem() const
{
	return fItems.empty() ? nullptr : fItems.front();
}

BListItem* BListView::LastItem() const
{
	return fItems.empty() ? nullptr : fItems.back();
}

int32 BListView::IndexOf(const BListItem* item) const
{
	if (item == nullptr)
		return -1;
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

bool BListView::HasItem(const BListItem* item) const
{
	return IndexOf(item) >= 0;
}

int32 BListView::CountItems() const
{
	return (int32)fItems.size();
}

bool BListView::IsEmpty() const
{
	return fItems.empty();
}

void BListView::DoForEach(bool (*func)(BListItem* item))
{
	if (func == nullptr)
		return;
	// Stops at the first row for which func returns true. The size is read again each round, so
	// the loop ends in time if func removes rows.
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i]))
			break;
	}
}

// #pragma mark - messages

void BListView::SetSelectionMessage(BMessage* message)
{
	// The list owns this message. Setting the same pointer again must not delete it, as it is
	// stored again below.
	if (message != fSelectionMessage)
		delete fSelectionMessage;
	fSelectionMessage = message;
}

void BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

BMessage* BListView::SelectionMessage() const
{
	return fSelectionMessage;
}

uint32 BListView::SelectionCommand() const
{
	return fSelectionMessage ? fSelectionMessage->what : 0;
}

BMessage* BListView::InvocationMessage() const
{
	return Message();
}

uint32 BListView::InvocationCommand() const
{
	return Command();
}

BMessenger BListView::_DefaultTarget() const
{
	BWindow* window = Window();
	// Outside a window this is an empty messenger, so there is no default place to send to.
	return window ? BMessenger(window) : BMessenger();
}

void BListView::_AddSelectionIndices(BMessage* message) const
{
	// The template may already carry these fields; without the removal the new values would be
	// added after the old ones.
	message->RemoveName("when");
	message->RemoveName("source");
	message->RemoveName("index");
	message->AddInt64("when", system_time());
	message->AddPointer("source", this);
	// Adds one "index" per selected row in ascending order: rows 2 and 5 give index 0 the value 2
	// and index 1 the value 5. With nothing selected the field is absent.
	for (int32 i = 0;; i++) {
		int32 index = CurrentSelection(i);
		if (index < 0)
			break;
		message->AddInt32("index", index);
	}
}

status_t BListView::Invoke(BMessage* message)
{
	BMessage* source = message ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	// The row fields go into a copy, so neither the caller's message nor the list's own is
	// changed.
	BMessage copy(*source);
	_AddSelectionIndices(&copy);
	return _Send(&copy);
}

void BListView::_PostSelection()
{
	kit_private::NotifyAccessible(kit_private::kAccessibleSelection, this);
	// Called before the message test, so a subclass hears of the change even when no selection
	// message is set.
	SelectionChanged();
	if (fSelectionMessage == nullptr)
		return;
	BMessage copy(*fSelectionMessage);
	_AddSelectionIndices(&copy);
	_Send(&copy);
}

void BListView::SelectionChanged()
{
}

// #pragma mark - selection

void BListView::SetListType(list_view_type type)
{
	if (type == fType)
		return;
	fType = type;
	if (type == B_SINGLE_SELECTION_LIST) {
		// A single selection list may hold one selected row, and the lowest stays: of 2, 5 and 7,
		// row 2 is kept. A message is posted if others were dropped.
		int32 keep = CurrentSelection(0);
		if (keep >= 0 && CurrentSelection(1) >= 0 && _DeselectRange(keep, keep, true))
			_PostSelection();
	}
}

list_view_type BListView::ListType() const
{
	return fType;
}

bool BListView::_SetSelected(int32 index, bool selected)
{
	BListItem* item = fItems[index];
	// Returning false for a row already in that state is what lets callers avoid posting a
	// selection that did not change. The index must be valid; the callers check it.
	if (item->IsSelected() == selected)
		return false;
	if (selected)
		item->Select();
	else
		item->Deselect();
	fSelectedValid = false;
	_InvalidateRange(index, index);
	return true;
}

// Deselects the selected rows outside from ... to (except) or inside it.
bool BListView::_DeselectRange(int32 from, int32 to, bool except)
{
	// Walks only the selected rows: cheap for long lists.
	std::vector<int32> selected;
	for (int32 i = 0;; i++) {
		int32 index = CurrentSelection(i);
		if (index < 0)
			break;
		selected.push_back(index);
	}
	int32 first = -1, last = -1;
	for (int32 index : selected) {
		bool inside = index >= from && index <= to;
		// With rows 1, 4 and 9 selected, the range 3 to 5 and except true, row 4 is skipped and 1
		// and 9 are deselected. Posting is left to the caller, so that it can combine this with
		// other changes.
		if (inside == except)
			continue;
		fItems[index]->Deselect();
		if (first < 0)
			first = index;
		last = index;
	}
	if (first < 0)
		return false;
	fSelectedValid = false;
	_InvalidateRange(first, last);
	return true;
}

void BListView::Select(int32 index, bool extend)
{
	if (index < 0 || index >= (int32)fItems.size())
		return;
	bool changed = false;
	// The row itself is excepted, so selecting the sole selected row again counts as no change.
	if (!extend || fType == B_SINGLE_SELECTION_LIST)
		changed |= _DeselectRange(index, index, true);
	changed |= _SetSelected(index, true);
	_SetCaret(index);
	if (changed)
		_PostSelection();
}

void BListView::Select(int32 from, int32 to, bool extend)
{
	int32 n = (int32)fItems.size();
	if (from > to)
		std::swap(from, to);
	if (n == 0 || to < 0 || from >= n)
		return;
	from = std::max(from, 0);
	to = std::min(to, n - 1);
	// A range cannot be held here, so its higher end is selected.
	if (fType == B_SINGLE_SELECTION_LIST) {
		Select(to, false);
		return;
	}
	bool changed = false;
	if (!extend)
		changed |= _DeselectRange(from, to, true);
	// What stays selected outside the range, to rebuild the selected
	// indices without walking every row.
	std::vector<int32> before, after;
	if (extend) {
		// Collected before any flag in the range is set, while the cache still describes the old
		// selection.
		for (int32 i = 0;; i++) {
			int32 index = CurrentSelection(i);
			if (index < 0)
				break;
			if (index < from || index > to)
				(index < from ? before : after).push_back(index);
		}
	}
	int32 newly = 0;
	for (int32 i = from; i <= to; i++) {
		BListItem* item = fItems[i];
		if (!item->IsSelected()) {
			item->Select();
			newly++;
		}
	}
	if (newly > 0) {
		changed = true;
		// Joins the three parts in ascending order: with 1 and 9 selected, extending by 3 to 5
		// gives 1, 3, 4, 5, 9. Without extend both outer parts are empty, since those rows were
		// deselected above.
		fSelected.clear();
		fSelected.reserve(before.size() + (to - from + 1) + after.size());
		fSelected.insert(fSelected.end(), before.begin(), before.end());
		for (int32 i = from; i <= to; i++)
			fSelected.push_back(i);
		fSelected.insert(fSelected.end(), after.begin(), after.end());
		fSelectedValid = true;
		_InvalidateRange(from, to);
	}
	_SetCaret(to);
	if (changed)
		_PostSelection();
}

void BListView::Deselect(int32 index)
{
	if (index < 0 || index >= (int32)fItems.size())
		return;
	if (_SetSelected(index, false))
		_PostSelection();
}

void BListView::DeselectAll()
{
	if (CurrentSelection(0) < 0)
		return;
	// The range 0 to -1 contains no row, so excepting it deselects every selected row.
	if (_DeselectRange(0, -1, true))
		_PostSelection();
}

void BListView::DeselectExcept(int32 exceptFrom, int32 exceptTo)
{
	if (exceptFrom > exceptTo)
		std::swap(exceptFrom, exceptTo);
	if (_DeselectRange(exceptFrom, exceptTo, true))
		_PostSelection();
}

bool BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 n) const
{
	if (n < 0)
		return -1;
	// Rebuilt by a walk over all rows, but just after a change. Calling Select() or Deselect() on
	// a row directly sets its flag without marking this cache stale, so go through the list's
	// methods.
	if (!fSelectedValid) {
		fSelected.clear();
		for (size_t i = 0; i < fItems.size(); i++) {
			if (fItems[i]->IsSelected())
				fSelected.push_back((int32)i);
		}
		fSelectedValid = true;
	}
	return n < (int32)fSelected.size() ? fSelected[n] : -1;
}

// #pragma mark - drawing and input

void BListView::Draw(BRect updateRect)
{
	int32 n = (int32)fItems.size();
	// The loop below reads fTops directly and may run to the last row.
	_EnsureTops(n);
	int32 first = n == 0 ? -1 : _IndexAtY(std::max(0.0f, updateRect.top));
	// The list is empty or the area lies below the rows. The focus mark runs along the view's
	// edges and may still need drawing there.
	if (first < 0) {
		if (_ShowsKeyboardMarks())
			_DrawKeyboardMarks();
		return;
	}
	// Rows may change colours and other drawing state; the matching PopState() undoes that before
	// the marks are drawn.
	PushState();
	for (int32 i = first; i < n && fTops[i] <= updateRect.bottom; i++) {
		BRect frame = ItemFrame(i);
		if (frame.IsValid())
			fItems[i]->DrawItem(this, frame, true);
	}
	PopState();
	if (_ShowsKeyboardMarks())
		_DrawKeyboardMarks();
}

int32 BListView::_CurrentModifiers() const
{
	BWindow* window = Window();
	// Taken from the message being handled, so it tells which keys were down for that event, not
	// which are held now.
	BMessage* current = window ? window->CurrentMessage() : nullptr;
	return current ? current->GetInt32("modifiers", 0) : 0;
}

void BListView::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	_ShowCursor(false);
	BMessage* current = Window()->CurrentMessage();
	int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
	uint32 mods = (uint32)_CurrentModifiers();
	int32 index = IndexOf(where);

	// A double-click invokes when both clicks hit the same row; a quick second click on another
	// row is handled as a plain click.
	if (clicks >= 2 && index >= 0 && index == fLastClicked) {
		Invoke();
		return;
	}
	// Stored for empty space too (-1), so a click there separates two clicks on a row.
	fLastClicked = index;
	if (index < 0) {
		if ((mods & (B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY)) == 0)
			DeselectAll();
		return;
	}
	bool multiple = fType == B_MULTIPLE_SELECTION_LIST;
	if (multiple && (mods & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
		// The anchor stays put, so successive Shift clicks pivot on it: anchor 3 and a click on 7
		// select 3 to 7, then a click on 1 selects 1 to 3.
		Select(std::min(fAnchor, index), std::max(fAnchor, index), false);
		// The range form of Select() leaves the cursor at the higher end, which is wrong when the
		// click was above the anchor.
		_SetCaret(index);
	} else if (multiple && (mods & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0) {
		if (IsItemSelected(index))
			Deselect(index);
		else
			Select(index, true);
		fAnchor = index;
		_SetCaret(index);
	} else {
		Select(index, false);
		fAnchor = index;
		_SetCaret(index);
	}
}

void BListView::_MoveCaret(int32 index, bool extend)
{
	int32 n = (int32)fItems.size();
	if (n == 0)
		return;
	// Callers may pass a row beyond either end, such as -1 for Up on the first row.
	index = std::clamp(index, 0, n - 1);
	if (extend && fType == B_MULTIPLE_SELECTION_LIST) {
		// The first extending move starts the range at the cursor, or at the target row if there
		// is no cursor.
		if (fAnchor < 0)
			fAnchor = fCaret >= 0 ? fCaret : index;
		Select(std::min(fAnchor, index), std::max(fAnchor, index), false);
	} else {
		Select(index, false);
		fAnchor = index;
	}
	_SetCaret(index);
	ScrollToItem(index);
}

void BListView::_SetCaret(int32 index)
{
	if (index == fCaret)
		return;
	int32 old = fCaret;
	fCaret = index;
	// The frame is drawn just while the marks show; then both the row it leaves and the row it
	// reaches need a redraw.
	if (_ShowsKeyboardMarks()) {
		_InvalidateRange(old, old);
		_InvalidateRange(index, index);
	}
}

void BListView::SetCursorRow(int32 index)
{
	// -1 is accepted and removes the cursor; the anchor then stays and the scroll below does
	// nothing.
	if (index < -1 || index >= (int32)fItems.size())
		return;
	_SetCaret(index);
	if (index >= 0)
		fAnchor = index;
	ScrollToItem(index);
}

void BListView::_ToggleRow(int32 index)
{
	if (index < 0 || index >= (int32)fItems.size())
		return;
	if (IsItemSelected(index))
		Deselect(index);
	else
		Select(index, true);
	fAnchor = index;
	_SetCaret(index);
}

void BListView::MakeFocus(bool focus)
{
	// The window has already moved its focus when it tells the old view.
	BView::MakeFocus(focus);
	// The focus mark follows the view's edges, so the whole view is redrawn rather than one row.
	if (fLive)
		Invalidate();
}

void BListView::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	if (fLive && IsFocus())
		Invalidate();
}

bool BListView::_ShowsKeyboardMarks() const
{
	BWindow* window = Window();
	return fLive && window != nullptr && window->IsActive() && IsFocus();
}

// The cursor frame (black, with a white line inside that shows on a
// selected row too; only while the keys are in use) and, along the edges, the focus mark in the controls'
// focus colour with a white line inside it. Drawn last, over the rows.
void BListView::_DrawKeyboardMarks()
{
	namespace look = kit_private::look;
	BRect bounds = Bounds();
	PushState();
	SetDrawingMode(B_OP_COPY);
	SetPenSize(1);
	if (fCaret >= 0 && fCaret < (int32)fItems.size()) {
		BRect row = ItemFrame(fCaret);
		// The inset keeps the cursor frame clear of the two outer lines of the focus mark.
		row.left = std::max(row.left, bounds.left) + 2;
		row.right = std::min(row.right, bounds.right) - 2;
		// Leaves room for the second rectangle: a width of 2 inset by 1 on each side is 0, which
		// is still valid.
		if (fCursorShown && row.IsValid() && row.Width() >= 2 && row.Height() >= 2) {
			SetHighColor(look::kText);
			StrokeRect(row);
			SetHighColor(look::kWhite);
			StrokeRect(row.InsetByCopy(1, 1));
		}
	}
	SetHighColor(look::kFocus);
	StrokeRect(bounds);
	StrokeRect(bounds.InsetByCopy(1, 1));
	SetHighColor(look::kWhite);
	StrokeRect(bounds.InsetByCopy(2, 2));
	PopState();
}

void BListView::_ShowCursor(bool shown)
{
	if (shown == fCursorShown)
		return;
	fCursorShown = shown;
	if (_ShowsKeyboardMarks())
		_InvalidateRange(fCaret, fCaret);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	// The cursor's frame shows once the keyboard is used in the list, and
	// goes with the next click (as the desktop's focus rings do).
	_ShowCursor(true);
	int32 n = (int32)fItems.size();
	// Tried first so that it sees every key while there are rows; a key it does not take ends the
	// prefix and is handled below.
	if (n > 0 && _TypeAhead(bytes, numBytes))
		return;
	if (numBytes != 1 || n == 0) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	uint32 mods = (uint32)_CurrentModifiers();
	bool shift = (mods & B_SHIFT_KEY) != 0;
	// Ctrl with a moving key moves the cursor and leaves the selection.
	bool cursorOnly = (mods & B_CONTROL_KEY) != 0;
	int32 caret = fCaret;
	// Without a usable cursor, movement starts from the first selected row.
	if (caret < 0 || caret >= n)
		caret = CurrentSelection(0);
	BRect bounds = Bounds();
	int32 page = 1;
	{
		float rowHeight = std::max(1.0f, fItems[0]->Height());
		// The whole rows that fit, less one for overlap: 100 pixels with rows of 16 give 5. It is
		// an estimate from the first row's height.
		page = std::max<int32>(1, (int32)((bounds.Height() + 1) / rowHeight) - 1);
	}
	// -2 means that the key does not move the cursor. -1 cannot serve, because Up on row 0
	// produces it and it is clamped later.
	int32 to = -2;
	switch (bytes[0]) {
		case B_UP_ARROW: to = caret < 0 ? n - 1 : caret - 1; break;
		case B_DOWN_ARROW: to = caret < 0 ? 0 : caret + 1; break;
		case B_HOME: to = 0; break;
		case B_END: to = n - 1; break;
		case B_PAGE_UP: to = caret < 0 ? 0 : caret - page; break;
		case B_PAGE_DOWN: to = caret < 0 ? 0 : caret + page; break;
		case B_ENTER:
			if (CurrentSelection(0) >= 0)
				Invoke();
			break;
		case B_SPACE:
			if (caret >= 0)
				_ToggleRow(caret);
			break;
		case B_INSERT:
			if (caret >= 0) {
				_ToggleRow(caret);
				// Steps down without selecting, so repeated presses toggle one row after another.
				SetCursorRow(std::min(caret + 1, n - 1));
			}
			break;
		default:
			BView::KeyDown(bytes, numBytes);
			break;
	}
	if (to == -2)
		return;
	// Clamped here because SetCursorRow() rejects rows past the end; _MoveCaret() does its own
	// clamping.
	if (cursorOnly)
		SetCursorRow(std::clamp(to, 0, n - 1));
	else
		_MoveCaret(to, shift);
}

// Letters and digits (and, within a prefix, '.', '-' and '_') go to the
// prefix; any other key ends it. True when the key was typed into it.
bool BListView::_TypeAhead(const char* bytes, int32 numBytes)
{
	uint32 mods = (uint32)_CurrentModifiers();
	uint8 first = numBytes > 0 && bytes != nullptr ? (uint8)bytes[0] : 0;
	// Bytes from 0x80 up belong to UTF-8 characters outside ASCII and count as letters; isalnum()
	// is asked about ASCII alone.
	bool letter = first >= 0x80 || (first < 0x80 && isalnum(first));
	bool joiner = first == '.' || first == '-' || first == '_';
	if ((mods & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0 || !(letter || joiner)) {
		fTypeAhead.clear();
		return false;
	}
	BWindow* window = Window();
	BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
	bigtime_t when = system_time();
	if (current != nullptr)
		current->FindInt64("when", &when);
	// A key continues the prefix if it comes within the pause after the previous one. A time
	// earlier than the last key's starts a new prefix.
	bool going = !fTypeAhead.empty() && when - fTypeAheadWhen < kTypeAheadPause
		&& when >= fTypeAheadWhen;
	if (!going && !letter) {
		fTypeAhead.clear();
		return false;
	}
	std::string typed(bytes, numBytes);
	for (char& c : typed)
		c = (char)tolower((uint8)c);
	if (!going)
		fTypeAhead.clear();
	fTypeAhead += typed;
	fTypeAheadWhen = when;

	int32 n = (int32)fItems.size();
	// With the cursor on row 4, a new prefix is looked for from row 5 and a growing one from row
	// 4. Without a cursor both start at row 0.
	int32 caret = fCaret >= 0 && fCaret < n ? fCaret : -1;
	// A longer prefix may still fit the cursor's row; a new one looks on.
	int32 found = _FindTypeAhead(going ? std::max(caret, 0) : caret + 1, fTypeAhead);
	// Typing "a" twice makes "aa"; if no row begins with that, the search is repeated for "a"
	// after the cursor, so the key steps through such rows.
	if (found < 0 && fTypeAhead.size() > typed.size()
		&& fTypeAhead.find_first_not_of(typed) == std::string::npos) {
		// The same letter again: on to the next row it begins.
		found = _FindTypeAhead(caret + 1, typed);
	}
	if (found >= 0)
		_MoveCaret(found, false);
	// The key counts as typed even when no row matches, so it is not passed on.
	return true;
}

int32 BListView::_FindTypeAhead(int32 from, const std::string& prefix) const
{
	int32 n = (int32)fItems.size();
	if (n == 0 || prefix.empty())
		return -1;
	for (int32 k = 0; k < n; k++) {
		// Visits each row once and wraps: in a list of 5, starting at 5 (one past the last row)
		// visits 0 to 4.
		int32 i = ((from % n) + n + k) % n;
		const char* text = fItems[i]->TypeAheadText();
		if (text == nullptr)
			continue;
		size_t j = 0;
		for (; j < prefix.size(); j++) {
			uint8 c = (uint8)text[j];
			// The terminating zero ends the comparison for a text shorter than the prefix, before
			// anything beyond it is read. The prefix is already in lower case.
			if (c == 0 || (char)tolower(c) != prefix[j])
				break;
		}
		if (j == prefix.size())
			return i;
	}
	return -1;
}

accessible_role BListView::AccessibleRole() const { return B_ACCESSIBLE_TABLE; }

uint32 BListView::AccessibleStates() const
{
	uint32 states = BView::AccessibleStates();
	return fType == B_MULTIPLE_SELECTION_LIST ? states | (uint32)B_ACCESSIBLE_MULTISELECTABLE
											  : states;
}

int32 BListView::CountAccessibleRows() const { return (int32)fItems.size(); }
int32 BListView::CountAccessibleColumns() const { return 1; }

std::string BListView::AccessibleCellText(int32 row, int32) const
{
	std::string text;
	if (row < 0 || row >= (int32)fItems.size())
		return text;
	// What the row draws is what it says.
	BListView* self = const_cast<BListView*>(this);
	self->PushState();
	self->_SetTextCapture(&text);
	fItems[row]->DrawItem(self, ItemFrame(row), true);
	// The capture points at a local string, so it must be taken off before this method returns.
	self->_SetTextCapture(nullptr);
	self->PopState();
	return text;
}

bool BListView::IsAccessibleRowSelected(int32 row) const { return IsItemSelected(row); }

bool BListView::SelectAccessibleRow(int32 row, bool select, bool extend)
{
	if (row < 0 || row >= (int32)fItems.size())
		return false;
	if (select)
		Select(row, extend);
	else
		Deselect(row);
	// True means that the row exists, not that its selection changed. In a single selection list,
	// extend has no effect.
	return true;
}

int32 BListView::AccessibleCursorRow() const
{
	// Falls back to the first selected row, as KeyDown() does, and gives -1 when there is neither.
	if (fCaret >= 0 && fCaret < (int32)fItems.size())
		return fCaret;
	return CurrentSelection(0);
}
