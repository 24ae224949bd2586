#include "HelloColumn.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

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

static const float kMinimumRowHeight = 20;

namespace {

// Icons are few and alike (a handful of kinds per listing), so rows share
// one bitmap per picture instead of 16x16 bytes each.
struct IconCache {
	std::mutex lock;
	std::unordered_map<std::string, BBitmap*> byPixels;
	std::unordered_map<const BBitmap*, bool> shared;
};

IconCache& icon_cache()
{
	static IconCache* cache = new IconCache;   // lives as long as the process
	return *cache;
}

const size_t kMaxSharedIcons = 1024;

}  // namespace

BBitmap* DemoItem::SharedIcon(const BBitmap* icon)
{
	if (icon == NULL || icon->InitCheck() != B_OK)
		return NULL;
	IconCache& cache = icon_cache();
	std::string key((const char*)icon->Bits(), icon->BitsLength());
	BRect bounds = icon->Bounds();
	char space[64];
	snprintf(space, sizeof(space), "/%d/%d/%gx%g", (int)icon->ColorSpace(),
		(int)icon->BytesPerRow(), bounds.Width(), bounds.Height());
	key += space;

	std::lock_guard<std::mutex> guard(cache.lock);
	auto found = cache.byPixels.find(key);
	if (found != cache.byPixels.end())
		return found->second;
	if (cache.byPixels.size() >= kMaxSharedIcons)
		return NULL;
	BBitmap* copy = new BBitmap(*icon);
	cache.byPixels.emplace(std::move(key), copy);
	cache.shared.emplace(copy, true);
	return copy;
}

bool DemoItem::IsSharedIcon(const BBitmap* icon)
{
	if (icon == NULL)
		return false;
	IconCache& cache = icon_cache();
	std::lock_guard<std::mutex> guard(cache.lock);
	return cache.shared.count(icon) != 0;
}

static char* copy_text(const char* text)
{
	if (text == NULL)
		text = "";
	size_t length = strlen(text);
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

DemoItem::DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon, char* name,
	char* size, char* date, entry_ref ref)
	:
	CLVListItem(level, superItem, expanded, kMinimumRowHeight),
	owner(NULL),
	ref(ref),
	node(0),
	icon(icon),
	textOffset(0),
	fEntryRef(NULL),
	fBlockEnd(NULL)
{
	_CopyTexts(name, size, date);

	BEntry entry(&this->ref);
	if (entry.InitCheck() != B_OK)
		printf("Initcheck failed, Demoitem\n");
	else if (entry.GetNodeRef(&nodeRef) != B_OK)
		nodeRef = node_ref();
	node = nodeRef.node;
}

DemoItem::DemoItem(unsigned long level, bool superItem, bool expanded, BBitmap* icon,
	const char* name, const char* size, const char* date, const entry_ref& ref,
	const node_ref& nodeRef, const entry_ref& entryRef, ino_t entryNode)
	:
	CLVListItem(level, superItem, expanded, kMinimumRowHeight),
	owner(NULL),
	ref(ref),
	nodeRef(nodeRef),
	node(nodeRef.node),
	icon(icon),
	textOffset(0),
	fEntryRef(entryRef == ref && (entryNode == (ino_t)-1 || entryNode == nodeRef.node) ? NULL
		: new Self{entryRef, entryNode == (ino_t)-1 ? nodeRef.node : entryNode}),
	fBlockEnd(NULL)
{
	_CopyTexts(name, size, date);
}

DemoItem::~DemoItem()
{
	if (!_InBlock(columnText[1]))
		delete[] columnText[1];
	delete[] columnText[0];   // the block that holds the three texts
	columnText[0] = columnText[1] = columnText[2] = NULL;
	if (!IsSharedIcon(icon))
		delete icon;
	icon = NULL;
	delete fEntryRef;
}

