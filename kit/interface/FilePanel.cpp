/*
 * Builds a panel window that lists one directory and sends the chosen entries as a message.
 * BFilePanel is the outside face; it locks FilePanelWindow around changes to it. Inside, the
 * buttons and the list send kOpen, kCancel and kInvoked to MessageReceived, which leads to _Open,
 * _Invoked or _Cancel. The first two enter a directory through SetDirectory or pass the chosen
 * refs to _Send. SetDirectory ends in Reload, which rebuilds all rows. The rows belong to the
 * window, not to the list view, and _ClearList deletes them.
 */
#include "FilePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "Application.h"
#include "Button.h"
#include "ControlLook.h"
#include "Directory.h"
#include "List.h"
#include "ListView.h"
#include "Message.h"
#include "Node.h"
#include "NodeInfo.h"
#include "Path.h"
#include "Screen.h"
#include "ScrollBar.h"
#include "ScrollView.h"
#include "StorageDefs.h"
#include "StringView.h"
#include "Window.h"

using namespace kit_private;

namespace {

enum : uint32 {
	kOpen = '_FPO',
	kCancel = '_FPC',
	kInvoked = '_FPI',
};

const float kWidth = 480;
const float kHeight = 340;

// Tries HOME, unless it is empty, then the user database, then the root directory.
std::string HomeDirectory()
{
	const char* home = getenv("HOME");
	if (home != nullptr && *home != '\0')
		return home;
	if (struct passwd* pw = getpwuid(getuid()))
		return pw->pw_dir;
	return "/";
}

// One row: a directory, a file or the way up.
class PanelItem : public BListItem {
public:
	PanelItem(const std::string& name, const entry_ref& ref, bool directory, bool parent,
		bool link)
		: fName(name), fRef(ref), fDirectory(directory), fParent(parent), fLink(link),
		  fBaseline(0)
	{
	}

	const std::string& Name() const { return fName; }
	const entry_ref& Ref() const { return fRef; }
	bool IsDirectory() const { return fDirectory; }
	bool IsParent() const { return fParent; }
	bool IsLink() const { return fLink; }

	void Update(BView* owner, const BFont* font) override
	{
		BListItem::Update(owner, font);
		// A row is at least 20 high, which leaves room for the icon even with a small font.
		SetHeight(std::max(Height(), 20.0f));
		font_height fh;
		font->GetHeight(&fh);
		float ascent = std::ceil(fh.ascent), descent = std::ceil(fh.descent);
		// Centres the line of text in the row. With a height of 20, ascent 11 and descent 3 this
		// is 11 - 1 + floor(6 / 2) = 13.
		fBaseline = ascent - 1 + std::floor((Height() - (ascent + descent)) / 2);
	}

	void DrawItem(BView* owner, BRect frame, bool) override
	{
		bool selected = IsSelected();
		owner->SetHighColor(selected ? look::kSelection : look::kWhite);
		owner->FillRect(frame);
		// A small folder or page.
		float x = frame.left + 6, y = std::floor(frame.top + (frame.Height() - 13) / 2);
		if (fDirectory || fParent) {
			owner->SetHighColor(150, 112, 20);
			owner->FillRect(BRect(x, y + 1, x + 6, y + 3));
			owner->FillRect(BRect(x, y + 3, x + 15, y + 13));
			owner->SetHighColor(246, 200, 72);
			owner->FillRect(BRect(x + 1, y + 4, x + 14, y + 12));
			owner->SetHighColor(255, 226, 130);
			owner->StrokeLine(BPoint(x + 1, y + 4), BPoint(x + 14, y + 4));
		} else {
			owner->SetHighColor(120, 120, 120);
			BPoint page[5] = {BPoint(x + 2, y), BPoint(x + 10, y), BPoint(x + 14, y + 4),
				BPoint(x + 14, y + 14), BPoint(x + 2, y + 14)};
			owner->FillPolygon(page, 5);
			owner->SetHighColor(252, 252, 252);
			BPoint inner[5] = {BPoint(x + 3, y + 1), BPoint(x + 9.5f, y + 1),
				BPoint(x + 13, y + 4.5f), BPoint(x + 13, y + 13), BPoint(x + 3, y + 13)};
			owner->FillPolygon(inner, 5);
			owner->SetHighColor(200, 200, 200);
			owner->FillTriangle(BPoint(x + 9.5f, y + 1), BPoint(x + 13, y + 4.5f),
				BPoint(x + 9.5f, y + 4.5f));
		}
		owner->SetHighColor(selected ? look::kSelectedText : look::kText);
		owner->SetDrawingMode(B_OP_OVER);
		std::string label = fParent ? ".. (parent directory)" : fName;
		owner->DrawString(label.c_str(), BPoint(frame.left + 28, frame.top + fBaseline));
		owner->SetDrawingMode(B_OP_COPY);
	}

private:
	std::string fName;
	entry_ref fRef;
	bool fDirectory;
	bool fParent;
	bool fLink;
	float fBaseline;
};

} // namespace

