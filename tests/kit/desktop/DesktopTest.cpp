// The desktop display on a real X server (run under Xvfb): a window shows
// at its frame with what it drew, and input made through the X server
// reaches its views. A window manager may be absent; then the content sits
// exactly at the frame.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Message.h"
#include "OS.h"
#include "Screen.h"
#include "TestDisplay.h"
#include "View.h"
#include "Window.h"

namespace {

bool Eventually(const std::function<bool()>& condition)
{
	bigtime_t deadline = system_time() + 10000000;
	while (!condition()) {
		if (system_time() > deadline)
			return false;
		snooze(10000);
	}
	return true;
}

class XScreen {
public:
	XScreen() : fDisplay(XOpenDisplay(NULL)) {}
	~XScreen()
	{
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
	}
	bool IsOpen() const { return fDisplay != NULL; }

	// The colour of one pixel of the root window (what the screen shows).
	rgb_color Pixel(int x, int y)
	{
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
		if (image == NULL)
			return make_color(0, 0, 0, 0);
		unsigned long p = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
	}

	// The screen position of the content of the window with this name.
	bool ContentOrigin(const char* name, int* x, int* y)
	{
		Window found = Find(DefaultRootWindow(fDisplay), name);
		if (found == 0)
			return false;
		Window child;
		return XTranslateCoordinates(fDisplay, found, DefaultRootWindow(fDisplay), 0, 0, x, y, &child);
	}

	bool HasWindowManager()
	{
		Atom check = XInternAtom(fDisplay, "_NET_SUPPORTING_WM_CHECK", True);
		if (check == None)
			return false;
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = NULL;
		bool present = XGetWindowProperty(fDisplay, DefaultRootWindow(fDisplay), check, 0, 1, False,
			XA_WINDOW, &type, &format, &count, &after, &data) == Success && count > 0;
		if (data != NULL)
			XFree(data);
		return present;
	}

private:
	Window Find(Window w, const char* name)
	{
		XTextProperty title;
		if (XGetWMName(fDisplay, w, &title) && title.value != NULL) {
			bool match = strlen(name) == title.nitems
				&& memcmp(title.value, name, title.nitems) == 0;
			XFree(title.value);
			if (match)
				return w;
		}
		Window root, parent, *children = NULL;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, w, &root, &parent, &children, &count))
			return 0;
		Window result = 0;
		for (unsigned int i = 0; i < count && result == 0; i++)
			result = Find(children[i], name);
		if (children != NULL)
			XFree(children);
		return result;
	}

	Display* fDisplay;
};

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
		if (getenv("DISPLAY") == NULL || !fX.IsOpen())
			GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	}

	void TearDown() override
	{
		if (fWindow != NULL && fWindow->Lock())
			fWindow->Quit();
	}

	void Xdotool(const std::string& arguments)
	{
		ASSERT_EQ(system(("xdotool " + arguments).c_str()), 0) << arguments;
	}

	XScreen fX;
	BWindow* fWindow = NULL;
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
	view->MakeFocus();
	fWindow->Unlock();
	ASSERT_TRUE(kit_test::WaitForIdle());

	int x = 0, y = 0;
	ASSERT_TRUE(Eventually([&] { return fX.ContentOrigin(title, &x, &y); }));
	if (!fX.HasWindowManager()) {
		EXPECT_EQ(x, 120);
		EXPECT_EQ(y, 100);
	}
	const rgb_color red = make_color(220, 20, 20), blue = make_color(20, 20, 220);
	EXPECT_TRUE(Eventually([&] { return fX.Pixel(x + 50, y + 50) == red; }))
		<< "screen shows " << (int)fX.Pixel(x + 50, y + 50).red;
	EXPECT_EQ(fX.Pixel(x + 150, y + 50), blue);
	EXPECT_EQ(fX.Pixel(x, y), red);
	EXPECT_EQ(fX.Pixel(x + 199, y + 99), blue);

	Xdotool("mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 40) + " click 1");
	ASSERT_TRUE(Eventually([&] {
		std::lock_guard<std::mutex> guard(view->lock);
		return view->clicks.size() == 1;
	}));
	{
		std::lock_guard<std::mutex> guard(view->lock);
		EXPECT_EQ(view->points[0], BPoint(30, 40));
	}
	// Far enough from the first click to start a new count, then a double-click.
	Xdotool("mousemove " + std::to_string(x + 130) + " " + std::to_string(y + 40)
		+ " click --repeat 2 --delay 30 1");
	Xdotool("type --delay 20 ok");
	EXPECT_TRUE(Eventually([&] {
		std::lock_guard<std::mutex> guard(view->lock);
		return view->clicks.size() == 3 && view->typed == "ok";
	}));
	std::lock_guard<std::mutex> guard(view->lock);
	EXPECT_EQ(view->clicks, (std::vector<int32>{1, 1, 2}));
	EXPECT_EQ(view->typed, "ok");
}

} // namespace
