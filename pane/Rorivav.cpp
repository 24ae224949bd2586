#include "Rorivav.h"

#include <fcntl.h>
#include <malloc.h>
#include <inttypes.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include <AppFileInfo.h>
#include <Application.h>
#include <Autolock.h>
#include <BetterScrollView.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <ColumnListView.h>
#include <File.h>
#include <Font.h>
#include <Mime.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <TraceName.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <Window.h>

#include "HelloColumn.h"

// One listing's own state: the directory it reads and its working values,
// so that two listings of one pane never share them.
struct Rorivav::Listing {
	int32 token = 0;
	BLooper* window = NULL;      // the window whose lock guards the list, or NULL
	BDirectory dir;
	std::string dirPath;
	BList rows;
	entry_ref lastRef;
	off_t entrySize = 0;
	char entryName[B_FILE_NAME_LENGTH] = {};
	BEntry entry;
};

namespace {

// Listings waiting for their thread to pick them up, by thread.
std::mutex sPendingLock;
std::unordered_map<thread_id, Rorivav::Listing*>* sPending;

std::unordered_map<thread_id, Rorivav::Listing*>& pending()
{
	if (sPending == NULL)
		sPending = new std::unordered_map<thread_id, Rorivav::Listing*>;
	return *sPending;
}

BBitmap* new_icon_bitmap()
{
	BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
	if (icon->InitCheck() == B_OK)
		memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
	return icon;
}

// "%Ld" of value: the size text of a file (written by hand, once per entry).
void decimal_text(int64 value, char* buffer)
{
	char digits[24];
	int count = 0;
	uint64 magnitude = value < 0 ? 0 - (uint64)value : (uint64)value;
	do {
		digits[count++] = char('0' + magnitude % 10);
		magnitude /= 10;
	} while (magnitude != 0);
	if (value < 0)
		*buffer++ = '-';
	while (count > 0)
		*buffer++ = digits[--count];
	*buffer = '\0';
}

// ctime's text without its line break, "Tue Dec 22 03:08:53 2026", in
// local time. Made by hand: ctime_r formats through snprintf, a good part of
// the cost of a listed entry.
void date_text(time_t when, char* buffer, size_t size)
{
	static const char kDays[] = "SunMonTueWedThuFriSat";
	static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
	struct tm local;
	if (size < 25 || localtime_r(&when, &local) == NULL || local.tm_year + 1900 > 9999
		|| local.tm_year + 1900 < 0 || local.tm_wday < 0 || local.tm_wday > 6
		|| local.tm_mon < 0 || local.tm_mon > 11) {
		if (size >= 2)
			strcpy(buffer, " ");
		return;
	}
	auto two = [](char* at, int value) {
		at[0] = char('0' + value / 10);
		at[1] = char('0' + value % 10);
	};
	memcpy(buffer, kDays + 3 * local.tm_wday, 3);
	buffer[3] = ' ';
	memcpy(buffer + 4, kMonths + 3 * local.tm_mon, 3);
	buffer[7] = ' ';
	two(buffer + 8, local.tm_mday);
	if (buffer[8] == '0')
		buffer[8] = ' ';
	buffer[10] = ' ';
	two(buffer + 11, local.tm_hour);
	buffer[13] = ':';
	two(buffer + 14, local.tm_min);
	buffer[16] = ':';
	two(buffer + 17, local.tm_sec);
	buffer[19] = ' ';
	int year = local.tm_year + 1900;
	two(buffer + 20, year / 100);
	two(buffer + 22, year % 100);
	buffer[24] = '\0';
}

// The trace line of a listed entry: its full path. Put together here and
// written in one call, so that lines of two listings never mix; a listing
// writes one per entry.
void trace_entry(const std::string& dir, const char* name)
{
	char line[B_PATH_NAME_LENGTH + B_FILE_NAME_LENGTH + 2];
	size_t length = std::min(dir.size(), (size_t)B_PATH_NAME_LENGTH);
	memcpy(line, dir.data(), length);
	if (length == 0 || line[length - 1] != '/')
		line[length++] = '/';
	size_t nameLength = strnlen(name, B_FILE_NAME_LENGTH - 1);
	memcpy(line + length, name, nameLength);
	length += nameLength;
	line[length++] = '\n';
	fwrite(line, 1, length, stdout);
}

void path_of(const BDirectory* dir, std::string* out)
{
	BEntry self;
	BPath path;
	if (dir->GetEntry(&self) == B_OK && self.GetPath(&path) == B_OK && path.Path() != NULL)
		*out = path.Path();
	else
		out->clear();
}

}  // namespace

