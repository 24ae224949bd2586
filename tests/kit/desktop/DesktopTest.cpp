// The desktop display on a real X server (run under Xvfb): a window shows
// at its frame with what it drew, and input made through the X server
// reaches its views. A window manager may be absent; then the content sits
// exactly at the frame. Another program destroying a window closes it and
// ends nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Message.h"
#include "OS.h"
#include "Screen.h"
#include "TestDisplay.h"
#include "View.h"
#include "WaitUntil.h"
#include "Window.h"
#include "XScreen.h"

namespace {

// The view paints two coloured halves and records the clicks and keys it gets; the test finds its
// window through a separate X connection, compares screen pixels and sends input with xdotool.
// Drawing and input handling run on the window's thread while the test polls from its own, so the
// records are shared under the view's mutex. Nothing arrives at a fixed time, so each step waits
// for its effect before the next one builds on it.
class TargetView : public BView {
public:
	TargetView(BRect frame) : BView(frame, "target", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {}

	void Draw(BRect) override
	{
		SetHighColor(220, 20, 20);
		FillRect(BRect(0, 0, 99, 99));
		SetHighColor(20, 20, 220);
		FillRect(BRect(100, 0, 199, 99));
	}
	void MouseDown(BPoint where) override
	{
		std::lock_guard<std::mutex> guard(lock);
		clicks.push_back(Window()->CurrentMessage()->GetInt32("clicks", 0));
		points.push_back(where);
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		std::lock_guard<std::mutex> guard(lock);
		typed.append(bytes, numBytes);
	}

	std::mutex lock;
	std::vector<int32> clicks;
	std::vector<BPoint> points;
	std::string typed;
};

class DesktopTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// A skip here leaves out the test body but TearDown still runs, which is why that checks
		// fWindow for null.
		if (getenv("DISPLAY") == nullptr || !fX.IsOpen())
			GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	}

	void TearDown() override
	{
		// Quit() needs the window locked and destroys it along with the lock, so no Unlock()
		// follows.
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
	}

	void Xdotool(const std::string& arguments)
	{
		// A failed ASSERT leaves only this helper; the test goes on and fails at its next wait.
		ASSERT_TRUE(XScreen::Xdotool(arguments)) << arguments;
	}

	XScreen fX;
	BWindow* fWindow = nullptr;
};

TEST_F(DesktopTest, AWindowShowsAtItsFrameWithItsPixelsAndTakesInput)
{
	BRect screen = BScreen().Frame();
	EXPECT_EQ(screen, BRect(0, 0, 1023, 767));
	const char* title = "Kit desktop test";
	fWindow = new BWindow(BRect(120, 100, 319, 199), title, B_TITLED_WINDOW, B_NOT_RESIZABLE);
	TargetView* view = new TargetView(fWindow->Bounds());
	fWindow->AddChild(view);
	fWindow->Show();
	ASSERT_TRUE(fWindow->Lock());
	// Keys go to the focused view, so without this the typed "ok" would not arrive. Show() has
	// started the window's thread, hence the lock.
	view->MakeFocus();
	fWindow->Unlock();
	ASSERT_TRUE(kit_test::WaitForIdle());

	int x = 0, y = 0;
	ASSERT_TRUE(WaitUntil([&] { return fX.FindWindow(title, &x, &y); }));
	// A window manager may move the window, so everything below is measured from the x and y that
	// were found.
	if (!fX.HasWindowManager()) {
		EXPECT_EQ(x, 120);
		EXPECT_EQ(y, 100);
	}
	const rgb_color red = make_color(220, 20, 20), blue = make_color(20, 20, 220);
	EXPECT_TRUE(WaitUntil([&] { return fX.Pixel(x + 50, y + 50) == red; }))
		<< "screen shows " << (int)fX.Pixel(x + 50, y + 50).red;
	EXPECT_EQ(fX.Pixel(x + 150, y + 50), blue);
	EXPECT_EQ(fX.Pixel(x, y), red);
	// The first and the last pixel of the 200 by 100 content: an offset or a wrong size would miss
	// one of the colours.
	EXPECT_EQ(fX.Pixel(x + 199, y + 99), blue);

	Xdotool("mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 40) + " click 1");
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(view->lock);
		return view->clicks.size() == 1;
	}));
	{
		// This guard has its own block because the next wait locks the same mutex on this thread
		// and would deadlock.
		std::lock_guard<std::mutex> guard(view->lock);
		EXPECT_EQ(view->points[0], BPoint(30, 40));
	}
	// Far enough from the first click to start a new count, then a double-click.
	Xdotool("mousemove " + std::to_string(x + 130) + " " + std::to_string(y + 40)
		+ " click --repeat 2 --delay 30 1");
	Xdotool("type --delay 20 ok");
	EXPECT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(view->lock);
		return view->clicks.size() == 3 && view->typed == "ok";
	}));
	std::lock_guard<std::mutex> guard(view->lock);
	// The first click counts 1; the distant pair starts again at 1 and goes on to 2.
	EXPECT_EQ(view->clicks, (std::vector<int32>{1, 1, 2}));
	EXPECT_EQ(view->typed, "ok");
}

