// A list with columns: a BListView whose rows (CLVListItem) draw
// themselves cell by cell, with a column header whose cells the user drags
// to move columns and whose edges the user drags to resize them.
//
// The constructor builds the container (a BetterScrollView holding the
// header, the list and the scroll bars) and hands it back through
// container; frame is the container's frame in its future parent. The
// caller adds the container, not the list, to a window.
//
// Rows: the list OWNS its rows. RemoveItem (by index or by row),
// RemoveItems and MakeEmpty delete the rows they take out (RemoveItem by
// index then returns nullptr), and so does the destructor. None of them posts
// the selection message.
//
// Threads: AddItem, AddList, RemoveItem, RemoveItems, MakeEmpty and
// UpdateItem take the owning window's lock themselves, from any thread,
// for the whole change (one lock, one redraw, whatever the number of rows);
// before the list is in a window they work unlocked, and adding the
// container to a window waits for such a change to end. Every other call
// needs the window locked by the caller. A change asked for after the
// window has quit does nothing and returns false.
//
// The list is flat and unsorted: the hierarchical flag, CLV_EXPANDER and
// CLV_SORT_KEYABLE are kept but change nothing.
#pragma once

#include <mutex>
#include <vector>

#include "BetterScrollView.h"
#include "CLVColumn.h"
#include "CLVListItem.h"
#include "ListView.h"

class BWindow;

namespace kit_private { class ColumnHeaderView; }

class ColumnListView : public BListView {
public:
	ColumnListView(BRect frame, BetterScrollView** container, const char* name = nullptr,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
		list_view_type type = B_SINGLE_SELECTION_LIST, bool hierarchical = false,
		bool horizontal = true, bool vertical = true, bool scrollViewCorner = true,
		border_style border = B_NO_BORDER, const BFont* labelFont = be_plain_font);
	~ColumnListView() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	using BListView::ScrollTo;
	void ScrollTo(BPoint where) override;

	// Columns, in the order added; the list owns them.
	virtual bool AddColumn(CLVColumn* column);
	virtual bool RemoveColumn(CLVColumn* column);   // back to the caller
	int32 CountColumns() const;
	CLVColumn* ColumnAt(int32 index) const;
	int32 IndexOfColumn(const CLVColumn* column) const;
	// order[i]: the index of the column shown i-th. Columns that may not move
	// must keep their places; false (and no change) otherwise.
	bool SetDisplayOrder(const int32* order);
	void GetDisplayOrder(int32* order) const;
	float DataWidth() const;                 // the shown columns' total width
	BView* HeaderView() const;

	// Rows; these lock the window themselves (see above).
	bool AddItem(BListItem* item) override;
	bool AddItem(BListItem* item, int32 index) override;
	bool AddList(BList* list) override;
	bool AddList(BList* list, int32 index) override;
	bool AddList(BList* list, const Fitting& fitting);   // see BListView
	bool RemoveItem(BListItem* item) override;
	BListItem* RemoveItem(int32 index) override;
	bool RemoveItems(int32 index, int32 count) override;
	// Removes (and deletes) in one pass every row for which removed holds.
	int32 RemoveItems(bool (*removed)(const BListItem* item, void* cookie), void* cookie);
	void MakeEmpty() override;
	// As MakeEmpty, but the rows are appended to rows, in order, instead of
	// deleted: freeing the rows of a very large list takes long, and the
	// caller may have it done off the window's thread.
	void MakeEmpty(std::vector<BListItem*>* rows);
	// Redraws one row (its contents changed).
	void UpdateItem(int32 index);

	// Told, under the window's lock, of rows about to be deleted because
	// they left the list, so that whoever keeps pointers to rows can let go
	// of them: CLV_ROWS_LEFT (those rows), CLV_ALL_ROWS_LEFT (every row, as
	// MakeEmpty does), and last CLV_LIST_GONE from the destructor, after
	// which the hook is never called again.
	enum { CLV_ROWS_LEFT, CLV_ALL_ROWS_LEFT, CLV_LIST_GONE };
	typedef void (*rows_leaving_hook)(void* cookie, BListItem* const* rows, int32 count,
		int32 what);
	void SetRowsLeavingHook(rows_leaving_hook hook, void* cookie);

	// The table's columns are the titled ones (an icon column has none),
	// in the order added; a cell says what the row draws in it.
	int32 CountAccessibleColumns() const override;
	std::string AccessibleColumnTitle(int32 column) const override;
	std::string AccessibleCellText(int32 row, int32 column) const override;

	// Kit-internal.
	void _ColumnsChanged();
	CLVColumn* _ColumnAtDisplay(int32 displayIndex) const;
	BRect _DrawArea() const { return fDrawArea; }
	bool _MoveColumn(CLVColumn* column, int32 toDisplayIndex);

protected:
	void _ItemSpan(float* left, float* right) const override;
	void _ContentChanged(int32 firstChanged) override;

private:
	class Guard;
	friend class Guard;

	void _LayoutColumns();
	void _DeleteRows(std::vector<BListItem*>& rows);
	void _RowsLeaving(BListItem* const* rows, int32 count, int32 what);

	std::vector<CLVColumn*> fColumns;
	std::vector<int32> fDisplayOrder;
	float fDataWidth;
	BRect fDrawArea;
	kit_private::ColumnHeaderView* fHeader;
	BetterScrollView* fContainer;
	[[maybe_unused]] bool fHierarchical;   // kept: the list is flat
	// Guards fOwner: the window the list is in, as the row changes see it.
	mutable std::recursive_mutex fAttachLock;
	BWindow* fOwner;
	rows_leaving_hook fLeavingHook;
	void* fLeavingCookie;
};