namespace kit_private {

// The state fields are public because BFilePanel sets them directly, with the window locked. The
// window is hidden, not destroyed, between uses, and ~BFilePanel quits it.
class FilePanelWindow : public BWindow {
public:
	FilePanelWindow(BRect frame, bool modal, bool multiple)
		: BWindow(frame, "Open", modal ? B_MODAL_WINDOW : B_TITLED_WINDOW, B_NOT_ZOOMABLE),
		  fFlavors(0), fHideWhenDone(true), fFilter(nullptr), fQuitting(false)
	{
		BRect bounds = Bounds();
		BView* background = new BView(bounds, "_panel_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		background->SetViewColor(look::kPanel);
		AddChild(background);

		fPath = new BStringView(BRect(10, 6, bounds.right - 10, 24), "_path_", "",
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		fPath->SetFont(be_bold_font);
		fPath->SetViewColor(look::kPanel);
		fPath->SetLowColor(look::kPanel);
		background->AddChild(fPath);

		BRect listFrame(12, 30, bounds.right - 12 - B_V_SCROLL_BAR_WIDTH, bounds.bottom - 50);
		fList = new BListView(listFrame, "_entries_",
			multiple ? B_MULTIPLE_SELECTION_LIST : B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
		fList->SetInvocationMessage(new BMessage(kInvoked));
		background->AddChild(new BScrollView("_scroll_", fList, B_FOLLOW_ALL_SIDES, 0, false,
			true, B_FANCY_BORDER));

		fOpen = new BButton(BRect(bounds.right - 90, bounds.bottom - 36, bounds.right - 12,
								bounds.bottom - 12),
			"_open_", "Open", new BMessage(kOpen), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fCancel = new BButton(BRect(bounds.right - 176, bounds.bottom - 36, bounds.right - 98,
								  bounds.bottom - 12),
			"_cancel_", "Cancel", new BMessage(kCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		background->AddChild(fCancel);
		background->AddChild(fOpen);
		fOpen->MakeDefault(true);
		fList->MakeFocus(true);
		SetSizeLimits(300, 10000, 200, 10000);
	}

	~FilePanelWindow() override
	{
		// Done here while fList still exists: the child views go later, in BWindow's destructor,
		// and a BListView does not delete its items.
		_ClearList();
	}

	bool QuitRequested() override
	{
		if (fQuitting)
			return true;
		// The close box only hides: the panel object owns the window.
		if (!IsHidden())
			Hide();
		return false;
	}

	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		// Escape is caught only when the key goes to the window itself and is the sole byte;
		// longer sequences that start with the escape byte pass on.
		if (message != nullptr && message->what == B_KEY_DOWN && handler == this) {
			const char* bytes = message->GetString("bytes", "");
			if (bytes[0] == B_ESCAPE && bytes[1] == '\0') {
				_Cancel();
				return;
			}
		}
		BWindow::DispatchMessage(message, handler);
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kOpen:
				_Open();
				break;
			case kCancel:
				_Cancel();
				break;
			case kInvoked:
				_Invoked();
				break;
			default:
				BWindow::MessageReceived(message);
				break;
		}
	}

	// With the window locked.
	void SetDirectory(const std::string& path)
	{
		// true follows a symbolic link, so fDirectory holds the target's path. The parent row then
		// leads to the target's parent, not to the directory that holds the link.
		BEntry entry(path.c_str(), true);
		BPath resolved;
		if (entry.InitCheck() != B_OK || !entry.IsDirectory() || entry.GetPath(&resolved) != B_OK
			|| resolved.Path() == nullptr) {
			// The old directory and rows stay as they are. The BFilePanel constructor relies on
			// this: fDirectory still empty tells it that the start directory failed.
			return;
		}
		fDirectory = resolved.Path();
		Reload();
	}

	void Reload()
	{
		// Every row is deleted here, so PanelItem pointers taken before a Reload are invalid after
		// it, and the selection is lost.
		_ClearList();
		fPath->SetText(fDirectory.c_str());
		std::vector<PanelItem*> directories, files;
		BDirectory dir(fDirectory.c_str());
		BEntry entry;
		if (dir.InitCheck() == B_OK) {
			dir.Rewind();
			// false keeps links unresolved, so that GetStat describes the link itself and S_ISLNK
			// can be true.
			while (dir.GetNextEntry(&entry, false) == B_OK) {
				char name[B_FILE_NAME_LENGTH];
				entry_ref ref;
				struct stat st;
				if (entry.GetName(name) != B_OK || entry.GetRef(&ref) != B_OK
					|| entry.GetStat(&st) != B_OK) {
					continue;
				}
				bool link = S_ISLNK(st.st_mode);
				bool isDir = S_ISDIR(st.st_mode);
				if (link) {
					// A link to a directory is listed among the directories. One whose target is
					// missing counts as a file.
					BEntry target(&ref, true);
					isDir = target.InitCheck() == B_OK && target.IsDirectory();
				}
				// The filter is asked about directories too, so one that it refuses cannot be
				// entered from the list. The parent row is added later and is not filtered.
				if (fFilter != nullptr) {
					BNode node(&ref);
					BNodeInfo info(&node);
					char type[B_MIME_TYPE_LENGTH] = "";
					if (info.InitCheck() != B_OK || info.GetType(type) != B_OK)
						type[0] = '\0';
					if (!fFilter->Filter(&ref, &node, &st, type))
						continue;
				}
				PanelItem* item = new PanelItem(name, ref, isDir, false, link);
				(isDir ? directories : files).push_back(item);
			}
		}
		auto byName = [](PanelItem* a, PanelItem* b) {
			int c = strcasecmp(a->Name().c_str(), b->Name().c_str());
			// Names that differ only in case are ordered by their bytes, README before readme, so
			// the order does not depend on how the directory was read.
			return c != 0 ? c < 0 : a->Name() < b->Name();
		};
		std::sort(directories.begin(), directories.end(), byName);
		std::sort(files.begin(), files.end(), byName);
		BList rows;
		if (fDirectory != "/") {
			entry_ref none;
			rows.AddItem(new PanelItem("..", none, true, true, false));
		}
		for (PanelItem* item : directories)
			rows.AddItem(item);
		for (PanelItem* item : files)
			rows.AddItem(item);
		// The list view takes over the pointers; rows is a BList, which does not delete its items
		// when it goes.
		fList->AddList(&rows);
		fList->ScrollTo(BPoint(0, 0));
	}

	std::vector<entry_ref> SelectedRefs() const
	{
		std::vector<entry_ref> refs;
		for (int32 i = 0;; i++) {
			int32 index = fList->CurrentSelection(i);
			if (index < 0)
				break;
			PanelItem* item = static_cast<PanelItem*>(fList->ItemAt(index));
			if (item != nullptr && !item->IsParent())
				refs.push_back(item->Ref());
		}
		return refs;
	}

	std::string fDirectory;
	BMessenger fTarget;
	std::unique_ptr<BMessage> fMessage;
	uint32 fFlavors;
	bool fHideWhenDone;
	BRefFilter* fFilter;
	bool fQuitting;
	BButton* fOpen;
	BButton* fCancel;

private:
	void _ClearList()
	{
		// The pointers are collected first and the list emptied before the deletes, so the list
		// view never holds a deleted row.
		std::vector<BListItem*> rows;
		for (int32 i = 0; i < fList->CountItems(); i++)
			rows.push_back(fList->ItemAt(i));
		fList->MakeEmpty();
		for (BListItem* row : rows)
			delete row;
	}

	// IsDirectory is also true for a link to a directory, which passes with either
	// B_DIRECTORY_NODE or B_SYMLINK_NODE; a plain directory needs the first. A link to a file, or
	// to nothing, passes as a file or as a link. The parent row never passes.
	bool _Accepts(const PanelItem* item) const
	{
		uint32 flavors = fFlavors != 0 ? fFlavors : (uint32)B_FILE_NODE;
		if (item->IsParent())
			return false;
		if (item->IsDirectory())
			return (flavors & B_DIRECTORY_NODE) != 0
				|| (item->IsLink() && (flavors & B_SYMLINK_NODE) != 0);
		if (item->IsLink())
			return (flavors & (B_FILE_NODE | B_SYMLINK_NODE)) != 0;
		return (flavors & B_FILE_NODE) != 0;
	}

	// A successful SetDirectory reloads the list and deletes item, so item must not be used after
	// the call. The new path is a string of its own, built beforehand.
	void _Enter(const PanelItem* item)
	{
		if (item->IsParent()) {
			// /home/user has its last slash at 5 and gives /home. /home has it at 0, where the cut
			// would leave an empty path, so / is used.
			size_t slash = fDirectory.find_last_of('/');
			SetDirectory(slash == 0 || slash == std::string::npos ? "/"
																 : fDirectory.substr(0, slash));
		} else {
			SetDirectory(fDirectory == "/" ? "/" + item->Name() : fDirectory + "/" + item->Name());
		}
	}

	void _Send(const std::vector<entry_ref>& refs)
	{
		// A copy, so that the refs of one send are not still there at the next.
		BMessage message(fMessage ? *fMessage : BMessage(B_REFS_RECEIVED));
		for (const entry_ref& ref : refs)
			message.AddRef("refs", &ref);
		BMessenger target = fTarget.IsValid() ? fTarget : BMessenger(be_app);
		// Waits at most one second for the target to take the message.
		target.SendMessage(&message, (BHandler*)nullptr, 1000000);
		if (fHideWhenDone && !IsHidden())
			Hide();
	}

	void _Open()
	{
		std::vector<PanelItem*> selected;
		for (int32 i = 0;; i++) {
			int32 index = fList->CurrentSelection(i);
			if (index < 0)
				break;
			selected.push_back(static_cast<PanelItem*>(fList->ItemAt(index)));
		}
		// A directory that may not be chosen is entered if it is selected alone. In a larger
		// selection it is just left out.
		if (selected.size() == 1 && (selected[0]->IsParent()
				|| (selected[0]->IsDirectory() && !_Accepts(selected[0])))) {
			_Enter(selected[0]);
			return;
		}
		std::vector<entry_ref> refs;
		for (PanelItem* item : selected) {
			if (_Accepts(item))
				refs.push_back(item->Ref());
		}
		// With nothing selected, Open can still choose the directory shown, if directories may be
		// chosen.
		if (refs.empty() && selected.empty() && (fFlavors & B_DIRECTORY_NODE) != 0) {
			entry_ref here;
			if (get_ref_for_path(fDirectory.c_str(), &here) == B_OK)
				refs.push_back(here);
		}
		if (!refs.empty())
			_Send(refs);
	}

	void _Invoked()
	{
		// With nothing selected CurrentSelection is negative and ItemAt gives null.
		PanelItem* item = static_cast<PanelItem*>(fList->ItemAt(fList->CurrentSelection(0)));
		if (item == nullptr)
			return;
		if (item->IsParent() || (item->IsDirectory() && !_Accepts(item))) {
			_Enter(item);
			return;
		}
		// _Open works on the whole selection, not only on the row looked at here.
		_Open();
	}

	void _Cancel()
	{
		if (!IsHidden())
			Hide();
	}

	BStringView* fPath;
	BListView* fList;
};

} // namespace kit_private

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
	uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
	bool modal, bool hideWhenDone)
	: fWindow(nullptr), fMode(mode), fSelectedIndex(0)
{
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	BRect frame(0, 0, kWidth - 1, kHeight - 1);
	// Centres the panel: on a screen 1024 wide, Width() is 1023, so left is (1023 + 1 - 480) / 2 =
	// 272.
	frame.OffsetTo(std::floor(screen.left + (screen.Width() + 1 - kWidth) / 2),
		std::floor(screen.top + (screen.Height() + 1 - kHeight) / 2));
	fWindow = new FilePanelWindow(frame, modal, allowMultipleSelection);
	fWindow->Lock();
	if (target != nullptr)
		fWindow->fTarget = *target;
	if (message != nullptr)
		fWindow->fMessage.reset(new BMessage(*message));
	fWindow->fFlavors = nodeFlavors;
	fWindow->fHideWhenDone = hideWhenDone;
	// The filter is set before SetDirectory, so that the first listing already uses it.
	fWindow->fFilter = filter;
	std::string start;
	if (directory != nullptr) {
		BPath path(directory);
		if (path.InitCheck() == B_OK && path.Path() != nullptr)
			start = path.Path();
	}
	if (start.empty())
		start = HomeDirectory();
	fWindow->SetDirectory(start);
	if (fWindow->fDirectory.empty())
		fWindow->SetDirectory("/");
	fWindow->Unlock();
}

BFilePanel::~BFilePanel()
{
	if (fWindow->Lock()) {
		fWindow->fQuitting = true;
		// Quit needs the lock and deletes the window, so no Unlock follows.
		fWindow->Quit();
	}
}

void BFilePanel::Show()
{
	if (fWindow->Lock()) {
		if (fWindow->IsHidden())
			fWindow->Show();
		// Done in either case, so that a panel already showing is activated too.
		fWindow->Activate();
		fWindow->Unlock();
	}
}

void BFilePanel::Hide()
{
	if (fWindow->Lock()) {
		if (!fWindow->IsHidden())
			fWindow->Hide();
		fWindow->Unlock();
	}
}

bool BFilePanel::IsShowing() const
{
	bool showing = false;
	if (fWindow->Lock()) {
		showing = !fWindow->IsHidden();
		fWindow->Unlock();
	}
	return showing;
}

BWindow* BFilePanel::Window() const
{
	return fWindow;
}

void BFilePanel::SetTarget(BMessenger target)
{
	if (fWindow->Lock()) {
		fWindow->fTarget = target;
		fWindow->Unlock();
	}
}

BMessenger BFilePanel::Messenger() const
{
	BMessenger target;
	if (fWindow->Lock()) {
		// Gives the target that _Send would use now, so be_app rather than an invalid messenger.
		target = fWindow->fTarget.IsValid() ? fWindow->fTarget : BMessenger(be_app);
		fWindow->Unlock();
	}
	return target;
}

void BFilePanel::SetMessage(BMessage* message)
{
	if (fWindow->Lock()) {
		fWindow->fMessage.reset(message ? new BMessage(*message) : nullptr);
		fWindow->Unlock();
	}
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
	if (fWindow->Lock()) {
		fWindow->fFilter = filter;
		fWindow->Reload();
		fWindow->Unlock();
	}
}

BRefFilter* BFilePanel::RefFilter() const
{
	return fWindow->fFilter;
}

void BFilePanel::SetHideWhenDone(bool hide)
{
	if (fWindow->Lock()) {
		fWindow->fHideWhenDone = hide;
		fWindow->Unlock();
	}
}

bool BFilePanel::HidesWhenDone() const
{
	return fWindow->fHideWhenDone;
}

file_panel_mode BFilePanel::PanelMode() const
{
	return fMode;
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
	if (fWindow->Lock()) {
		(button == B_CANCEL_BUTTON ? fWindow->fCancel : fWindow->fOpen)->SetLabel(label);
		fWindow->Unlock();
	}
}

void BFilePanel::SetPanelDirectory(const entry_ref* ref)
{
	if (ref == nullptr)
		return;
	BPath path(ref);
	if (path.InitCheck() == B_OK && path.Path() != nullptr)
		SetPanelDirectory(path.Path());
}

void BFilePanel::SetPanelDirectory(const char* path)
{
	if (path == nullptr)
		return;
	if (fWindow->Lock()) {
		fWindow->SetDirectory(path);
		fWindow->Unlock();
	}
}

void BFilePanel::GetPanelDirectory(entry_ref* ref) const
{
	if (ref == nullptr)
		return;
	if (fWindow->Lock()) {
		// A directory gone since it was listed gives an empty ref.
		if (get_ref_for_path(fWindow->fDirectory.c_str(), ref) != B_OK)
			*ref = entry_ref();
		fWindow->Unlock();
	}
}

void BFilePanel::Refresh()
{
	if (fWindow->Lock()) {
		fWindow->Reload();
		fWindow->Unlock();
	}
}

void BFilePanel::Rewind()
{
	fSelectedIndex = 0;
}

// Reads the selection afresh at each call and keeps only the position. With two entries selected,
// two calls return B_OK and later ones B_ENTRY_NOT_FOUND until Rewind. Call Rewind too when the
// selection has changed.
status_t BFilePanel::GetNextSelectedRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	status_t result = B_ENTRY_NOT_FOUND;
	if (fWindow->Lock()) {
		std::vector<entry_ref> refs = fWindow->SelectedRefs();
		if (fSelectedIndex < (int32)refs.size()) {
			*ref = refs[fSelectedIndex++];
			result = B_OK;
		}
		fWindow->Unlock();
	}
	return result;
}
