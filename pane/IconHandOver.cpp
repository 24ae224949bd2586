#include "IconHandOver.h"
#include "LiveUpdates.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>

#include <Bitmap.h>
#include <ColumnListView.h>
#include <NodeInfo.h>
#include <TraceName.h>

#include "HelloColumn.h"
#include "Rorivav.h"

namespace {

// The panes' icon hand-overs by their lists, for rows that want their icons.
std::mutex sPanesLock;
std::unordered_map<const BView*, IconHandOver*>* sPanes;

}   // namespace

IconHandOver::IconHandOver(Rorivav& pane) : fPane(pane)
{
	{
		std::lock_guard<std::mutex> guard(sPanesLock);
		if (sPanes == nullptr)
			sPanes = new std::unordered_map<const BView*, IconHandOver*>;
		(*sPanes)[pane.fileList] = this;
	}
	DemoItem::SetIconWantedHook(_Wanted);
}

IconHandOver::~IconHandOver()
{
	std::lock_guard<std::mutex> guard(sPanesLock);
	sPanes->erase(fPane.fileList);
}

bool IconHandOver::Waiting()
{
	std::lock_guard<std::mutex> guard(fLock);
	return !fWanted.empty() && !fPosted;
}

BBitmap* IconHandOver::NewIcon()
{
	BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
	if (icon->InitCheck() == B_OK)
		memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
	return icon;
}

BBitmap* IconHandOver::TrackerIcon(const entry_ref& ref, const char* who)
{
	BBitmap* icon = NewIcon();
	if (ref.name != nullptr && BNodeInfo::GetTrackerIcon(&ref, icon, B_MINI_ICON) != B_OK)
		printf("%s: no icon for %s\n", who, TraceName(ref.name).c_str());
	if (BBitmap* shared = DemoItem::SharedIcon(icon)) {
		delete icon;
		icon = shared;
	}
	return icon;
}

// The window's thread, its list locked: a row of owner was drawn without its
// icon. The pane looks it up (never the window's thread, which would wait
// on the disk) and hands it over.
bool IconHandOver::_Wanted(BView* owner, DemoItem* row)
{
	std::lock_guard<std::mutex> guard(sPanesLock);
	if (sPanes == nullptr)
		return false;
	auto found = sPanes->find(owner);
	if (found == sPanes->end())
		return false;
	IconHandOver* icons = found->second;
	std::lock_guard<std::mutex> wanted(icons->fLock);
	icons->fWanted.push_back(Wanted{row->ref, row->EntryRef()});
	if (!icons->fPosted)
		icons->fPosted = icons->fPane.PostMessage(kFetch) == B_OK;
	return true;
}

// The pane's thread: looks up the icons wanted, then gives them to the rows
// of those entries that still have none, and redraws the list once.
void IconHandOver::Fetch()
{
	std::vector<Wanted> wanted;
	{
		std::lock_guard<std::mutex> guard(fLock);
		wanted.swap(fWanted);
		fPosted = false;
	}
	if (wanted.empty())
		return;
	std::vector<BBitmap*> icons;
	icons.reserve(wanted.size());
	for (const Wanted& one : wanted)
		icons.push_back(TrackerIcon(one.shown, "DemoItem"));
	if (fPane._LockList()) {
		bool given = false;
		std::vector<DemoItem*> rows;
		for (size_t i = 0; i < wanted.size(); i++)
			given |= _Give(wanted[i], icons[i], rows);
		if (given)
			fPane.fileList->Invalidate();
		fPane._UnlockList();
	}
	for (BBitmap* icon : icons) {
		if (!DemoItem::IsSharedIcon(icon))
			delete icon;
	}
}

// List locked: gives icon to the rows of one that still have none; whether
// any did. rows: room for the rows of its name.
bool IconHandOver::_Give(const Wanted& one, BBitmap* icon, std::vector<DemoItem*>& rows)
{
	rows.clear();
	if (one.entry.name != nullptr)
		fPane.fLive->Index().FindByName(one.entry.name, &rows);
	bool given = false;
	for (DemoItem* row : rows) {
		if (row->icon != nullptr || row->ref != one.shown || row->EntryRef() != one.entry)
			continue;
		// A bitmap of its own for each row, unless shared.
		bool shared = DemoItem::IsSharedIcon(icon);
		row->SetIcon(shared || icon == nullptr ? icon : new BBitmap(*icon));
		given = true;
	}
	return given;
}
