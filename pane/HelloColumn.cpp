/*
 * Makes, draws and frees the rows of a list, and keeps a process-wide cache of their icons. A
 * row's texts and ref names lie in one block, sized by _BlockSize and laid out by _Fill, so the
 * two must agree. Flags in the row record what else it owns and where its memory came from; the
 * destructor and operator delete go by them. A row without an icon asks a hook as it is first
 * drawn, and looks the icon up itself when the hook declines. Update sets the text baseline that
 * drawing relies on.
 */
#include "HelloColumn.h"

#include "RowArena.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <string>

#include <Bitmap.h>
#include <Font.h>
#include <NodeInfo.h>
#include <Region.h>
#include <TraceName.h>
#include <View.h>
#include <VisibleMarks.h>

const rgb_color Black = {0, 0, 0, 255};
const rgb_color White = {255, 255, 255, 255};
const rgb_color Blue = {49, 61, 225, 255};

// Leaves a 16 pixel icon 2 pixels above and below; DrawItemColumn centres icons in taller rows by
// what exceeds this.
static const float kMinimumRowHeight = 20;

namespace {

// Icons are few and alike (a handful of kinds per listing), so rows share
// one bitmap per picture instead of 16x16 bytes each.
struct IconCache {
	std::mutex lock;
	// Owns the bitmaps. Entries are never removed, so a pointer once handed out stays valid
	// without the lock.
	std::unordered_map<std::string, BBitmap*> byPixels;
	// The same bitmaps by address, which is how a row tells a shared icon from its own.
	std::unordered_map<const BBitmap*, bool> shared;
};

IconCache& icon_cache()
{
	static IconCache* cache = new IconCache;   // lives as long as the process
	return *cache;
}

const size_t kMaxSharedIcons = 1024;

// Atomic because the hook may be set on one thread while another draws.
std::atomic<DemoItem::icon_wanted_hook> sIconWanted{nullptr};

}  // namespace

void DemoItem::SetIconWantedHook(icon_wanted_hook hook)
{
	sIconWanted = hook;
}

// The caller keeps its bitmap; what comes back is the cache's own copy, found by comparing pixels.
BBitmap* DemoItem::SharedIcon(const BBitmap* icon)
{
	if (icon == nullptr || icon->InitCheck() != B_OK)
		return nullptr;
	IconCache& cache = icon_cache();
	// Built with an explicit length, since pixel bytes may be zero.
	std::string key((const char*)icon->Bits(), icon->BitsLength());
	BRect bounds = icon->Bounds();
	char space[64];
	// Equal bytes in another layout are another picture, so the layout joins the key; bounds of a
	// 16 by 16 icon add "15x15".
	snprintf(space, sizeof(space), "/%d/%d/%gx%g", (int)icon->ColorSpace(),
		(int)icon->BytesPerRow(), bounds.Width(), bounds.Height());
	key += space;

	std::lock_guard<std::mutex> guard(cache.lock);
	auto found = cache.byPixels.find(key);
	if (found != cache.byPixels.end())
		return found->second;
	// Tested after the lookup, so a full cache still serves the pictures it holds.
	if (cache.byPixels.size() >= kMaxSharedIcons)
		return nullptr;
	BBitmap* copy = new BBitmap(*icon);
	cache.byPixels.emplace(std::move(key), copy);
	// Entered under the same lock as byPixels: otherwise another thread could get the bitmap, find
	// it not shared and delete it.
	cache.shared.emplace(copy, true);
	return copy;
}

bool DemoItem::IsSharedIcon(const BBitmap* icon)
{
	if (icon == nullptr)
		return false;
	IconCache& cache = icon_cache();
	std::lock_guard<std::mutex> guard(cache.lock);
	return cache.shared.count(icon) != 0;
}

