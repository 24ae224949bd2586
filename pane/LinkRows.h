// LinkRows: the symbolic links of one listing, made into their rows once the
// other entries are rows. A link shows its own name and "Symbolic Link", and
// its target's date, icon and ref; a link mostly leads to an entry of its own
// directory, whose row then gives the target's status without another look
// at the disk. Their places among the listing's rows are kept meanwhile.
#pragma once

#include <string>
#include <vector>

#include <time.h>

#include <Entry.h>
#include <ListView.h>
#include <Node.h>

class BList;
class BView;
class DemoItem;
class RowArena;
class RowIndex;
class RowTexts;

class LinkRows {
public:
	// The listing's rows, made in arena and fitted to list's font through
	// fitting; index: the rows by name, dates: its Date texts; dirFd: the
	// listed directory.
	LinkRows(int dirFd, BList* rows, RowArena& arena, RowIndex& index, RowTexts& dates,
		BListView::Fitting& fitting, BView* list);

	// The text of the link name in dirFd when it names an entry of that same
	// directory (no slash, not "." or ".."), else empty. Read as the link is
	// listed, while the kernel has its entry at hand.
	static std::string NeighbourText(int dirFd, const char* name);

	// Keeps the next place of the rows for the link name. statted: whether
	// node and created come from the link's own status; if not, node is the
	// one the directory gave, and the status is read only when needed.
	void Keep(const char* name, node_ref node, time_t created, std::string&& text, bool statted);

	// Makes the kept links' rows in their places, of the links in the
	// directory (device, directory), then enters them into the index.
	// nodesTrusted: the directory's node numbers agreed with the entries'
	// own; if not, each link's status is read.
	void Make(dev_t device, ino_t directory, bool nodesTrusted);

private:
	struct Link {
		int32 place;   // among the listing's rows, kept for it
		std::string name;
		node_ref node;   // the link's own: shown when it leads nowhere
		time_t created;
		std::string text;   // when it names another entry of the directory
		bool statted;
	};

	void _Stat(Link& link) const;
	DemoItem* _Row(Link& link, const entry_ref& linkRef, std::vector<DemoItem*>& found);

	int fDirFd;
	BList* fRows;
	RowArena& fArena;
	RowIndex& fIndex;
	RowTexts& fDates;
	BListView::Fitting& fFitting;
	BView* fList;
	std::vector<Link> fLinks;
};
