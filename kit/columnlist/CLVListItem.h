// A row of a ColumnListView. It draws itself one cell at a time:
// DrawItem calls DrawItemColumn for each shown column whose cell meets the
// area being redrawn, in display order, with the column's own index (its
// position in the order the columns were added, which travels with the
// column when the user moves it), then once with -1 for the part of the row
// right of the last column (when that part is not empty and is redrawn).
#pragma once

#include "ListItem.h"
#include "Rect.h"

class BView;

class CLVListItem : public BListItem {
public:
	CLVListItem(uint32 level = 0, bool superitem = false, bool expanded = false,
		float minHeight = 0.0f);
	~CLVListItem() override;

	virtual void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) = 0;
	void DrawItem(BView* owner, BRect itemRect, bool complete = false) override;
	// The list item's update (height from the font), then at least the
	// minimum height.
	void Update(BView* owner, const BFont* font) override;

	bool IsSuperItem() const;
	void SetSuperItem(bool superitem);
	float MinHeight() const;

private:
	bool fSuperItem;
	float fMinHeight;
};
