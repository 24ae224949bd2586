/*
 * Draws a row by cutting it into cells at the column positions that the owning list has laid out,
 * and leaves the content of each cell to the subclass.
 */
#include "CLVListItem.h"

#include "CLVColumn.h"
#include "ColumnListView.h"

CLVListItem::CLVListItem(uint32 level, bool superitem, bool expanded, float minHeight)
	: BListItem(level, expanded), fSuperItem(superitem), fMinHeight(minHeight > 0 ? minHeight : 0)
{
}

CLVListItem::~CLVListItem()
{
}

void CLVListItem::Update(BView* owner, const BFont* font)
{
	BListItem::Update(owner, font);
	if (Height() < fMinHeight)
		SetHeight(fMinHeight);
}

bool CLVListItem::IsSuperItem() const
{
	return fSuperItem;
}

void CLVListItem::SetSuperItem(bool superitem)
{
	fSuperItem = superitem;
}

float CLVListItem::MinHeight() const
{
	return fMinHeight;
}

void CLVListItem::DrawItem(BView* owner, BRect itemRect, bool complete)
{
	ColumnListView* list = dynamic_cast<ColumnListView*>(owner);
	// Any other kind of view has no columns, so the whole row is drawn as one cell with index -1.
	if (list == nullptr) {
		DrawItemColumn(owner, itemRect, -1, complete);
		return;
	}
	BRect area = list->_DrawArea() & itemRect;
	if (!area.IsValid())
		return;
	float lastEnd = itemRect.left - 1;
	int32 count = list->CountColumns();
	for (int32 d = 0; d < count; d++) {
		CLVColumn* column = list->_ColumnAtDisplay(d);
		if (column == nullptr || !column->IsShown())
			continue;
		BRect cell(column->_Begin(), itemRect.top, column->_End(), itemRect.bottom);
		// Moves on even when the cell itself is not redrawn, since the rest of the row is measured
		// from here. If the last column ends at 159 and the row at 299, the rest is 160 to 299.
		lastEnd = column->_End();
		if (cell.Intersects(area))
			DrawItemColumn(owner, cell, list->IndexOfColumn(column), complete);
	}
	BRect rest(lastEnd + 1, itemRect.top, itemRect.right, itemRect.bottom);
	if (rest.IsValid() && rest.Intersects(area))
		DrawItemColumn(owner, rest, -1, complete);
}
