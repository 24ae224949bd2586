#include "VantoWindow.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <Alert.h>
#include <Application.h>
#include <BetterScrollView.h>
#include <ColumnListView.h>
#include <Directory.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <PathTrace.h>
#include <Screen.h>
#include <StorageDefs.h>
#include <TextControl.h>
#include <TraceName.h>
#include <Volume.h>

#include <vector>

#include "HelloColumn.h"
#include "MessageCodes.h"
#include "Rorivav.h"
#include "VantoLauncher.h"
#include "VantoView.h"

Rorivav* FileWindow = nullptr;
Rorivav* FileWindow2 = nullptr;

// In microseconds: the background view gets a pulse every eight seconds.
static const bigtime_t kPulseRate = 8000000;

// "Launch" on more entries than this asks first.
static const int32 kLaunchWithoutAsking = 20;
// The answer of that question (the alert's "which": 0 launch, 1 cancel).
static const uint32 kLaunchAnswered = 'MLAA';

static BRect screen_frame()
{
	return BScreen(B_MAIN_SCREEN_ID).Frame();
}

VantoWindow::VantoWindow(BRect frame, const char* leftStart, const char* rightStart)
	: BWindow(frame, "Vanto", B_TITLED_WINDOW, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
	  activePane(1),
	  volumes(nullptr),
	  invokedRow(-1),
	  prefsWindow(nullptr),
	  aboutFrame(0, 0, -1, -1),
	  menuBar(nullptr),
	  projectMenu(nullptr),
	  filePanel(nullptr),
	  background(nullptr),
	  fLauncher(new VantoLauncher)
{
	fLauncher->SetReport(BMessenger(this));
	background = new VantoView(Frame().OffsetToCopy(0, 0), "VantoView");

	BRect screen = screen_frame();
	BRect left(0, 37, (screen.right - 43) * 0.5f, screen.bottom - 219);
	BetterScrollView* leftContainer = nullptr;
	FileWindow = new Rorivav(left, &leftContainer, BMessage(MLFS), BMessage(MLFI));
	leftPathField = new BTextControl(BRect(left.left - 4, left.bottom + 16, left.right + 16,
		left.bottom + 30), nullptr, nullptr, nullptr, new BMessage(MLTC), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW);

	screen = screen_frame();
	BRect right(left.right + 17, 37, screen.right - 25, screen.bottom - 219);
	BetterScrollView* rightContainer = nullptr;
	FileWindow2 = new Rorivav(right, &rightContainer, BMessage(MRFS), BMessage(MRFI));
	rightPathField = new BTextControl(BRect(right.left - 4, right.bottom + 16, right.right + 16,
		right.bottom + 30), nullptr, nullptr, nullptr, new BMessage(MRTC), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW);

	// The container goes into the window before the first listing starts,
	// so that the listing's hand-over always finds the window's lock.
	Lock();
	AddChild(leftContainer);
	FileWindow->Init(leftStart);
	Unlock();
	Lock();
	AddChild(rightContainer);
	FileWindow2->Init(rightStart);
	Unlock();

	AddChild(leftPathField);
	AddChild(rightPathField);

	activePane = 1;
	// The keyboard starts where the commands act: the left list.
	Lock();
	FileWindow->fileList->MakeFocus(true);
	Unlock();
	SetPulseRate(kPulseRate);

	rightDir = FileWindow2->CurrentDirectory();
	leftDir = FileWindow->CurrentDirectory();

	BEntry entry;
	leftDir->GetEntry(&entry);
	entry.GetPath(&leftPath);
	leftPathField->SetText(leftPath.Path());
	rightDir->GetEntry(&entry);
	entry.GetPath(&rightPath);
	rightPathField->SetText(rightPath.Path());

	BuildMenu();
	// The menu's Alt keys answer from the about window and the dialogs too.
	BWindow::SetShortcutWindow(BMessenger(this));
	Lock();
	// Under everything else: it covers the whole window, and the panes and
	// fields must stay visible and get their clicks.
	AddChild(background, ChildAt(0));
	Dummy();
	Unlock();

	PostMessage(B_ABOUT_REQUESTED);
}

VantoWindow::~VantoWindow()
{
	printf("DESTRUCTOR ROUTINE\n");
	_DeleteFilePanel();
	for (PaneSide& side : fSides) {
		delete[] side.selection;
		delete[] side.refs;
	}
	delete[] volumes;
	delete fLauncher;
	printf("DESTRUCTOR ROUTINE KLAR\n");
}

// Called from the constructor, where virtual dispatch stops at this class: an override in a
// subclass would not run at that point.
void VantoWindow::BuildMenu()
{
	// The one-by-one frame is just a start value, as the last argument makes the bar resize itself
	// to fit.
	menuBar = new BMenuBar(BRect(0, 0, 1, 1), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_ITEMS_IN_ROW, true);
	projectMenu = new BMenu("Project", B_ITEMS_IN_COLUMN);
	projectMenu->AddItem(new BMenuItem("About", new BMessage(B_ABOUT_REQUESTED), 'A'));
	projectMenu->AddSeparatorItem();
	projectMenu->AddItem(new BMenuItem("Version", new BMessage(MVOP), 'V'));
	projectMenu->AddSeparatorItem();
	projectMenu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	menuBar->AddItem(projectMenu);
	AddChild(menuBar);
}

// Closing the window ends the whole program: the application is asked to quit, and returning true
// lets this window go as well.
bool VantoWindow::QuitRequested()
{
	printf("Quit Routine....\n");
	if (be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void VantoWindow::Update()
{
	Lock();
	FileWindow->UpdateFileList();
	FileWindow2->UpdateFileList();
	Unlock();
}

void VantoWindow::Dummy()
{
	// The window keeps this table and frees it in the destructor. It must outlive the buttons'
	// use, because their "Device_Number" is an index into it.
	volumes = FileWindow->Fixadev();
	background->Dummyfunction(volumes);
}

// #pragma mark - dispatch

void VantoWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MCDE:
			NewCopy();
			break;
		case MDFD:
			DeleteEntry();
			break;
		case MDSA:
			DeSelectAll();
			break;
		case MGPD:
			Parent();
			break;
		case MGRD:
			Root();
			break;
		case MHD1:
			Device1(message);
			break;
		case MLAP:
			LaunchApplication();
			break;
		case MLFI:
			LeftFileInvoke(message);
			break;
		case MLFS:
			LeftFileSelected(message);
			break;
		case MLTC:
			_PathTyped(1);
			break;
		case MMDC:
			MakeDir();
			break;
		case MMFE:
			MoveEntry();
			break;
		case MPRW:
			Preferences();
			break;
		case MRFD:
			Rename(message);
			break;
		case MRFI:
			RightFileInvoke(message);
			break;
		case MRFS:
			RightFileSelected(message);
			break;
		case MRTC:
			_PathTyped(2);
			break;
		case MSAL:
			SelectAll();
			break;
		case MVOP:
			VantoVersion();
			break;
		case MZFF:
			ZipFile();
			break;
		case B_ABOUT_REQUESTED:
			About();
			break;
		case refs:
			TaREF(message);
			break;
		case kLaunchAnswered:
			_LaunchAnswered(message);
			break;
		case MDOF: _CommandFailed(message); break;
		case MDMV: _ShownDirectoryMoved(message); break;
		default:
			BWindow::MessageReceived(message);
			printf("Vanto WindowDefault REFS RECEVIED !!!!!\n");
			break;
	}
}

// #pragma mark - keys

uint32 VantoWindow::KeyCommand(const char* bytes, int32 key, uint32 modifiers, bool inTextField)
{
	if (bytes == nullptr || bytes[0] == '\0' || bytes[1] != '\0')
		return 0;
	const uint32 kHeld = B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY | B_OPTION_KEY;
	uint32 held = modifiers & kHeld;
	char c = bytes[0];
	if (c == B_FUNCTION_KEY) {
		if (held == B_SHIFT_KEY)
			return key == B_F6_KEY ? (uint32)MRFD : 0;
		if (held != 0)
			return 0;
		switch (key) {
			case B_F2_KEY: return MRFD;
			case B_F5_KEY: return MCDE;
			case B_F6_KEY: return MMFE;
			case B_F7_KEY: return MMDC;
			case B_F8_KEY: return MDFD;
			default: return 0;
		}
	}
	if (c == B_UP_ARROW && held == B_COMMAND_KEY)
		return MGPD;
	// The rest edit the text where a field has the keyboard.
	if (inTextField)
		return 0;
	if (held == 0 && c == B_DELETE)
		return MDFD;
	if (held == 0 && c == B_BACKSPACE)
		return MGPD;
	if ((c == 'a' || c == 'A') && (held & ~B_SHIFT_KEY) == B_CONTROL_KEY)
		return (held & B_SHIFT_KEY) != 0 ? (uint32)MDSA : (uint32)MSAL;
	return 0;
}

int32 VantoWindow::_FocusedPane() const
{
	BView* focus = CurrentFocus();
	if (focus != nullptr && focus == FileWindow->fileList)
		return 1;
	if (focus != nullptr && focus == FileWindow2->fileList)
		return 2;
	return 0;
}

void VantoWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != nullptr && message->what == B_KEY_DOWN && handler == this && _KeyDown(message))
		return;
	BWindow::DispatchMessage(message, handler);
}