// Null gives an empty string, so the result can always be released with delete[].
static char* copy_text(const char* text)
{
	if (text == nullptr)
		text = "";
	size_t length = strlen(text);
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

static const char* or_empty(const char* text)
{
	return text != nullptr ? text : "";
}

static bool same_name(const char* a, const char* b)
{
	return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

DemoItem::DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* bitmap, char* name,
	char* size, char* date, entry_ref shown)
	: CLVListItem(level, superItem, expanded, kMinimumRowHeight),
	  owner(nullptr),
	  node(0),
	  icon(bitmap),
	  textOffset(0),
	  fFlags(0)
{
	node_ref nodeRef;
	BEntry entry(&shown);
	// Unless the node was read, nodeRef stays empty; its device then differs from that of a real
	// ref, so the row gets an Extra and NodeRef can return the empty node.
	if (entry.InitCheck() != B_OK)
		printf("Initcheck failed, Demoitem\n");
	else if (entry.GetNodeRef(&nodeRef) != B_OK)
		nodeRef = node_ref();
	bool extra = _NeedsExtra(shown, nodeRef, shown, -1);
	_Fill(new char[_BlockSize(name, size, date, shown, shown, extra)], name, size, date, shown,
		nodeRef, shown, -1);
}

DemoItem::DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* bitmap,
	const char* name, const char* size, const char* date, const entry_ref& shown,
	const node_ref& nodeRef, const entry_ref& entryRef, ino_t entryNode)
	: CLVListItem(level, superItem, expanded, kMinimumRowHeight),
	  owner(nullptr),
	  node(0),
	  icon(bitmap),
	  textOffset(0),
	  fFlags(0)
{
	bool extra = _NeedsExtra(shown, nodeRef, entryRef, entryNode);
	_Fill(new char[_BlockSize(name, size, date, shown, entryRef, extra)], name, size, date, shown,
		nodeRef, entryRef, entryNode);
}

DemoItem::DemoItem(BBitmap* bitmap)
	: CLVListItem(0, true, true, kMinimumRowHeight),
	  owner(nullptr),
	  node(0),
	  icon(bitmap),
	  textOffset(0),
	  fFlags(kInArena)
{
}

DemoItem* DemoItem::InArena(RowArena& arena, BBitmap* icon, const char* name, const char* size,
	const char* date, const entry_ref& shown, const node_ref& nodeRef, const entry_ref& entryRef,
	ino_t entryNode)
{
	// Rounds up to a multiple of 8, for example 100 to 104, so that an Extra at the start of the
	// block is aligned.
	const size_t objectSize = (sizeof(DemoItem) + 7) & ~(size_t)7;
	bool extra = _NeedsExtra(shown, nodeRef, entryRef, entryNode);
	size_t full = objectSize + _BlockSize(name, size, date, shown, entryRef, extra);
	// Asks for room as if nothing were shared; the allocation below can only be smaller.
	if (!arena.Reserve(full))
		return nullptr;
	// Texts the chunk holds already are not copied again. Looked up once:
	// keeping the Size text may put the Date text out of the table.
	const char* sharedSize = arena.FindText(or_empty(size));
	const char* sharedDate = arena.FindText(or_empty(date));
	// Counts just what _Fill will skip: a shared "4 KB" saves 5 bytes, its final zero included.
	size_t saved = 0;
	if (sharedSize != nullptr)
		saved += strlen(sharedSize) + 1;
	if (sharedDate != nullptr)
		saved += strlen(sharedDate) + 1;
	void* memory = arena.Allocate(full - saved);
	if (memory == nullptr)
		return nullptr;
	DemoItem* row = new (memory) DemoItem(icon);
	row->_Fill((char*)memory + objectSize, name, size, date, shown, nodeRef, entryRef, entryNode,
		&arena, sharedSize, sharedDate);
	return row;
}

void DemoItem::operator delete(DemoItem* row, std::destroying_delete_t)
{
	if (row == nullptr)
		return;
	// Read before the destructor ends the row's life. With a destroying delete the language leaves
	// the destructor call to this operator.
	bool inArena = (row->fFlags & kInArena) != 0;
	row->~DemoItem();
	if (inArena)
		RowArena::Release(row);
	else
		::operator delete(row);
}

DemoItem::~DemoItem()
{
	char* block = _Block();
	if (fFlags & kSizeOwned)
		delete[] columnText[1];
	if (fFlags & kHasExtra) {
		Extra* extra = _Extra();
		// An entry_ref frees its name when destroyed, but these names were never allocated singly.
		extra->ref.name = nullptr;   // in the block
		extra->~Extra();
	}
	ref.name = nullptr;   // in the block
	if (!(fFlags & kInArena))
		delete[] block;
	columnText[0] = columnText[1] = columnText[2] = nullptr;
	if (!IsSharedIcon(icon))
		delete icon;
	icon = nullptr;
}