// Counts the quit requests it gets; quits on them when closable.
class CountingWindow : public BWindow {
public:
	CountingWindow(BRect frame, const char* title, uint32 flags)
		: BWindow(frame, title, B_TITLED_WINDOW, flags)
	{
	}
	bool QuitRequested() override
	{
		requests++;
		return true;
	}
	static std::atomic<int> requests;
};

std::atomic<int> CountingWindow::requests{0};

// xdotool windowclose destroys the X window itself, as a program that
// means harm or a crashed manager's clean-up would. Xlib ends a program on
// the errors its next requests about that window get, unless it is told
// otherwise; here the test's own process would end.
TEST_F(DesktopTest, AWindowAnotherProgramDestroysIsClosedAndTheRestGoesOn)
{
	struct Case {
		const char* title;
		uint32 flags;
		bool closes;   // else it is shown again
	};
	const Case cases[] = {
		{"Destroyed from outside", B_NOT_RESIZABLE, true},
		{"Destroyed, not closable", B_NOT_RESIZABLE | B_NOT_CLOSABLE, false},
	};
	const rgb_color red = make_color(220, 20, 20);
	const char* otherTitle = "Stays while another goes";
	fWindow = new BWindow(BRect(400, 300, 599, 399), otherTitle, B_TITLED_WINDOW, B_NOT_RESIZABLE);
	fWindow->AddChild(new TargetView(fWindow->Bounds()));
	fWindow->Show();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		CountingWindow::requests = 0;
		CountingWindow* window = new CountingWindow(BRect(100, 100, 299, 199), c.title, c.flags);
		window->AddChild(new TargetView(window->Bounds()));
		window->Show();
		int x = 0, y = 0;
		ASSERT_TRUE(WaitUntil([&] { return fX.FindWindow(c.title, &x, &y); }));
		ASSERT_TRUE(WaitUntil([&] { return fX.Pixel(x + 50, y + 50) == red; }));
		ASSERT_TRUE(XScreen::Xdotool(std::string("search --onlyvisible --name '^") + c.title
			+ "$' windowclose"));
		if (c.closes) {
			EXPECT_TRUE(WaitUntil([&] { return CountingWindow::requests.load() == 1; }));
			EXPECT_TRUE(WaitUntil([&] { return !kit_test::FindWindow(c.title); }));
		} else {
			// A new desktop window with the same pixels.
			EXPECT_TRUE(WaitUntil([&] {
				return fX.FindWindow(c.title, &x, &y) && fX.Pixel(x + 50, y + 50) == red;
			}));
			EXPECT_EQ(CountingWindow::requests.load(), 0);
			EXPECT_TRUE(kit_test::FindWindow(c.title));
			if (window->Lock())
				window->Quit();
		}
		// The other window still shows and takes input.
		int ox = 0, oy = 0;
		ASSERT_TRUE(WaitUntil([&] { return fX.FindWindow(otherTitle, &ox, &oy); }));
		EXPECT_TRUE(WaitUntil([&] { return fX.Pixel(ox + 50, oy + 50) == red; }));
		TargetView* view = nullptr;
		ASSERT_TRUE(fWindow->Lock());
		view = static_cast<TargetView*>(fWindow->ChildAt(0));
		size_t before = view->clicks.size();
		fWindow->Unlock();
		ASSERT_TRUE(XScreen::Click(ox + 20, oy + 20));
		EXPECT_TRUE(WaitUntil([&] {
			std::lock_guard<std::mutex> guard(view->lock);
			return view->clicks.size() == before + 1;
		}));
	}
}

} // namespace