// A command key posts its button's message; the pane whose list has the
// keyboard is the one it acts on, as after a click in that list.
bool VantoWindow::_KeyDown(BMessage* message)
{
	bool inTextField = dynamic_cast<BTextControl*>(CurrentFocus()) != nullptr;
	uint32 code = KeyCommand(message->GetString("bytes", ""), message->GetInt32("key", 0),
		(uint32)message->GetInt32("modifiers", 0), inTextField);
	if (code == 0)
		return false;
	int32 pane = _FocusedPane();
	if (pane != 0)
		_Pane(pane)->fileList->EndTypeAhead();
	if (pane != 0 && pane != activePane) {
		activePane = pane;
		printf("Active:  %d \n", (int)activePane);
	}
	BMessage command(code);
	command.AddInt64("when", message->GetInt64("when", system_time()));
	PostMessage(&command);
	return true;
}

// Pass 1 or 2 and nothing else: here any value but 2 means left, while the record lookups take any
// value but 1 as right, so another number would mix the two panes.
Rorivav* VantoWindow::_Pane(int32 pane) const
{
	return pane == 2 ? FileWindow2 : FileWindow;
}

// #pragma mark - selection

void VantoWindow::LeftFileSelected(BMessage* message)
{
	_FileSelected(1, message);
}

