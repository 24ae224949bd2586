// BAlert: Go() blocks until a button is chosen by Enter, a click or a
// shortcut, returns its index and the alert goes away; from a window's
// thread the caller's window keeps being painted meanwhile.
#include "ControlsTestSupport.h"

#include <atomic>
#include <thread>

#include "Alert.h"
#include "Button.h"
#include "Screen.h"
#include "WaitUntil.h"

namespace {

const char* kTitle = "Question";

// Runs Go() on a thread of its own and keeps the answer. An alert that is
// never answered is closed after a while, so that the test fails instead of
// hanging.
class AlertRun {
public:
	explicit AlertRun(BAlert* alert)
		: fAlert(alert),
		  fThread([this, alert] { fAnswer = alert->Go(); fDone = true; })
	{
	}
	~AlertRun()
	{
		if (fThread.joinable())
			Answer();
	}
	int32 Answer()
	{
		if (!WaitUntil([this] { return fDone.load(); })) {
			ADD_FAILURE() << "the alert was not answered";
			fAlert.SendMessage(B_QUIT_REQUESTED);
		}
		fThread.join();
		return fAnswer;
	}
	bool Done() const { return fDone; }

private:
	BMessenger fAlert;
	std::atomic<int32> fAnswer{-2};
	std::atomic<bool> fDone{false};
	std::thread fThread;
};

BAlert* ThreeButtons(button_width width = B_WIDTH_AS_USUAL)
{
	return new BAlert(kTitle, "Delete the directory and everything in it?", "Okay", "Later",
		"Cancel", width, B_WARNING_ALERT);
}

// The centre of button index of the alert on screen.
BPoint ButtonCentre(int32 index)
{
	kit_test::WindowInfo info;
	EXPECT_TRUE(kit_test::WaitForWindow(kTitle, 10000000, &info));
	BAlert* alert = static_cast<BAlert*>(info.window);
	BPoint centre;
	if (alert->Lock()) {
		BButton* button = alert->ButtonAt(index);
		BRect frame = button->Bounds();
		centre = button->ConvertToScreen(BPoint(frame.Width() / 2, frame.Height() / 2));
		alert->Unlock();
	}
	return centre;
}

TEST(AlertTest, EnterChoosesTheRightmostButton)
{
	AlertRun run(ThreeButtons());
	ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(run.Done());
	kit_test::Key(B_ENTER);
	EXPECT_EQ(run.Answer(), 2);
	EXPECT_TRUE(kit_test::WaitForWindowGone(kTitle));
}

TEST(AlertTest, AClickChoosesThatButton)
{
	for (int32 index : {0, 1}) {
		SCOPED_TRACE(index);
		AlertRun run(ThreeButtons());
		BPoint centre = ButtonCentre(index);
		kit_test::Click(centre.x, centre.y);
		EXPECT_EQ(run.Answer(), index);
		EXPECT_TRUE(kit_test::WaitForWindowGone(kTitle));
	}
}

TEST(AlertTest, ShortcutsChooseTheirButtons)
{
	BAlert* alert = ThreeButtons();
	alert->SetShortcut(0, B_ESCAPE);
	alert->SetShortcut(1, 'l');
	EXPECT_EQ(alert->Shortcut(0), B_ESCAPE);
	EXPECT_EQ(alert->Shortcut(7), 0);
	{
		AlertRun run(alert);
		ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
		kit_test::Key(B_ESCAPE);
		EXPECT_EQ(run.Answer(), 0);
	}
	// Keys go to the active window: the next alert must not meet this one.
	ASSERT_TRUE(kit_test::WaitForWindowGone(kTitle));
	alert = ThreeButtons();
	alert->SetShortcut(1, 'l');
	AlertRun run(alert);
	ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
	kit_test::TypeText("L");
	EXPECT_EQ(run.Answer(), 1);
}

TEST(AlertTest, LayoutIsCentredWithButtonsRightAligned)
{
	BAlert* alert = ThreeButtons(B_WIDTH_FROM_WIDEST);
	ASSERT_TRUE(alert->Lock());
	BRect frame = alert->Frame();
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	EXPECT_NEAR(frame.left + frame.Width() / 2, screen.Width() / 2, 1.5);
	EXPECT_NEAR(frame.top + frame.Height() / 2, screen.Height() / 2, 1.5);
	EXPECT_EQ(alert->CountButtons(), 3);
	EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(2));
	float width = alert->ButtonAt(0)->Frame().Width();
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(alert->ButtonAt(i)->Frame().Width(), width) << "as wide as the widest";
	EXPECT_LT(alert->ButtonAt(0)->Frame().right, alert->ButtonAt(1)->Frame().left);
	EXPECT_NEAR(alert->ButtonAt(2)->Frame().right, alert->Bounds().right - 10, 1.5);
	alert->Quit();

