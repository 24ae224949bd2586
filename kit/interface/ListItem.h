// Rows of a BListView. A BListItem knows its height and whether it is
// selected and draws itself when the list asks; BStringItem is a row with
// one line of text.
#pragma once

#include <string>

#include "Rect.h"
#include "SupportDefs.h"

class BFont;
class BView;

class BListItem {
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	virtual ~BListItem();

	float Height() const;
	float Width() const;
	void SetHeight(float height);
	void SetWidth(float width);
	bool IsSelected() const { return fSelected; }
	// The list view selects and deselects its rows; these only set the flag.
	void Select() { fSelected = true; }
	void Deselect() { fSelected = false; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	bool IsExpanded() const;
	virtual void SetExpanded(bool expanded);
	uint32 OutlineLevel() const;

	// Draws the row into owner within frame (owner coordinates). complete:
	// the row must paint its whole frame (the list always asks for that).
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// Fits the row to the list's font: the height becomes the font's line
	// height plus 4 pixels. Called when the row is added and when the
	// list's font changes. It may be called on a thread that is not the
	// window's (a list filled before it is shown), so it must not draw.
	virtual void Update(BView* owner, const BFont* font);
	// The text that typing a row's first letters finds (the list's
	// type-ahead); nullptr: typing never lands on this row.
	virtual const char* TypeAheadText() const { return nullptr; }

private:
	float fHeight;
	float fWidth;
	uint32 fLevel;
	bool fSelected;
	bool fEnabled;
	bool fExpanded;
};

class BStringItem : public BListItem {
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	~BStringItem() override;

	// White, or the selection blue with white text when selected.
	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	virtual void SetText(const char* text);   // copied; nullptr: empty
	const char* Text() const;
	const char* TypeAheadText() const override { return Text(); }
	float BaselineOffset() const;             // from the row's top

private:
	std::string fText;
	float fBaselineOffset;
};
