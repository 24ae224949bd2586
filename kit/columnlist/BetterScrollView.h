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
	~BetterScrollView() override;

	void Draw(BRect updateRect) override;

	BView* HeaderView() const;
	ColumnListView* List() const;

protected:
	void _Layout() override;

private:
	BView* fHeader;
	ColumnListView* fList;
	bool fCorner;
};
