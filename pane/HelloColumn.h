// DemoItem: one row of a pane's list. Row 0 of every listing is the parent
// row (empty reference); every other row stands for one entry and carries its
// entry_ref and node number. A row draws itself one cell at a time.
#pragma once

#include <CLVListItem.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <Rect.h>

#include <new>

class BBitmap;
class BFont;
class BView;

class RowArena;

class DemoItem : public CLVListItem {
public:
	// icon: ownership passes to the row, unless it is a shared icon
	// (SharedIcon); nullptr: the desktop shell's icon for ref, asked for when
	// the row is first drawn (see SetIconWantedHook). The three texts are
	// copied (into one block).
	DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon, char* name,
		char* size, char* date, entry_ref ref);
	// The listing already knows the node and the entry itself (for a link,
	// the link, while ref names its target): no second look at the disk.
	// entryNode: the entry's own node, when it is not nodeRef's (a link).
	DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon, const char* name,
		const char* size, const char* date, const entry_ref& ref, const node_ref& nodeRef,
		const entry_ref& entryRef, ino_t entryNode = -1);
	~DemoItem() override;

	// The same row as the constructor above makes, in a listing's arena:
	// the row and its texts in one block, identical texts shared. nullptr when
	// the arena has no room (the caller then makes it on the heap).
	static DemoItem* InArena(RowArena& arena, BBitmap* icon, const char* name, const char* size,
		const char* date, const entry_ref& ref, const node_ref& nodeRef,
		const entry_ref& entryRef, ino_t entryNode = -1);
	// InArena, or on the heap when the arena has no room.
	static DemoItem* Make(RowArena& arena, const char* name, const char* size, const char* date,
		const entry_ref& ref, const node_ref& nodeRef, const entry_ref& entryRef,
		ino_t entryNode = -1)
	{
		DemoItem* row = InArena(arena, nullptr, name, size, date, ref, nodeRef, entryRef,
			entryNode);
		if (row == nullptr) {
			row = new DemoItem(0, true, true, nullptr, name, size, date, ref, nodeRef, entryRef,
				entryNode);
		}
		return row;
	}
	// Rows of an arena go back to it, the others to the heap.
	static void operator delete(DemoItem* row, std::destroying_delete_t);

	void Update(BView* owner, const BFont* font) override;
	// Typing finds a row by its name.
	const char* TypeAheadText() const override { return columnText[0]; }
	void DrawItemColumn(BView* owner, BRect cell, int32 columnIndex, bool complete) override;

	// Sets owner's high and low colours to the row's background colour.
	void Color();

	// The row's icon, looked up now if it has none yet.
	const BBitmap* Icon();

	// Called on the window's thread (its list locked) for a row drawn
	// without its icon, once a row: true when the hook has taken the asking
	// over (another thread looks the icon up and hands it over with
	// SetIcon); false, or with no hook, the row looks it up itself.
	typedef bool (*icon_wanted_hook)(BView* owner, DemoItem* row);
	static void SetIconWantedHook(icon_wanted_hook hook);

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
	// The node ref names (device and node), read once when the row was made;
	// empty when the entry did not open.
	node_ref NodeRef() const;

	// A bitmap with the pixels of icon that lives as long as the process and
	// is shared by every row that shows the same picture; rows do not free
	// it. nullptr when the cache is full (the caller then keeps its own).
	static BBitmap* SharedIcon(const BBitmap* icon);
	static bool IsSharedIcon(const BBitmap* icon);

	// A row is made per entry, often by the million: its fields are kept
	// small. The texts and ref's name lie in one block that the row owns
	// (its arena's, for a row of a listing); the node's device is ref's,
	// unless the row carries an Extra.
	BView* owner;
	char* columnText[3];
	entry_ref ref;
	ino_t node;
	BBitmap* icon;
	float textOffset;

private:
	// Only for links and for entries whose node lies on another device (a
	// mount point): the entry itself, and the device of node. Ahead of the
	// texts in the row's block.
	struct Extra {
		entry_ref ref;
		ino_t node;
		dev_t device;
	};
	enum : uint8 {
		kInArena = 0x01,      // the row and its block are its arena's
		kHasExtra = 0x02,
		kSizeOwned = 0x04,    // columnText[1] is a heap copy of its own
		kIconAsked = 0x08,    // the icon wanted hook has been called
	};

	explicit DemoItem(BBitmap* icon);
	static bool _NeedsExtra(const entry_ref& shown, const node_ref& nodeRef,
		const entry_ref& entryRef, ino_t entryNode);
	static size_t _BlockSize(const char* name, const char* size, const char* date,
		const entry_ref& shown, const entry_ref& entryRef, bool extra);
	void _Fill(char* block, const char* name, const char* size, const char* date,
		const entry_ref& shown, const node_ref& nodeRef, const entry_ref& entryRef,
		ino_t entryNode, RowArena* arena = nullptr, const char* sharedSize = nullptr,
		const char* sharedDate = nullptr);
	Extra* _Extra() const;
	char* _Block() const;
	void _FetchIcon();

	uint8 fFlags;
};

// An entry_ref that lends a name it does not own (an entry being listed), so
// that a row is made from it without a copy of the name.
struct BorrowedRef {
	entry_ref ref;
	~BorrowedRef() { ref.name = nullptr; }
};

// Row colours.
extern const rgb_color Black;
extern const rgb_color White;
extern const rgb_color Blue;
