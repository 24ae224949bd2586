// A column of a ColumnListView: a title, a width, a minimum width and
// behaviour flags. The list owns the columns added to it.
#pragma once

#include <string>

#include "SupportDefs.h"

class ColumnListView;

enum : uint32 {
	CLV_SORT_KEYABLE = 0x1,        // kept; the list does not sort
	CLV_NOT_MOVABLE = 0x2,         // the user cannot drag it elsewhere
	CLV_NOT_RESIZABLE = 0x4,       // the user cannot drag its edge
	CLV_LOCK_AT_BEGINNING = 0x8,   // stays before every movable column
	CLV_HIDDEN = 0x10,             // not shown
	CLV_LOCK_WITH_RIGHT = 0x20,    // kept with its right neighbour (not moved on its own)
	CLV_MERGE_WITH_RIGHT = 0x40,   // its header cell is one with the next column's
	CLV_EXPANDER = 0x80,           // kept; the list is drawn flat
	CLV_PUSH_PASS = 0x200,         // passes a push on (resizing always shifts what is right)
};

class CLVColumn {
public:
	CLVColumn(const char* label, float width = 20.0f, uint32 flags = 0, float minWidth = 20.0f);
	virtual ~CLVColumn();

	const char* Label() const;
	uint32 Flags() const;
	float Width() const;
	float MinWidth() const;
	// Clamped to the minimum width. With the list in a window, lock it.
	void SetWidth(float width);
	bool IsShown() const;
	void SetShown(bool shown);
	ColumnListView* Parent() const;
	// Its index in the order the columns were added (DrawItemColumn's
	// columnIndex); -1 outside a list.
	int32 Index() const;

	// The pixel columns it covers in the list, while shown.
	float _Begin() const { return fBegin; }
	float _End() const { return fEnd; }
	bool _Movable() const;

private:
	friend class ColumnListView;

	std::string fLabel;
	float fWidth;
	float fMinWidth;
	uint32 fFlags;
	ColumnListView* fParent;
	float fBegin;
	float fEnd;
};