void VantoWindow::RightFileSelected(BMessage* message)
{
	_FileSelected(2, message);
}

void VantoWindow::_FileSelected(int32 pane, BMessage* message)
{
	int32 count = 0;
	char* fieldName = nullptr;
	type_code type;
	if (message->GetInfo(B_INT32_TYPE, 0, &fieldName, &type, &count) != B_OK)
		count = 0;
	printf("%d\n", (int)count);

	Rorivav* shown = _Pane(pane);
	PaneSide& side = Side(pane);
	if (side.clearing) {
		side.clearing = false;
		if (count == 0) {
			printf("Vanto: the spent selection is no longer shown\n");
			return;
		}
	}
	delete[] side.selection;
	delete[] side.refs;
	side.selection = new int32[count];
	side.refs = new entry_ref[count];
	int32* selection = side.selection;
	entry_ref* selected = side.refs;

	// A selection made before the list was last emptied names rows that are
	// gone: the record stays empty.
	bigtime_t when;
	bool stale = message->FindInt64("when", &when) == B_OK && when <= shown->EmptiedAt();
	if (stale)
		printf("Vanto: selection of an earlier listing ignored\n");

	// The rows of a listing share their directory: its path is looked up
	// once, not once per row ("All" on a million rows).
	dev_t folderDevice = -1;
	ino_t folder = -1;
	std::string folderPath;
	std::string rowPath;
	bool anyPath = false;
	PathTrace trace;
	for (int32 i = 0; i < count; i++) {
		int32 index = -1;
		message->FindInt32("index", i, &index);
		selection[i] = index;
		DemoItem* row = stale ? nullptr : (DemoItem*)shown->fileList->ItemAt(index);
		if (row == nullptr)
			continue;
		selected[i] = row->EntryRef();
		const entry_ref& ref = selected[i];
		if (ref.name == nullptr)
			continue;
		if (ref.device != folderDevice || ref.directory != folder) {
			BEntry entry(&ref);
			BPath full;
			if (entry.GetPath(&full) != B_OK)
				continue;
			folderPath = full.Path();
			folderPath.resize(folderPath.rfind('/') + 1);
			folderDevice = ref.device;
			folder = ref.directory;
		}
		rowPath.assign(folderPath).append(ref.name);
		trace.Add(folderPath, ref.name);
		anyPath = true;
	}
	trace.Flush();
	if (anyPath)
		side.path.SetTo(rowPath.c_str());

	side.size = count;
	side.count = count;
	side.generation = shown->Generation();

	activePane = pane;
	printf("Active:  %d \n", (int)activePane);
}