// The three texts share one block (a row is made per entry, often by the
// hundred thousand): name, size and date, each with its terminator.
void DemoItem::_CopyTexts(const char* name, const char* size, const char* date)
{
	if (name == NULL)
		name = "";
	if (size == NULL)
		size = "";
	if (date == NULL)
		date = "";
	size_t nameLength = strlen(name) + 1;
	size_t sizeLength = strlen(size) + 1;
	size_t dateLength = strlen(date) + 1;
	char* block = new char[nameLength + sizeLength + dateLength];
	memcpy(block, name, nameLength);
	memcpy(block + nameLength, size, sizeLength);
	memcpy(block + nameLength + sizeLength, date, dateLength);
	columnText[0] = block;
	columnText[1] = block + nameLength;
	columnText[2] = block + nameLength + sizeLength;
	fBlockEnd = columnText[2] + dateLength;
}

bool DemoItem::_InBlock(const char* text) const
{
	return text >= columnText[0] && text < fBlockEnd;
}

const entry_ref& DemoItem::EntryRef() const
{
	return fEntryRef != NULL ? fEntryRef->ref : ref;
}

ino_t DemoItem::EntryNode() const
{
	return fEntryRef != NULL ? fEntryRef->node : node;
}

void DemoItem::SetIcon(BBitmap* newIcon)
{
	if (newIcon == icon)
		return;
	if (!IsSharedIcon(icon))
		delete icon;
	icon = newIcon;
}

void DemoItem::SetSizeText(const char* text)
{
	char* copy = copy_text(text);
	if (!_InBlock(columnText[1]))
		delete[] columnText[1];
	columnText[1] = copy;
}

void DemoItem::Color()
{
	if (owner == NULL)
		return;
	rgb_color background = IsSelected() ? Blue : White;
	owner->SetHighColor(background);
	owner->SetLowColor(background);
}

void DemoItem::DrawItemColumn(BView* owner, BRect cell, int32 columnIndex, bool complete)
{
	this->owner = owner;
	Color();
	owner->FillRect(cell, B_SOLID_HIGH);

	BRegion clip(cell);
	owner->ConstrainClippingRegion(&clip);
	owner->SetDrawingMode(B_OP_OVER);

	if (columnIndex == 0) {
		if (icon == NULL)
			_FetchIcon();
		if (icon != NULL) {
			BRect where;
			where.left = cell.left + 2;
			where.top = cell.top + 2;
			where.right = where.left + 15;
			float height = Height();
			if (height > kMinimumRowHeight)
				where.top += ceilf((height - kMinimumRowHeight) * 0.5f);
			where.bottom = where.top + 15;
			owner->DrawBitmap(icon, BRect(0, 0, 15, 15), where);
		}
	} else if (columnIndex >= 1 && columnIndex <= 3) {
		owner->SetHighColor(Black);
		// A name with bidirectional controls or invisible characters shows
		// them as marks, so that it cannot pass for another name.
		const char* text = columnText[columnIndex - 1];
		std::string marked;
		if (VisibleMarks(text, -1, &marked))
			text = marked.c_str();
		owner->DrawString(text, BPoint(cell.left + 2, cell.top + textOffset));
	}

	owner->SetDrawingMode(B_OP_COPY);
	owner->ConstrainClippingRegion(NULL);
}

// The desktop shell's icon for the row's node, looked up when the row is
// first drawn (a listing leaves it to this).
void DemoItem::_FetchIcon()
{
	BBitmap scratch(BRect(0, 0, 15, 15), B_CMAP8);
	if (scratch.InitCheck() != B_OK)
		return;
	memset(scratch.Bits(), B_TRANSPARENT_MAGIC_CMAP8, scratch.BitsLength());
	if (ref.name != NULL && BNodeInfo::GetTrackerIcon(&ref, &scratch, B_MINI_ICON) != B_OK)
		printf("DemoItem: no icon for %s\n", TraceName(ref.name).c_str());
	BBitmap* shared = SharedIcon(&scratch);
	icon = shared != NULL ? shared : new BBitmap(scratch);
}

const BBitmap* DemoItem::Icon()
{
	if (icon == NULL)
		_FetchIcon();
	return icon;
}

void DemoItem::Update(BView* owner, const BFont* font)
{
	CLVListItem::Update(owner, font);

	font_height height;
	be_plain_font->GetHeight(&height);
	float ascent = ceilf(height.ascent);
	float descent = ceilf(height.descent);
	textOffset = ascent + (Height() - (ascent + descent)) * 0.5f;
}