Rorivav::Rorivav(BRect frame, BetterScrollView** container, BMessage selectionMessage,
	BMessage invocationMessage)
	:
	BLooper(NULL, B_NORMAL_PRIORITY, 100),
	statCount(0),
	listThread(-1),
	rowBatch(NULL),
	fileList(NULL),
	entrySize(0),
	roster(NULL),
	volume(NULL),
	directory(NULL),
	inputWindow(NULL),
	makeDirWindow(NULL),
	statusWindow(NULL),
	fGeneration(0),
	fEmptiedAt(0),
	fListingToken(0),
	fRunning(0),
	fCompleted(0),
	fDroppedRows(0),
	fListLock("pane list")
{
	entryName[0] = '\0';

	fileList = new ColumnListView(frame, container, NULL, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST, false, true, true,
		false, B_NO_BORDER, be_plain_font);
	fileList->SetSelectionMessage(new BMessage(selectionMessage));
	fileList->SetInvocationMessage(new BMessage(invocationMessage));

	fileList->AddColumn(new CLVColumn(NULL, 20, 0x24E, 20));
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
	// Listing threads use the pane until they end; they never block.
	while (fRunning.load() > 0)
		snooze(1000);
	delete roster;
	delete volume;
	delete directory;
	delete rowBatch;
}

void Rorivav::MessageReceived(BMessage* message)
{
	// Node-monitor notices about the shown directory arrive here; the list
	// is brought up to date by the next listing. Nothing is passed on.
}

// #pragma mark - listing

bool Rorivav::_LockList()
{
	BWindow* window = fileList != NULL ? fileList->Window() : NULL;
	if (window != NULL)
		return window->Lock();
	return fListLock.Lock();
}

void Rorivav::_UnlockList()
{
	BWindow* window = fileList != NULL ? fileList->Window() : NULL;
	if (window != NULL)
		window->Unlock();
	else
		fListLock.Unlock();
}

void Rorivav::_EmptyList()
{
	if (!_LockList())
		return;
	fileList->MakeEmpty();
	fGeneration++;
	fEmptiedAt = system_time();
	fListingToken++;   // whatever still runs belongs to the list just emptied
	_UnlockList();
}

void Rorivav::Init()
{
	roster->GetBootVolume(volume);
	volume->GetRootDirectory(directory);
	_StartListing();
	WatchThis();
}

void Rorivav::GetEntry()
{
	_StartListing();
}

void Rorivav::UpdateFileList()
{
	_EmptyList();
	_StartListing();
}

void Rorivav::_StartListing()
{
	Listing* listing = new Listing;
	listing->dir = *directory;
	path_of(directory, &listing->dirPath);
	if (!listing->dirPath.empty()) {
		std::lock_guard<std::mutex> guard(fShownPathLock);
		fShownPath = listing->dirPath;
	}
	if (_LockList()) {
		rowBatch->MakeEmpty();
		listing->token = ++fListingToken;
		listing->window = fileList->Window();
		_UnlockList();
	}

	fRunning++;
	thread_id thread = spawn_thread(TESTING, "GETENTRY", B_URGENT_PRIORITY, this);
	if (thread < 0) {
		printf("Rorivav: no listing thread (%s)\n", strerror(-thread));
		delete listing;
		fRunning--;
		return;
	}
	{
		std::lock_guard<std::mutex> guard(sPendingLock);
		pending()[thread] = listing;
	}
	listThread = thread;
	resume_thread(thread);
}