DemoItem* VantoWindow::RememberedRow(int32 pane, int32 i)
{
	const PaneSide& side = Side(pane);
	Rorivav* shown = _Pane(pane);

	if (side.selection == nullptr || side.refs == nullptr || i < 0 || i >= side.size)
		return nullptr;
	if (side.generation != shown->Generation())
		return nullptr;
	if (side.refs[i].name == nullptr)
		return nullptr;
	DemoItem* row = (DemoItem*)shown->fileList->ItemAt(side.selection[i]);
	// Rows removed by another program shift the others up: the entry's row
	// is found wherever it is now.
	if (row == nullptr || row->EntryRef() != side.refs[i])
		row = shown->RowForEntry(side.refs[i]);
	return row;
}

bool VantoWindow::RememberedEntry(int32 pane, int32 i, entry_ref* ref)
{
	DemoItem* row = RememberedRow(pane, i);
	if (row == nullptr)
		return false;
	// Copies the entry, so the caller's ref stays usable after the row is deleted. Passing nullptr
	// just asks whether the row is there.
	if (ref != nullptr)
		*ref = row->EntryRef();
	return true;
}

// #pragma mark - invocation

void VantoWindow::LeftFileInvoke(BMessage* message)
{
	bigtime_t when;
	// The row to open is read from the pane's present selection, not from the message, so a late
	// double-click would otherwise open something in the new listing.
	if (message->FindInt64("when", &when) == B_OK && when <= FileWindow->EmptiedAt()) {
		printf("Vanto: double-click on a row of an earlier listing ignored\n");
		return;
	}
	_FileInvoke(1);
}

void VantoWindow::RightFileInvoke(BMessage* message)
{
	bigtime_t when;
	if (message->FindInt64("when", &when) == B_OK && when <= FileWindow2->EmptiedAt()) {
		printf("Vanto: double-click on a row of an earlier listing ignored\n");
		return;
	}
	_FileInvoke(2);
}

void VantoWindow::_ShowPath(int32 pane, const BEntry& entry)
{
	PaneSide& side = Side(pane);
	if (entry.GetPath(&side.path) == B_OK)
		side.pathField->SetText(side.path.Path());
}

// Another program moved the directory a pane shows: its field follows,
// unless the pane has moved on since.
void VantoWindow::_ShownDirectoryMoved(BMessage* message)
{
	void* pane = nullptr;
	const char* path = nullptr;
	if (message->FindPointer("pane", &pane) != B_OK || message->FindString("path", &path) != B_OK)
		return;
	int32 which = pane == FileWindow ? 1 : pane == FileWindow2 ? 2 : 0;
	if (which == 0 || message->GetInt32("shown", -1) != _Pane(which)->ShownCount())
		return;
	Side(which).pathField->SetText(path);
}

void VantoWindow::_FileInvoke(int32 pane)
{
	printf("*******************\n* Vanto: invoked  *\n*******************\n");
	Rorivav* shown = _Pane(pane);
	BPath& path = Side(pane).path;

	invokedRow = shown->fileList->CurrentSelection(0);
	if (invokedRow < 0)
		return;
	DemoItem* row = (DemoItem*)shown->fileList->ItemAt(invokedRow);
	if (row == nullptr)
		return;

	BEntry own(&row->EntryRef());
	if (own.GetPath(&path) == B_OK)
		printf("%s\n", TraceName(path.Path()).c_str());

	if (invokedRow == 0 && row->ref.name == nullptr) {
		BEntry parent = shown->GetParent();
		_ShowPath(pane, parent);
		return;
	}

	// The row's reference: for a link its target (the listing resolved it),
	// for a link to nothing the link itself.
	entry_ref ref = row->ref;
	BEntry entry(&ref);
	struct stat st;
	if (entry.GetStat(&st) != B_OK) {
		printf("Vanto: %s is gone\n", ref.name != nullptr ? TraceName(ref.name).c_str() : "the entry");
		return;
	}
	if (S_ISREG(st.st_mode)) {
		printf("You have now doubleclicked an FILE \n");
		fLauncher->Launch({ref});
	} else if (S_ISDIR(st.st_mode)) {
		printf("You have now doubleclicked an DIRECTORY \n");
		// Asked before the move: moving empties the list and deletes the row.
		bool link = row->EntryRef() != row->ref;
		shown->GetDirectory(ref);
		// The field shows the directory's path even when it did not open (the
		// pane then stays); for a link, where the pane went: its target.
		BEntry now;
		if (!link)
			_ShowPath(pane, own);
		else if (shown->directory->GetEntry(&now) == B_OK)
			_ShowPath(pane, now);
	} else if (S_ISLNK(st.st_mode)) {
		printf("You have now doubleclicked an SYMLINK \n");
	}
}

