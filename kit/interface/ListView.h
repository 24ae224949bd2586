// A vertical list of rows (BListItem) with single or multiple selection.
//
// Input: a click selects its row alone; Shift-click selects the range from
// the last clicked row; Ctrl-click (or Alt-click) toggles a row (multiple
// lists). Up/Down move the selection (Shift extends), Home/End/Page keys
// jump. A double-click on a row, or Enter, invokes the list.
//
// The cursor is the row the keys start from, apart from the selection:
// every click and move puts it on its row; Ctrl with Up/Down/Home/End/Page
// moves it alone; Space toggles its row, Insert toggles it and moves the
// cursor down one row. Letters and digits typed less than a second apart
// (by the key messages' "when") make a prefix: the next row whose
// TypeAheadText starts with it, without regard to case, is selected as an
// arrow key would (the same letter again goes on to the next such row).
// While the list has the focus in an active window it shows a focus mark
// along its edges and, once a key has been pressed in it (until the next
// click), the cursor as a frame around its row; both are drawn over the
// rows.
//
// Messages: every change of the selection, by the user or by Select,
// Deselect, DeselectAll or DeselectExcept, posts one copy of the selection
// message, once per change and never when nothing changed, with "when",
// "source" and one "index" (int32) per selected row in ascending order (no
// "index" field when nothing is selected). Invoking posts the invocation
// message with the same fields. Both go to the target, or to the window
// without one.
//
// Content: AddItem, AddList, RemoveItem(s) and MakeEmpty change the rows,
// not the selection: they post no selection message, even when selected
// rows leave (the remaining rows keep their selection; indices shift). The
// list never deletes a row: RemoveItem returns it and MakeEmpty hands the
// rows back, to be deleted by whoever made them (ColumnListView differs:
// it owns its rows). Out-of-range indices give nullptr, false or -1 and change
// nothing.
//
// Drawing costs what the visible rows cost: the rows that meet the updated
// area are found by binary search over the running sum of row heights.
// The vertical scroll bar targeting the list follows the content height.
// All calls need the window locked (when the list is in one).
#pragma once

#include <string>
#include <vector>

#include "Font.h"
#include "Invoker.h"
#include "ListItem.h"
#include "View.h"

class BList;

enum list_view_type {
	B_SINGLE_SELECTION_LIST,
	B_MULTIPLE_SELECTION_LIST,
};

class BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	~BListView() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;
	void TargetedByScrollBar(BScrollBar* scrollBar) override;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;

	// The cursor row (-1: none). SetCursorRow moves it without touching
	// the selection and scrolls it into view.
	int32 CursorRow() const { return fCaret; }
	void SetCursorRow(int32 index);
	// How long typed letters keep building one prefix.
	static const bigtime_t kTypeAheadPause = 1000000;
	// Ends the prefix typed so far, as any other key does: for a window
	// that takes a key before it reaches the list.
	void EndTypeAhead() { fTypeAhead.clear(); }

	// Rows.
	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	virtual bool AddList(BList* list);               // a BList of BListItem*
	virtual bool AddList(BList* list, int32 index);
	// A large batch made on another thread may be fitted ahead, off the
	// window's lock: with a copy of the list's item font (ItemFont, read
	// under the lock), Fit calls each row's Update as the row is made and
	// keeps its height. AddList of that batch with its Fitting then only
	// places the rows at the end, without going through them again while
	// the window is locked; if the list's font has changed meanwhile, or
	// the batch is not the one fitted, the rows are fitted again as by
	// AddList(list).
	class Fitting {
	public:
		void Begin(const BFont& font);
		void Fit(BListItem* item, BView* owner);
		// Fits item, put at index of the batch in place of what was fitted
		// there (a nullptr that kept the place of a row made later).
		void Fit(BListItem* item, BView* owner, int32 index);

	private:
		friend class BListView;
		BFont fFont;
		bool fBegun = false;   // no font yet: nothing fitted
		std::vector<float> fHeights;
	};
	const BFont& ItemFont() const { return fItemFont; }
	bool AddList(BList* list, const Fitting& fitting);
	virtual bool RemoveItem(BListItem* item);
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItems(int32 index, int32 count);
	// Takes out, in one pass, every row for which removed(row, cookie) holds,
	// and hands them to out in their order; returns how many.
	int32 RemoveItems(bool (*removed)(const BListItem* item, void* cookie), void* cookie,
		std::vector<BListItem*>* out);
	virtual void MakeEmpty();

	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const;
	BListItem* LastItem() const;
	int32 IndexOf(const BListItem* item) const;
	int32 IndexOf(BPoint point) const;               // the row there, or -1
	bool HasItem(const BListItem* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;
	void DoForEach(bool (*func)(BListItem* item));

	// Messages. The list owns them.
	virtual void SetSelectionMessage(BMessage* message);
	virtual void SetInvocationMessage(BMessage* message);
	BMessage* SelectionMessage() const;
	uint32 SelectionCommand() const;
	BMessage* InvocationMessage() const;
	uint32 InvocationCommand() const;

	// Selection.
	virtual void SetListType(list_view_type type);
	list_view_type ListType() const;
	void Select(int32 index, bool extend = false);
	void Select(int32 from, int32 to, bool extend = false);
	void Deselect(int32 index);
	void DeselectAll();
	void DeselectExcept(int32 exceptFrom, int32 exceptTo);
	bool IsItemSelected(int32 index) const;
	int32 CurrentSelection(int32 n = 0) const;       // the n-th selected index, or -1
	// Hook: the selection has changed (before the message is posted).
	virtual void SelectionChanged();

	// Posts the invocation message (or message) with the selected indices.
	status_t Invoke(BMessage* message = nullptr) override;

	// Geometry.
	BRect ItemFrame(int32 index) const;              // invalid for a bad index
	void InvalidateItem(int32 index);
	void ScrollToSelection();

	// A table of one column: each row's cell says what the row draws.
	accessible_role AccessibleRole() const override;
	uint32 AccessibleStates() const override;
	int32 CountAccessibleRows() const override;
	int32 CountAccessibleColumns() const override;
	std::string AccessibleCellText(int32 row, int32 column) const override;
	bool IsAccessibleRowSelected(int32 row) const override;
	bool SelectAccessibleRow(int32 row, bool select, bool extend) override;
	int32 AccessibleCursorRow() const override;
	void ScrollToItem(int32 index);

protected:
	BMessenger _DefaultTarget() const override;
	// The horizontal extent of a row (default: the bounds).
	virtual void _ItemSpan(float* left, float* right) const;
	// After the rows changed from row firstChanged on (0: everything may
	// have): scroll bars follow, the view redraws what may show the change.
	// Does nothing while the list may not touch its view (see _IsLive).
	virtual void _ContentChanged(int32 firstChanged);
	// True while the list is in a window and may touch its view state.
	bool _IsLive() const { return fLive; }
	void _SetLive(bool live) { fLive = live; }
	// Fits every row to the list's font.
	void _UpdateAllItems();
	float _TotalHeight() const;

private:
	bool _Append(BListItem* const* added, int32 count, const float* heights);
	void _EnsureTops(int32 upTo) const;
	void _InvalidateTops(int32 from);
	int32 _IndexAtY(float y) const;
	bool _SetSelected(int32 index, bool selected);
	bool _DeselectRange(int32 from, int32 to, bool except);
	void _PostSelection();
	void _AddSelectionIndices(BMessage* message) const;
	void _InvalidateRange(int32 from, int32 to);
	void _MoveCaret(int32 index, bool extend);
	void _SetCaret(int32 index);
	void _ShowCursor(bool shown);
	void _ToggleRow(int32 index);
	bool _ShowsKeyboardMarks() const;
	void _DrawKeyboardMarks();
	bool _TypeAhead(const char* bytes, int32 numBytes);
	int32 _FindTypeAhead(int32 from, const std::string& prefix) const;
	void _FixIndicesAfterRemoval(int32 index, int32 count);
	void _FixIndicesAfterInsert(int32 index, int32 count);
	int32 _CurrentModifiers() const;

	std::vector<BListItem*> fItems;
	mutable std::vector<float> fTops;    // fTops[i]: top of row i; [n]: total
	mutable int32 fTopsValid;            // fTops[0 .. fTopsValid] are right
	mutable std::vector<int32> fSelected;
	mutable bool fSelectedValid;
	list_view_type fType;
	BMessage* fSelectionMessage;
	int32 fAnchor;                       // where Shift ranges start
	int32 fCaret;                        // the row the keys move from
	int32 fLastClicked;
	BFont fItemFont;
	bool fLive;
	std::string fTypeAhead;     // the prefix typed so far
	bigtime_t fTypeAheadWhen;   // when its last letter came
	bool fCursorShown;          // keys used since the last click
};
