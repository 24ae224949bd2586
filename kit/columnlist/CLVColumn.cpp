/*
 * Holds one column's title, width and flags, and tells the owning list when a change affects the
 * layout. The list sets fParent, fBegin and fEnd directly as a friend, and outside a list changes
 * are just stored.
 */
#include "CLVColumn.h"

#include <algorithm>
#include <cmath>

#include "ColumnListView.h"

CLVColumn::CLVColumn(const char* label, float width, uint32 flags, float minWidth)
	: fLabel(label ? label : ""),
	  fWidth(0),
	  fMinWidth(std::max(1.0f, std::round(minWidth))),
	  fFlags(flags),
	  fParent(nullptr),
	  fBegin(0),
	  fEnd(-1)
{
	// Set in the body because fWidth is initialised before fMinWidth. A width of 10.4 with a
	// minimum of 20 gives 20.
	fWidth = std::max(fMinWidth, std::round(width));
}

CLVColumn::~CLVColumn()
{
	// Leaves the list first, so that no pointer to a deleted column stays there.
	if (fParent != nullptr)
		fParent->RemoveColumn(this);
}

const char* CLVColumn::Label() const
{
	return fLabel.c_str();
}

uint32 CLVColumn::Flags() const
{
	return fFlags;
}

float CLVColumn::Width() const
{
	return fWidth;
}

float CLVColumn::MinWidth() const
{
	return fMinWidth;
}

void CLVColumn::SetWidth(float width)
{
	width = std::max(fMinWidth, std::round(width));
	// An unchanged width, as in a drag below the minimum, causes no new layout.
	if (width == fWidth)
		return;
	fWidth = width;
	if (fParent != nullptr)
		fParent->_ColumnsChanged();
}

bool CLVColumn::IsShown() const
{
	return (fFlags & CLV_HIDDEN) == 0;
}

void CLVColumn::SetShown(bool shown)
{
	if (shown == IsShown())
		return;
	if (shown)
		fFlags &= ~(uint32)CLV_HIDDEN;
	else
		fFlags |= CLV_HIDDEN;
	if (fParent != nullptr)
		fParent->_ColumnsChanged();
}

ColumnListView* CLVColumn::Parent() const
{
	return fParent;
}

int32 CLVColumn::Index() const
{
	return fParent ? fParent->IndexOfColumn(this) : -1;
}

bool CLVColumn::_Movable() const
{
	return (fFlags & (CLV_NOT_MOVABLE | CLV_LOCK_AT_BEGINNING | CLV_LOCK_WITH_RIGHT)) == 0;
}
