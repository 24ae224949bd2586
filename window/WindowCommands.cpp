// The commands that open the about and preferences windows, the version
// alert and the open-file panel, and the panel's answer. The windows opened
// here quit by themselves; the main window keeps no pointer it uses again.
#include "VantoWindow.h"

#include <stdio.h>

#include <Alert.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <StorageDefs.h>
#include <TraceName.h>
#include <View.h>

#include "MessageCodes.h"
#include "VantoAboutView.h"
#include "VantoAboutWindow.h"
#include "VantoPreferencesView.h"
#include "VantoPreferencesWindow.h"

namespace {

// Half the main screen's right and bottom, truncated toward zero: the point
// the small windows are centred on.
BPoint screen_centre()
{
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	return BPoint((float)(int32)(screen.right * 0.5f), (float)(int32)(screen.bottom * 0.5f));
}

struct PreferencesButton {
	const char* label;
	BRect frame;
};

const PreferencesButton kPreferencesButtons[] = {
	{"VOLUME 1", BRect(0, 10, 70, 30)},
	{"VOLUME 2", BRect(0, 35, 70, 55)},
	{"VOLUME 3", BRect(0, 60, 70, 80)},
	{"VOLUME 4", BRect(0, 85, 70, 105)},
	{"VOLUME 5", BRect(0, 110, 70, 130)},
};

} // namespace

void VantoWindow::ZipFile()
{
}

void VantoWindow::About()
{
	BPoint centre = screen_centre();
	aboutFrame.Set(10, 10, 400, 200);
	aboutFrame.OffsetTo(centre.x - 200, centre.y - 100);
	VantoAboutWindow* window = new VantoAboutWindow(aboutFrame);

	aboutFrame.Set(10, 10, 400, 200);
	aboutFrame.OffsetTo(0, 0);
	window->AddChild(new VantoAboutView(aboutFrame, "About View"));
	window->Show();
	printf("About Window Started\n");
}

void VantoWindow::Preferences()
{
	BPoint centre = screen_centre();
	BRect frame(10, 10, 600, 400);
	frame.OffsetTo(centre.x - 300, centre.y - 200);
	VantoPreferencesWindow* window = new VantoPreferencesWindow(frame);
	prefsWindow = window;

	VantoPreferencesView* view = new VantoPreferencesView(BRect(0, 0, 590, 390), "About View");

	BView* box = new BView(BRect(0, 0, 100, 200), "dsds", B_FOLLOW_ALL_SIDES,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	box->SetHighColor(12, 22, 12, 3);
	box->SetViewColor(112, 222, 12, 3);
	box->SetLowColor(132, 242, 12, 3);

	BScrollBar* scrollBar = new BScrollBar(BRect(110, 0, 130, 200), "Name", box, 0, 200,
		B_VERTICAL);

	window->AddChild(scrollBar);
	window->AddChild(box);
	// The view fills the window: it goes under the box and the scroll bar,
	// so that they show and get their clicks.
	window->AddChild(view, scrollBar);

	// No target: their B_QUIT_REQUESTED goes to the preferences window.
	for (const PreferencesButton& button : kPreferencesButtons) {
		box->AddChild(new BButton(button.frame, "Button 2a", button.label,
			new BMessage(B_QUIT_REQUESTED), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
	}
	window->Show();
}

void VantoWindow::VantoVersion()
{
	BAlert* alert = new BAlert("",
		"Vanto - Version 1.0Beta\n"
		"\n"
		"Beta Release\n"
		"\n"
		"The latest version is at http://example.com/vanto",
		"Quit", nullptr, nullptr, B_WIDTH_FROM_WIDEST, B_INFO_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	alert->Go();
}

void VantoWindow::panel()
{
	printf("loader panel.\n");
	_DeleteFilePanel();
	BMessenger target(this);
	BMessage message(refs);
	filePanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, 0, true, &message, nullptr, false, true);
	filePanel->Show();
}

void VantoWindow::TaREF(BMessage* message)
{
	printf("Ta REF \n");
	entry_ref ref;
	if (message != nullptr && message->FindRef("refs", &ref) == B_OK) {
		BEntry entry(&ref);
		char name[B_FILE_NAME_LENGTH];
		if (entry.GetName(name) != B_OK)
			snprintf(name, sizeof(name), "%s", ref.name != nullptr ? ref.name : "");
		printf("Source %s\n", TraceName(name).c_str());
		BPath path;
		if (entry.GetPath(&path) == B_OK)
			printf(">Entry pathname:  %s \n", TraceName(path.Path()).c_str());
	}
	_DeleteFilePanel();
}

void VantoWindow::_DeleteFilePanel()
{
	delete filePanel;
	filePanel = nullptr;
}