// entryNode -1 means the same node as nodeRef. A plain file on its directory's device needs no
// Extra; a link with node 70 whose target is node 52 does.
bool DemoItem::_NeedsExtra(const entry_ref& shown, const node_ref& nodeRef,
	const entry_ref& entryRef, ino_t entryNode)
{
	return entryRef != shown || (entryNode != (ino_t)-1 && entryNode != nodeRef.node)
		|| nodeRef.device != shown.device;
}

// Mirrors _Fill: "a.txt", "4 KB" and " " take 6 + 5 + 2 = 13 bytes when the refs carry the row's
// name and there is no Extra.
size_t DemoItem::_BlockSize(const char* name, const char* size, const char* date,
	const entry_ref& shown, const entry_ref& entryRef, bool extra)
{
	name = or_empty(name);
	size_t bytes = strlen(name) + 1 + strlen(or_empty(size)) + 1 + strlen(or_empty(date)) + 1;
	if (shown.name != nullptr && !same_name(shown.name, name))
		bytes += strlen(shown.name) + 1;
	if (extra) {
		bytes += sizeof(Extra);
		if (entryRef.name != nullptr && !same_name(entryRef.name, name))
			bytes += strlen(entryRef.name) + 1;
	}
	return bytes;
}

// Lays the block out: the Extra (if any), the name, the names of the refs
// where they are not the row's name, then the Size and Date texts unless
// they are shared (sharedSize, sharedDate: copies in the arena's chunk).
// Texts copied here are offered to the arena for the rows after.
void DemoItem::_Fill(char* block, const char* name, const char* size, const char* date,
	const entry_ref& shown, const node_ref& nodeRef, const entry_ref& entryRef, ino_t entryNode,
	RowArena* arena, const char* sharedSize, const char* sharedDate)
{
	name = or_empty(name);
	size = or_empty(size);
	date = or_empty(date);
	// Must come out as it did for the caller, who sized the block by it.
	bool extra = _NeedsExtra(shown, nodeRef, entryRef, entryNode);
	char* at = block;
	Extra* kept = nullptr;
	if (extra) {
		kept = new (at) Extra{entry_ref(), entryNode == (ino_t)-1 ? nodeRef.node : entryNode,
			nodeRef.device};
		at += sizeof(Extra);
		fFlags |= kHasExtra;
	}
	auto put = [&at](const char* text) {
		size_t length = strlen(text) + 1;
		memcpy(at, text, length);
		char* copy = at;
		at += length;
		return copy;
	};
	// The name has to follow the Extra directly: _Extra steps back from columnText[0] to find it.
	columnText[0] = put(name);
	// For a link "a" to "b", ref.name gets its own copy of "b" while the Extra's name points at
	// the row's "a". A null name stays null.
	auto borrow = [&](const char* text) -> char* {
		if (text == nullptr)
			return nullptr;
		return same_name(text, name) ? columnText[0] : put(text);
	};
	// Set field by field, because assigning a whole entry_ref would make a heap copy of the name.
	ref.device = shown.device;
	ref.directory = shown.directory;
	ref.name = borrow(shown.name);
	if (kept != nullptr) {
		kept->ref.device = entryRef.device;
		kept->ref.directory = entryRef.directory;
		kept->ref.name = borrow(entryRef.name);
	}
	auto shared = [&](const char* text, const char* found) -> char* {
		if (found != nullptr)
			return (char*)found;
		char* copy = put(text);
		if (arena != nullptr)
			arena->KeepText(copy);
		return copy;
	};
	columnText[1] = shared(size, sharedSize);
	columnText[2] = shared(date, sharedDate);
	node = nodeRef.node;
}

DemoItem::Extra* DemoItem::_Extra() const
{
	return (fFlags & kHasExtra) ? (Extra*)(columnText[0] - sizeof(Extra)) : nullptr;
}

// The address the block was allocated at, which delete[] needs for a heap row.
char* DemoItem::_Block() const
{
	return (fFlags & kHasExtra) ? (char*)_Extra() : columnText[0];
}

const entry_ref& DemoItem::EntryRef() const
{
	Extra* extra = _Extra();
	return extra != nullptr ? extra->ref : ref;
}

ino_t DemoItem::EntryNode() const
{
	Extra* extra = _Extra();
	return extra != nullptr ? extra->node : node;
}

node_ref DemoItem::NodeRef() const
{
	Extra* extra = _Extra();
	return node_ref(extra != nullptr ? extra->device : ref.device, node);
}

