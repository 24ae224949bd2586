#include "LinkRows.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <List.h>
#include <Statable.h>

#include "HelloColumn.h"
#include "RowIndex.h"
#include "RowTexts.h"

LinkRows::LinkRows(int dirFd, BList* rows, RowArena& arena, RowIndex& index, RowTexts& dates,
	BListView::Fitting& fitting, BView* list)
	: fDirFd(dirFd),
	  fRows(rows),
	  fArena(arena),
	  fIndex(index),
	  fDates(dates),
	  fFitting(fitting),
	  fList(list)
{
}

std::string LinkRows::NeighbourText(int dirFd, const char* name)
{
	char text[B_FILE_NAME_LENGTH];
	ssize_t length = dirFd < 0 ? -1 : readlinkat(dirFd, name, text, sizeof(text) - 1);
	if (length <= 0 || length >= (ssize_t)sizeof(text) - 1)
		return std::string();
	text[length] = '\0';
	if (memchr(text, '/', length) != nullptr || strcmp(text, ".") == 0 || strcmp(text, "..") == 0)
		return std::string();
	return std::string(text, length);
}

void LinkRows::Keep(const char* name, node_ref node, time_t created, std::string&& text,
	bool statted)
{
	fLinks.push_back(Link{fRows->CountItems(), name, node, created, std::move(text), statted});
	fRows->AddItem(nullptr);
	fFitting.Fit(nullptr, fList);
}

// The link's own status, when the listing has not read it.
void LinkRows::_Stat(Link& link) const
{
	struct statx sx;
	if (link.statted || fDirFd < 0
		|| statx(fDirFd, link.name.c_str(), AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW,
			   STATX_BASIC_STATS | STATX_BTIME, &sx)
			!= 0)
		return;
	link.node = node_ref(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
	link.created = creation_time_of(sx);
	link.statted = true;
}

// A link shows its own name and kind, its target's date, icon and ref.
// Its text naming an entry of its own directory that has a row (which is no
// link: links have none yet), that row's status is the target's, read just
// as following the link would. Otherwise the text's entry is read when it
// is no link itself, else the link is followed; without a target to stat
// the link shows itself, whatever its text names.
// rows: room for the rows of the text's name.
DemoItem* LinkRows::_Row(Link& link, const entry_ref& linkRef, std::vector<DemoItem*>& rows)
{
	const entry_ref* shown = &linkRef;
	node_ref nodeRef;
	time_t created = 0;
	const char* dateText = nullptr;
	entry_ref targetRef;
	struct statx targetStat;
	const int kFlags = AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW;

	const char* text = link.text.c_str();
	bool neighbour = !link.text.empty();
	rows.clear();
	if (neighbour)
		fIndex.FindByName(text, &rows);
	BEntry followed;
	if (rows.size() == 1) {
		shown = &rows[0]->ref;
		nodeRef = rows[0]->NodeRef();
		dateText = rows[0]->columnText[2];
	} else if (neighbour
		&& statx(fDirFd, text, kFlags, STATX_BASIC_STATS | STATX_BTIME, &targetStat) == 0
		&& !S_ISLNK(targetStat.stx_mode)) {
		targetRef = entry_ref(linkRef.device, linkRef.directory, text);
		shown = &targetRef;
	} else if (fDirFd >= 0
		&& statx(fDirFd, link.name.c_str(), AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
			   &targetStat)
			== 0
		&& followed.SetTo(&linkRef, true) == B_OK && followed.GetRef(&targetRef) == B_OK) {
		shown = &targetRef;
	}
	if (shown == &targetRef) {
		nodeRef = node_ref(makedev(targetStat.stx_dev_major, targetStat.stx_dev_minor),
			targetStat.stx_ino);
		created = creation_time_of(targetStat);
	} else if (shown == &linkRef) {
		_Stat(link);
		nodeRef = link.node;
		created = link.created;
		if (!link.statted)
			dateText = " ";   // gone meanwhile: its removal is on its way
	}
	if (dateText == nullptr)
		dateText = fDates.DateOf(created);
	const char* sizeText = "Symbolic Link";
	return DemoItem::Make(fArena, link.name.c_str(), sizeText, dateText, *shown, nodeRef, linkRef,
		link.node.node);
}

void LinkRows::Make(dev_t device, ino_t directory, bool nodesTrusted)
{
	if (fLinks.empty())
		return;
	BorrowedRef linkRef;
	linkRef.ref.device = device;
	linkRef.ref.directory = directory;
	std::vector<DemoItem*> found;
	for (Link& link : fLinks) {
		if (!nodesTrusted)
			_Stat(link);
		linkRef.ref.name = (char*)link.name.c_str();
		DemoItem* row = _Row(link, linkRef.ref, found);
		fRows->ReplaceItem(link.place, row);
		fFitting.Fit(row, fList, link.place);
	}
	// Into the index once all are made: a link's target is no link.
	for (const Link& link : fLinks)
		fIndex.Add((DemoItem*)fRows->ItemAt(link.place));
}