// #pragma mark - typed paths

void VantoWindow::_PathTyped(int32 pane)
{
	if (CurrentMessage() != nullptr)
		CurrentMessage()->PrintToStream();
	BTextControl* field = Side(pane).pathField;
	Rorivav* shown = _Pane(pane);

	const char* text = field->Text();
	size_t length = text != nullptr ? strlen(text) : 0;
	if (length >= (size_t)B_PATH_NAME_LENGTH) {
		printf("NYA NAMNET: %zu bytes do not fit a path, ignored\n", length);
		return;
	}
	char* buffer = new char[B_PATH_NAME_LENGTH];
	memcpy(buffer, text != nullptr ? text : "", length + 1);
	printf("NYA NAMNET %s\n", TraceName(buffer).c_str());

	// "~" and "~/..." start at the home directory; a relative path starts
	// at the directory the pane shows, through its descriptor.
	std::string typed = buffer;
	const char* home = getenv("HOME");
	if (home != nullptr && home[0] == '/' && (typed == "~" || typed.rfind("~/", 0) == 0))
		typed = std::string(home) + typed.substr(1);
	if (typed.size() >= (size_t)B_PATH_NAME_LENGTH) {
		printf("NYA NAMNET: %zu bytes do not fit a path, ignored\n", typed.size());
		delete[] buffer;
		return;
	}
	BEntry entry;
	if (typed[0] == '/')
		entry.SetTo(typed.c_str(), true);
	else if (!typed.empty())
		entry.SetTo(Side(pane).dir, typed.c_str(), true);
	entry_ref ref;
	entry.GetRef(&ref);
	int32 generation = shown->Generation();
	status_t opened = shown->GetDirectory(ref);
	// A directory that opens is listed anew at once; else the pane stays and
	// the notice gives the reason that one attempt met.
	if (shown->Generation() == generation) {
		status_t status = entry.InitCheck();
		if (status == B_OK)
			status = opened;
		ShowFailure("Path", 1, 1, status != B_OK ? errno_from_status(status) : 0, buffer);
	}

	delete[] buffer;
}

// #pragma mark - pane commands

void VantoWindow::Parent()
{
	BEntry parent = _Pane(activePane)->GetParent();
	_ShowPath(activePane, parent);
}

void VantoWindow::Root()
{
	Lock();
	_Pane(activePane)->GetRoot();
	Unlock();
}

void VantoWindow::Device1(BMessage* message)
{
	Lock();
	int32 number = -1;
	int32 known = 0;
	while (volumes != nullptr && volumes[known].IsPersistent())
		known++;
	if (message->FindInt32("Device_Number", &number) != B_OK || number < 0 || number >= known) {
		printf("Vanto: no volume %d\n", (int)number);
		Unlock();
		return;
	}
	_Pane(activePane)->GetDir(&volumes[number]);
	BDirectory* dir = Side(activePane).dir;
	BEntry entry;
	if (dir->GetEntry(&entry) == B_OK)
		_ShowPath(activePane, entry);
	Unlock();
}

void VantoWindow::SelectAll()
{
	_Pane(activePane)->SelectAll();
}

void VantoWindow::DeSelectAll()
{
	_Pane(activePane)->DeSelectAll();
}