status_t Rorivav::TESTING(void* pane)
{
	((Rorivav*)pane)->GetEntry2();
	return 0;
}

// The application's own mini icon, shown in the parent row; a blank icon
// when it cannot be read, so that the listing still shows the directory.
// Read once: the executable does not change while it runs.
BBitmap* Rorivav::_ApplicationIcon()
{
	static std::mutex* lock = new std::mutex;   // listings may run at exit
	static BBitmap* shared = NULL;
	std::lock_guard<std::mutex> guard(*lock);
	if (shared != NULL)
		return shared;

	BBitmap* icon = new_icon_bitmap();
	app_info info;
	if (be_app == NULL || be_app->GetAppInfo(&info) != B_OK) {
		printf("Rorivav: no application information, blank parent icon\n");
	} else {
		BFile file(&info.ref, B_READ_ONLY);
		BAppFileInfo appInfo(&file);
		if (appInfo.GetIcon(icon, B_MINI_ICON) != B_OK) {
			printf("Rorivav: no application icon, blank parent icon\n");
			memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
		}
	}
	shared = DemoItem::SharedIcon(icon);
	if (shared == NULL)
		return icon;   // the row owns it
	delete icon;
	return shared;
}

void Rorivav::GetEntry2()
{
	Listing* listing = NULL;
	{
		std::lock_guard<std::mutex> guard(sPendingLock);
		auto found = pending().find(find_thread(NULL));
		if (found != pending().end()) {
			listing = found->second;
			pending().erase(found);
		}
	}
	if (listing == NULL) {
		// Called directly, not as a listing thread: list on this thread.
		listing = new Listing;
		listing->dir = *directory;
		path_of(directory, &listing->dirPath);
		if (_LockList()) {
			listing->token = ++fListingToken;
			listing->window = fileList->Window();
			_UnlockList();
		}
		fRunning++;
	}

	char parentName[] = "/ Parent Directory";
	char blank[] = " ";
	listing->rows.AddItem(new DemoItem(0, true, true, _ApplicationIcon(), parentName, blank,
		blank, entry_ref()));

	char sizeText[64];
	char dateText[32];
	BDirectory& dir = listing->dir;
	BEntry& current = listing->entry;
	dir.Rewind();
	for (;;) {
		// Replaced by a newer listing of the pane: its rows would be dropped,
		// so it stops reading now instead of at the end of the directory.
		if (listing->token != fListingToken.load())
			break;
		// One statx per entry gives all a row shows (BStatable would need
		// two, one of them for the birth time).
		struct statx sx;
		status_t status = dir.GetNextEntry(&current, &sx);
		if (status == B_ENTRY_NOT_FOUND)
			break;
		if (status != B_OK) {
			printf("GETENTRY: reading %s stopped: %s\n",
				TraceName(listing->dirPath.c_str()).c_str(), strerror(-status));
			break;
		}

		if (current.GetName(listing->entryName) != B_OK)
			continue;
		if (sx.stx_mask == 0) {
			// Gone since the directory named it.
			printf("GETENTRY: %s/%s vanished\n", TraceName(listing->dirPath.c_str()).c_str(),
				TraceName(listing->entryName).c_str());
			continue;
		}
		listing->entrySize = sx.stx_size;
		entry_ref ownRef;
		current.GetRef(&ownRef);

		// A link shows its own name and kind, its target's date, icon and ref.
		BEntry target;
		const BEntry* shown = &current;
		node_ref nodeRef(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
		time_t created = creation_time_of(sx);
		switch (sx.stx_mode & S_IFMT) {
			case S_IFDIR:
				strcpy(sizeText, "Directory");
				break;
			case S_IFLNK: {
				strcpy(sizeText, "Symbolic Link");
				struct statx targetStat;
				if (target.SetTo(&ownRef, true) == B_OK
					&& current.GetStatx(&targetStat, true) == B_OK) {
					shown = &target;
					nodeRef = node_ref(makedev(targetStat.stx_dev_major, targetStat.stx_dev_minor),
						targetStat.stx_ino);
					created = creation_time_of(targetStat);
				}
				break;
			}
			default:
				decimal_text((int64)listing->entrySize, sizeText);
				break;
		}
		date_text(created, dateText, sizeof(dateText));

		// The icon is fetched when the row is first drawn (DemoItem): a
		// listing reads only what it must show at once, and the few rows on
		// screen cost a handful of lookups, not one per entry.

		trace_entry(listing->dirPath, listing->entryName);

		shown->GetRef(&listing->lastRef);
		listing->rows.AddItem(new DemoItem(0, true, true, NULL, listing->entryName, sizeText,
			dateText, listing->lastRef, nodeRef, ownRef));
	}

	_HandOver(listing);
}

void Rorivav::_HandOver(Listing* listing)
{
	// A replaced listing never becomes current again (the token only goes
	// up): it drops its rows without waiting for the window.
	bool replaced = listing->token != fListingToken.load();
	bool locked = !replaced
		&& (listing->window != NULL ? listing->window->Lock() : fListLock.Lock());
	bool current = locked && listing->token == fListingToken.load();
	int32 dropped = 0;
	if (current) {
		for (int32 i = 0; i < listing->rows.CountItems(); i++)
			rowBatch->AddItem(listing->rows.ItemAt(i));
		fileList->AddList(&listing->rows);
		fCompleted++;
	} else {
		printf("GETENTRY: a newer listing of the pane runs, %d rows of %s dropped\n",
			(int)listing->rows.CountItems(), TraceName(listing->dirPath.c_str()).c_str());
		dropped = listing->rows.CountItems();
		for (int32 i = 0; i < dropped; i++)
			delete (DemoItem*)listing->rows.ItemAt(i);
		listing->rows.MakeEmpty();
		fDroppedRows += dropped;
	}
	if (locked) {
		if (listing->window != NULL)
			listing->window->Unlock();
		else
			fListLock.Unlock();
	}
	delete listing;
	// The rows of a large dropped listing were made on this thread, in memory
	// the allocator keeps for it: give it back to the system.
	if (dropped >= 10000)
		malloc_trim(0);
	fRunning--;
}

BDirectory* Rorivav::CurrentDirectory()
{
	std::string path;
	path_of(directory, &path);
	printf("Rorivav: current directory %s\n", TraceName(path.c_str()).c_str());
	return directory;
}

void Rorivav::WatchThis()
{
	watch_node(&watchedNode, B_STOP_WATCHING, this);
	directory->GetNodeRef(&watchedNode);
	watch_node(&watchedNode, B_WATCH_DIRECTORY, this);
}

void Rorivav::StopWatchThis()
{
	directory->GetNodeRef(&watchedNode);
	watch_node(&watchedNode, B_STOP_WATCHING, this);
}

// #pragma mark - navigation

// Navigation re-points `directory` with SetTo, which keeps it on its old
// directory when the new one cannot be opened; assigning a freshly opened
// copy would need a second descriptor and leave it unset if that failed.

BEntry Rorivav::GetParent()
{
	bool moved = false;
	if (directory->GetEntry(&entry) != B_OK) {
		printf("GetParent: the directory has no entry ");
	} else if (entry.GetParent(&parentEntry) != B_OK) {
		printf("GetParent: no parent directory ");
	} else if (directory->SetTo(&parentEntry) != B_OK) {
		printf("GetParent: the parent directory does not open ");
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
	std::string path;
	{
		std::lock_guard<std::mutex> guard(fShownPathLock);
		path = fShownPath;
	}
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

void Rorivav::GetDirectory(entry_ref ref)
{
	if (directory->SetTo(&ref) != B_OK) {
		printf("#### Entry Ref is an FILE !!! ####\n");
		return;
	}
	printf("#### New Directory Set OK ####\n");
	WatchThis();
	UpdateFileList();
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
	if (other == NULL || other->GetRootDirectory(directory) != B_OK) {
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
