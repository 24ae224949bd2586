#include "Rorivav.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <BetterScrollView.h>
#include <CLVColumn.h>
#include <ColumnListView.h>
#include <Font.h>
#include <Path.h>
#include <TraceName.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <Window.h>

#include "DirectoryWatch.h"
#include "IconHandOver.h"
#include "LiveUpdates.h"
#include "PaneListing.h"

Rorivav::Rorivav(BRect frame, BetterScrollView** container, BMessage selectionMessage,
	BMessage invocationMessage)
	: BLooper(nullptr, B_NORMAL_PRIORITY, 100),
	  statCount(0),
	  listThread(-1),
	  rowBatch(nullptr),
	  fileList(nullptr),
	  entrySize(0),
	  roster(nullptr),
	  volume(nullptr),
	  directory(nullptr),
	  inputWindow(nullptr),
	  makeDirWindow(nullptr),
	  fGeneration(0),
	  fEmptiedAt(0),
	  fListingToken(0),
	  fRunning(0),
	  fCompleted(0),
	  fDroppedRows(0),
	  fListLock("pane list"),
	  fWindow(nullptr),
	  fLive(nullptr),
	  fWatch(nullptr),
	  fIcons(nullptr)
{
	entryName[0] = '\0';

	fileList = new ColumnListView(frame, container, nullptr, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST, false, true, true,
		false, B_NO_BORDER, be_plain_font);
	fileList->SetSelectionMessage(new BMessage(selectionMessage));
	fileList->SetInvocationMessage(new BMessage(invocationMessage));

	fLive = new LiveUpdates(*this);
	fWatch = new DirectoryWatch(*this);
	fIcons = new IconHandOver(*this);
	fileList->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
	fileList->AddColumn(new CLVColumn("Name", 200, 0, 50));
	fileList->AddColumn(new CLVColumn("Size", 130, 0, 20));
	fileList->AddColumn(new CLVColumn("Date", 130, 0, 20));

	roster = new BVolumeRoster;
	volume = new BVolume;
	directory = new BDirectory;

	Run();

	rowBatch = new BList;
	statCount = 0;
}

Rorivav::~Rorivav()
{
	fWatch->StopTimer();
	delete fIcons;
	// Listing threads use the pane until they end; they never block.
	while (fRunning.load() > 0)
		snooze(1000);
	fLive->AfterListings();
	for (BListItem* row : fLeftRows)
		delete row;
	delete fWatch;
	delete roster;
	delete volume;
	delete directory;
	delete rowBatch;
	delete fLive;
}

// #pragma mark - live updates

void Rorivav::MessageReceived(BMessage* message)
{
	if (message->what == IconHandOver::kFetch)
		fIcons->Fetch();
	else if (message->what == DirectoryWatch::kPoll)
		fWatch->Poll();
	else
		fLive->Receive(message);
	fLive->ShowCreationsIfDue();
	// Icons wanted when the queue was full.
	if (fIcons->Waiting())
		fIcons->Fetch();
}

void Rorivav::AddEntry(BMessage* message) { fLive->AddEntry(message); }

DemoItem* Rorivav::RowForEntry(const entry_ref& ref) { return fLive->RowForEntry(ref); }

// #pragma mark - listing

bool Rorivav::_LockList()
{
	// The window is remembered: once it has quit, the list is gone with it and
	// Lock() fails, where asking the list would touch freed memory.
	BLooper* window = fWindow.load();
	if (window == nullptr && fileList != nullptr) {
		window = fileList->Window();
		if (window != nullptr)
			fWindow = window;
	}
	if (window != nullptr)
		return window->Lock();
	return fListLock.Lock();
}

void Rorivav::_UnlockList()
{
	if (fListLock.IsLocked()) {
		fListLock.Unlock();
		return;
	}
	BLooper* window = fWindow.load();
	if (window != nullptr)
		window->Unlock();
}

void Rorivav::_EmptyList()
{
	if (!_LockList())
		return;
	fileList->MakeEmpty(&fLeftRows);
	fGeneration++;
	fEmptiedAt = system_time();
	fListingToken++;   // whatever still runs belongs to the list just emptied
	_UnlockList();
}

void Rorivav::Init(const char* start)
{
	roster->GetBootVolume(volume);
	volume->GetRootDirectory(directory);
	if (start != nullptr && directory->SetTo(start) != B_OK)
		printf("Rorivav: %s does not open, the root instead\n", TraceName(start).c_str());
	_StartListing();
	WatchThis();
}

void Rorivav::GetEntry()
{
	_StartListing();
}

void Rorivav::UpdateFileList()
{
	// Counted as running from before the emptying, so that no notice is
	// handled between the emptying and the new listing's rows.
	fRunning++;
	_EmptyList();
	_StartListing();
	_ListingEnded(false);
}

void Rorivav::_ListingEnded(bool mayWait) { fLive->ListingEnded(mayWait); }

void Rorivav::_StartListing() { PaneListing::Start(*this); }

status_t Rorivav::TESTING(void* pane)
{
	((Rorivav*)pane)->GetEntry2();
	return 0;
}