	// Long text wraps: more lines make a taller alert of the same width.
	BAlert* shortOne = new BAlert(kTitle, "Short.", "OK");
	std::string text;
	for (int i = 0; i < 40; i++)
		text += "word ";
	BAlert* longOne = new BAlert(kTitle, text.c_str(), "OK");
	EXPECT_EQ(shortOne->Frame().Width(), longOne->Frame().Width());
	EXPECT_GT(longOne->Frame().Height(), shortOne->Frame().Height() + 30);
	for (BAlert* a : {shortOne, longOne}) {
		a->Lock();
		a->Quit();
	}
}

// A window whose handler paints its view red and asks an alert.
class AskingWindow : public BWindow {
public:
	AskingWindow()
		: BWindow(BRect(40, 40, 239, 139), "Asker", B_TITLED_WINDOW, 0)
	{
		fView = new BView(Bounds(), "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		fView->SetViewColor(255, 255, 255);
		AddChild(fView);
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'ASK ') {
			fView->SetViewColor(200, 0, 0);
			answer = (new BAlert(kTitle, "Red?", "No", "Yes"))->Go();
			return;
		}
		BWindow::MessageReceived(message);
	}
	std::atomic<int32> answer{-2};

private:
	BView* fView;
};

TEST(AlertTest, GoFromAWindowKeepsThatWindowPainted)
{
	AskingWindow* window = new AskingWindow();
	window->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Asker"));
	ASSERT_TRUE(kit_test::WaitForIdle());
	window->PostMessage('ASK ');
	ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
	// The handler is still waiting, yet the red it asked for shows.
	WaitUntil([&] { return kit_test::WindowPixel(window, 100, 80) == make_color(200, 0, 0); });
	EXPECT_EQ(kit_test::WindowPixel(window, 100, 80), make_color(200, 0, 0));
	EXPECT_EQ(window->answer.load(), -2);
	kit_test::Key(B_ENTER);
	WaitUntil([&] { return window->answer.load() != -2; });
	EXPECT_EQ(window->answer.load(), 1);
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

TEST(AlertTest, AsynchronousGoSendsWhich)
{
	RecordingWindow* target = new RecordingWindow(BRect(40, 300, 139, 359), "Target");
	target->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Target"));
	BAlert* alert = new BAlert(kTitle, "Later?", "A", "B");
	EXPECT_EQ(alert->Go(new BInvoker(new BMessage('ANSR'), target)), B_OK);
	BPoint centre = ButtonCentre(0);
	kit_test::Click(centre.x, centre.y);
	ASSERT_TRUE(target->WaitFor('ANSR'));
	EXPECT_EQ(target->Received('ANSR')[0]->GetInt32("which", -1), 0);
	EXPECT_TRUE(kit_test::WaitForWindowGone(kTitle));
	ASSERT_TRUE(target->Lock());
	target->Quit();
}

TEST(AlertTest, AnAlertClosedOtherwiseAnswersMinusOne)
{
	BAlert* alert = ThreeButtons();
	AlertRun run(alert);
	ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
	alert->PostMessage(B_QUIT_REQUESTED);
	EXPECT_EQ(run.Answer(), -1);
}

// Asked through an invoker and closed without a button: the invoker's
// message still comes, once, with -1, and the invoker goes with the alert
// (the leak checker sees it otherwise).
TEST(AlertTest, AnAsynchronousAlertClosedOtherwiseSendsMinusOne)
{
	RecordingWindow* target = new RecordingWindow(BRect(40, 300, 139, 359), "Target");
	target->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Target"));
	BAlert* alert = new BAlert(kTitle, "Later?", "A", "B");
	BMessenger messenger(alert);
	ASSERT_EQ(alert->Go(new BInvoker(new BMessage('ANSR'), target)), B_OK);
	ASSERT_TRUE(kit_test::WaitForWindow(kTitle));
	messenger.SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(target->WaitFor('ANSR'));
	EXPECT_TRUE(kit_test::WaitForWindowGone(kTitle));
	ASSERT_TRUE(kit_test::WaitForIdle());
	std::vector<std::shared_ptr<BMessage>> answers = target->Received('ANSR');
	ASSERT_EQ(answers.size(), 1u);
	EXPECT_EQ(answers[0]->GetInt32("which", 0), -1);
	ASSERT_TRUE(target->Lock());
	target->Quit();
}

} // namespace