void DemoItem::SetIcon(BBitmap* newIcon)
{
	// Without this, setting the icon the row already has would delete it and keep the dead
	// pointer.
	if (newIcon == icon)
		return;
	if (!IsSharedIcon(icon))
		delete icon;
	icon = newIcon;
}

void DemoItem::SetSizeText(const char* text)
{
	// Copied before the old text is freed, so text may be the row's present Size text.
	char* copy = copy_text(text);
	// The first text lies in the block or is shared in the arena, so only a later replacement is
	// freed here.
	if (fFlags & kSizeOwned)
		delete[] columnText[1];
	columnText[1] = copy;
	fFlags |= kSizeOwned;
}

void DemoItem::Color()
{
	if (owner == nullptr)
		return;
	rgb_color background = IsSelected() ? Blue : White;
	owner->SetHighColor(background);
	owner->SetLowColor(background);
}

void DemoItem::DrawItemColumn(BView* view, BRect cell, int32 columnIndex, bool complete)
{
	// Color does nothing without an owner, so this comes first.
	owner = view;
	Color();
	view->FillRect(cell, B_SOLID_HIGH);

	// Keeps a long text from running into the next column.
	BRegion clip(cell);
	view->ConstrainClippingRegion(&clip);
	view->SetDrawingMode(B_OP_OVER);

	if (columnIndex == 0) {
		// A window's thread never waits on the disk: the icon comes later.
		if (icon == nullptr && !(fFlags & kIconAsked)) {
			icon_wanted_hook hook = sIconWanted.load();
			// Set before the hook is called, so later drawings do not ask again, even if no icon
			// was found.
			fFlags |= kIconAsked;
			if (hook == nullptr || !hook(view, this))
				_FetchIcon();
		}
		if (icon != nullptr) {
			BRect where;
			where.left = cell.left + 2;
			where.top = cell.top + 2;
			where.right = where.left + 15;
			float height = Height();
			// In a row 31 high the icon moves down by ceil(11 * 0.5) = 6, to 8 below the cell's
			// top.
			if (height > kMinimumRowHeight)
				where.top += ceilf((height - kMinimumRowHeight) * 0.5f);
			where.bottom = where.top + 15;
			view->DrawBitmap(icon, BRect(0, 0, 15, 15), where);
		}
	} else if (columnIndex >= 1 && columnIndex <= 3) {
		view->SetHighColor(Black);
		// A name with bidirectional controls or invisible characters shows
		// them as marks, so that it cannot pass for another name.
		const char* text = columnText[columnIndex - 1];
		// Declared out here because text may point into it until DrawString is done.
		std::string marked;
		if (VisibleMarks(text, -1, &marked))
			text = marked.c_str();
		view->DrawString(text, BPoint(cell.left + 2, cell.top + textOffset));
	}

	view->SetDrawingMode(B_OP_COPY);
	view->ConstrainClippingRegion(nullptr);
}

// The desktop shell's icon for the row's node, looked up on the calling
// thread.
void DemoItem::_FetchIcon()
{
	BBitmap scratch(BRect(0, 0, 15, 15), B_CMAP8);
	if (scratch.InitCheck() != B_OK)
		return;
	// Starts out transparent, so a row without a name, or whose lookup fails, normally ends up
	// with a blank icon and is not looked up again.
	memset(scratch.Bits(), B_TRANSPARENT_MAGIC_CMAP8, scratch.BitsLength());
	if (ref.name != nullptr && BNodeInfo::GetTrackerIcon(&ref, &scratch, B_MINI_ICON) != B_OK)
		printf("DemoItem: no icon for %s\n", TraceName(ref.name).c_str());
	BBitmap* shared = SharedIcon(&scratch);
	icon = shared != nullptr ? shared : new BBitmap(scratch);
}

// Passes the hook by and may wait on the disk. The result is null if no scratch bitmap could be
// made.
const BBitmap* DemoItem::Icon()
{
	if (icon == nullptr)
		_FetchIcon();
	return icon;
}

void DemoItem::Update(BView* view, const BFont* font)
{
	CLVListItem::Update(view, font);

	font_height height;
	be_plain_font->GetHeight(&height);
	float ascent = ceilf(height.ascent);
	float descent = ceilf(height.descent);
	// The baseline, measured from the row's top, that centres the text: with ascent 12, descent 4
	// and height 20 it is 12 + (20 - 16) * 0.5 = 14.
	textOffset = ascent + (Height() - (ascent + descent)) * 0.5f;
}
