// IconHandOver: the icons of one pane's rows that were drawn without one. The
// window's thread asks for them as it draws (its list locked) and never waits
// on the disk: the pane's thread looks them up and hands them to the rows,
// and the list is redrawn once.
#pragma once

#include <mutex>
#include <vector>

#include <Entry.h>
#include <SupportDefs.h>

class BBitmap;
class BView;
class DemoItem;
class Rorivav;

class IconHandOver {
public:
	// The message the pane gets when icons are wanted.
	static const uint32 kFetch = 'rvIc';

	// From now on the rows of pane's list ask through this.
	explicit IconHandOver(Rorivav& pane);
	~IconHandOver();

	// The pane's thread: looks up the icons wanted and gives them to the rows
	// of those entries that still have none.
	void Fetch();
	// Icons are wanted and no kFetch message could be posted for them (the
	// queue was full).
	bool Waiting();

	// A blank 16×16 icon of the colour-mapped space.
	static BBitmap* NewIcon();
	// The desktop shell's small icon for ref: a shared one where a like icon
	// is shared, else the caller's own. who starts the trace line of a failure.
	static BBitmap* TrackerIcon(const entry_ref& ref, const char* who);

private:
	// A row drawn without its icon, by the ref whose icon it shows (a link's
	// target) and the entry it was listed for, by whose name the pane's index
	// finds it.
	struct Wanted {
		entry_ref shown;
		entry_ref entry;
	};

	static bool _Wanted(BView* owner, DemoItem* row);
	bool _Give(const Wanted& one, BBitmap* icon, std::vector<DemoItem*>& rows);

	Rorivav& fPane;
	std::mutex fLock;
	std::vector<Wanted> fWanted;   // under fLock
	bool fPosted = false;          // under fLock: a kFetch message is on its way
};