void Rorivav::GetEntry2() { PaneListing::Run(*this); }

void Rorivav::WatchThis() { fWatch->Watch(); }

void Rorivav::StopWatchThis() { fWatch->Stop(); }

bool Rorivav::Polling() { return fWatch->Polling(); }

int32 Rorivav::ShownCount() const { return fWatch->ShownCount(); }

BDirectory* Rorivav::CurrentDirectory()
{
	std::string path;
	_PathOf(directory, &path);
	printf("Rorivav: current directory %s\n", TraceName(path.c_str()).c_str());
	return directory;
}

void Rorivav::_PathOf(const BDirectory* dir, std::string* out)
{
	BEntry self;
	BPath path;
	if (dir->GetEntry(&self) == B_OK && self.GetPath(&path) == B_OK && path.Path() != nullptr)
		*out = path.Path();
	else
		out->clear();
}

// #pragma mark - navigation

// Navigation re-points `directory` with SetTo, which keeps it on its old
// directory when the new one cannot be opened; assigning a freshly opened
// copy would need a second descriptor and leave it unset if that failed.

BEntry Rorivav::GetParent()
{
	bool moved = false;
	if (directory->GetEntry(&entry) != B_OK) {
		printf("GetParent: the directory has no entry\n");
	} else if (entry.GetParent(&parentEntry) != B_OK) {
		printf("GetParent: no parent directory\n");
	} else if (directory->SetTo(&parentEntry) != B_OK) {
		printf("GetParent: the parent directory does not open\n");
	} else {
		moved = true;
	}
	if (!moved && _ToNearestAncestor()) {
		directory->GetEntry(&parentEntry);
		moved = true;
	}
	if (!moved) {
		// Still where it was: the entry of the directory it shows.
		BEntry here;
		directory->GetEntry(&here);
		return here;
	}
	WatchThis();
	UpdateFileList();
	return parentEntry;
}

// A directory that has been removed has no parent to go to: the pane goes
// to the nearest directory above where it was that is still there.
bool Rorivav::_ToNearestAncestor()
{
	struct stat st;
	if (directory->GetStat(&st) != B_OK || st.st_nlink != 0)
		return false;
	std::string path = fWatch->ListedPath();
	while (path.size() > 1) {
		size_t slash = path.rfind('/');
		if (slash == std::string::npos)
			return false;
		path.resize(slash == 0 ? 1 : slash);
		if (directory->SetTo(path.c_str()) == B_OK) {
			printf("GetParent: the directory is gone, up to %s\n", TraceName(path.c_str()).c_str());
			return true;
		}
	}
	return false;
}

status_t Rorivav::GetDirectory(entry_ref ref)
{
	status_t status = directory->SetTo(&ref);
	if (status != B_OK) {
		printf("GetDirectory: %s does not open: %s\n", TraceName(ref.name).c_str(),
			strerror(-status));
		return status;
	}
	printf("#### New Directory Set OK ####\n");
	WatchThis();
	UpdateFileList();
	return B_OK;
}

void Rorivav::GetRoot()
{
	if (volume->GetRootDirectory(directory) != B_OK) {
		printf("GetRoot: the boot volume's root does not open\n");
		return;
	}
	WatchThis();
	UpdateFileList();
}

void Rorivav::GetDir(BVolume* other)
{
	if (other == nullptr || other->GetRootDirectory(directory) != B_OK) {
		printf("GetDir: the volume's root does not open\n");
		return;
	}
	// Once more through the root's own entry; on failure it stays on the root.
	if (directory->GetEntry(&parentEntry) == B_OK)
		directory->SetTo(&parentEntry);
	WatchThis();
	UpdateFileList();
}

void Rorivav::GetBootVolume()
{
	roster->GetBootVolume(volume);
}

void Rorivav::GetRootDirectory()
{
	volume->GetRootDirectory(directory);
}

BVolume* Rorivav::Fixadev()
{
	BVolumeRoster volumes;
	BVolume one;
	int32 count = 0;
	volumes.Rewind();
	while (volumes.GetNextVolume(&one) == B_OK) {
		if (one.IsPersistent())
			count++;
	}

	BVolume* table = new BVolume[count + 1];
	int32 slot = 0;
	volumes.Rewind();
	while (slot < count && volumes.GetNextVolume(&one) == B_OK) {
		if (!one.IsPersistent())
			continue;
		table[slot++] = one;
		char name[B_FILE_NAME_LENGTH];
		if (one.GetName(name) != B_OK)
			name[0] = '\0';
		printf("Volume: %s\n", TraceName(name).c_str());
		printf("Capacity: %" PRId64 "\n", (int64)one.Capacity());
	}
	// table[slot] stays empty: it names no volume and ends the table.
	return table;
}

void Rorivav::SelectAll()
{
	int32 count = fileList->CountItems();
	if (count > 1)
		fileList->Select(1, count - 1, false);
	else
		fileList->DeselectAll();
}

void Rorivav::DeSelectAll()
{
	fileList->DeselectAll();
}