void VantoWindow::LaunchApplication()
{
	int32& count = Side(activePane).count;
	int32 size = Side(activePane).size;
	std::vector<entry_ref> entries;
	for (int32 i = 0; count != 0; i++) {
		if (i >= size) {
			count = 0;
			break;
		}
		entry_ref ref;
		if (RememberedEntry(activePane, i, &ref))
			entries.push_back(ref);
		else
			printf("Vanto: remembered row %d is not there any more\n", (int)i);
		count--;
	}
	_ClearHighlight(activePane);
	if ((int32)entries.size() <= kLaunchWithoutAsking) {
		fLauncher->Launch(entries);
		return;
	}

	// Starting that many programs at once is rarely meant: ask, with
	// "Cancel" as the default. The entries wait in the answer.
	char text[64];
	snprintf(text, sizeof(text), "Launch %d entries?", (int)entries.size());
	BAlert* alert = new BAlert("Launch", text, "Launch", "Cancel", nullptr, B_WIDTH_AS_USUAL,
		B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	BMessage* answer = new BMessage(kLaunchAnswered);
	for (const entry_ref& ref : entries)
		answer->AddRef("refs", &ref);
	alert->Go(new BInvoker(answer, this));
}

void VantoWindow::_LaunchAnswered(BMessage* message)
{
	int32 which = -1;
	// A missing answer is treated like "Cancel"; just button 0 goes on.
	if (message->FindInt32("which", &which) != B_OK || which != 0) {
		printf("Vanto: launch cancelled\n");
		return;
	}
	std::vector<entry_ref> entries;
	entry_ref ref;
	// Reads the entries back in the order they were added, until an index finds none. They are not
	// checked against the pane again, so one deleted meanwhile is left for the roster to refuse.
	for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
		entries.push_back(ref);
	fLauncher->Launch(entries);
}

// #pragma mark - failures

std::string VantoWindow::FailureText(const char* command, int32 failed, int32 total, int error,
	const char* name)
{
	struct Verb {
		const char* command;
		const char* done;
	};
	static const Verb kVerbs[] = {{"Copy", "copied"}, {"Move", "moved"}, {"DELETE", "deleted"},
		{"Rename", "renamed"}, {"MakeDir", "made"}, {"Launch", "started"}, {"Path", "opened"}};
	const char* done = "done";
	for (const Verb& verb : kVerbs) {
		if (command != nullptr && strcmp(command, verb.command) == 0)
			done = verb.done;
	}
	std::string text;
	if (total > 1 || failed > 1) {
		text = std::to_string(failed) + " of " + std::to_string(total) + " ";
	}
	text += std::string("not ") + done;
	// The copy engine tells a source that changed under it by ESTALE, whose
	// system text ("Stale file handle") says nothing to a user.
	if (error == ESTALE && done == std::string("copied"))
		text += ": it changed while it was copied";
	else if (error != 0)
		text += std::string(": ") + strerror(error);
	if (name != nullptr && name[0] != '\0')
		text += std::string(" (") + name + ")";
	return text;
}

void VantoWindow::ShowFailure(const char* command, int32 failed, int32 total, int error,
	const char* name)
{
	std::string line = std::string(command != nullptr ? command : "Vanto") + ": "
		+ FailureText(command, failed, total, error, name);
	printf("Vanto: %s\n", TraceName(line.c_str()).c_str());
	background->ShowNotice(line.c_str());
}

void VantoWindow::_CommandFailed(BMessage* message)
{
	const char* command = message->GetString("command", "Vanto");
	int32 failed = message->GetInt32("failed", 1);
	int32 total = message->GetInt32("total", 1);
	const char* name = message->GetString("name", "");
	int32 error = 0;
	const char* reason = nullptr;
	if (message->FindInt32("error", &error) != B_OK) {
		error = 0;
		reason = message->GetString("error", nullptr);
	}
	if (reason == nullptr) {
		ShowFailure(command, failed, total, error, name);
		return;
	}
	// A reason in words, in the place of the system's.
	std::string text = FailureText(command, failed, total, 0, nullptr);
	text += std::string(": ") + reason;
	if (name[0] != '\0')
		text += std::string(" (") + name + ")";
	std::string line = std::string(command) + ": " + text;
	printf("Vanto: %s\n", TraceName(line.c_str()).c_str());
	background->ShowNotice(line.c_str());
}
