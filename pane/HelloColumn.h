// DemoItem: one row of a pane's list. Row 0 of every listing is the parent
// row (empty reference); every other row stands for one entry and carries its
// entry_ref and node number. A row draws itself one cell at a time.
#pragma once

#include <CLVListItem.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <Rect.h>

class BBitmap;
class BFont;
class BView;

class DemoItem : public CLVListItem {
public:
	// icon: ownership passes to the row, unless it is a shared icon
	// (SharedIcon); NULL: the desktop shell's icon for ref, looked up when
	// the row is first drawn. The three texts are copied (into one block).
	DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon, char* name,
		char* size, char* date, entry_ref ref);
	// The listing already knows the node and the entry itself (for a link,
	// the link, while ref names its target): no second look at the disk.
	// entryNode: the entry's own node, when it is not nodeRef's (a link).
	DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon, const char* name,
		const char* size, const char* date, const entry_ref& ref, const node_ref& nodeRef,
		const entry_ref& entryRef, ino_t entryNode = -1);
	virtual ~DemoItem();

	virtual void Update(BView* owner, const BFont* font);
	virtual void DrawItemColumn(BView* owner, BRect cell, int32 columnIndex, bool complete);

	// Sets owner's high and low colours to the row's background colour.
	void Color();

	// The row's icon, looked up now if it has not been drawn yet.
	const BBitmap* Icon();

	// Replaces the icon (the old one is released unless shared) or the Size
	// text (copied).
	void SetIcon(BBitmap* newIcon);
	void SetSizeText(const char* text);

	// The entry the row was listed for: the same as ref, except for a
	// symbolic link, where ref names the link's target and this the link.
	// Commands that act on what the user selected use this one.
	const entry_ref& EntryRef() const;
	// The node of that entry (for a link, the link's own).
	ino_t EntryNode() const;

	// A bitmap with the pixels of icon that lives as long as the process and
	// is shared by every row that shows the same picture; rows do not free
	// it. NULL when the cache is full (the caller then keeps its own).
	static BBitmap* SharedIcon(const BBitmap* icon);
	static bool IsSharedIcon(const BBitmap* icon);

	BView* owner;
	char* columnText[3];
	entry_ref ref;
	node_ref nodeRef;
	ino_t node;
	BBitmap* icon;
	float textOffset;

private:
	void _CopyTexts(const char* name, const char* size, const char* date);
	bool _InBlock(const char* text) const;
	void _FetchIcon();

	struct Self {
		entry_ref ref;
		ino_t node;
	};
	Self* fEntryRef;          // only for links: the link itself; NULL otherwise
	const char* fBlockEnd;    // the end of the block that holds the texts
};

// Row colours.
extern const rgb_color Black;
extern const rgb_color White;
extern const rgb_color Blue;
