// The container of a ColumnListView: the list, its column header above it
// and its scroll bars. ColumnListView makes it; the caller adds it to a
// window or view.
#pragma once

#include "ScrollView.h"

class ColumnListView;

class BetterScrollView : public BScrollView {
public:
	BetterScrollView(const char* name, ColumnListView* target, BView* header,
		uint32 resizingMode, uint32 flags, bool horizontal, bool vertical, bool corner,
		border_style border);
	virtual ~BetterScrollView();

	virtual void Draw(BRect updateRect);

	BView* HeaderView() const;
	ColumnListView* List() const;

protected:
	virtual void _Layout();

private:
	BView* fHeader;
	ColumnListView* fList;
	bool fCorner;
};
