// Vanto on a real X display (./test runs this under Xvfb, 1024x768): the
// main window stands at its frame, a click on a row and a press of "All"
// work through the X server, and a screenshot is saved for a person to look
// at (build/screenshots/vanto.png).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>

#include <Application.h>
#include <ColumnListView.h>
#include <OS.h>
#include <TextControl.h>

#include "HelloColumn.h"
#include "Rorivav.h"
#include "TempDir.h"
#include "VantoApplication.h"
#include "VantoView.h"
#include "VantoWindow.h"

namespace {

bool wait_for(const std::function<bool()>& condition, bigtime_t timeout = 20000000)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(10000);
	}
	return true;
}

// The X server as a person sees it.
class XScreen {
public:
	XScreen() : fDisplay(XOpenDisplay(NULL)) {}
	~XScreen()
	{
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
	}
	bool IsOpen() const { return fDisplay != NULL; }

	// The top-level window titled title, and its content's place on the
	// screen.
	bool FindWindow(const char* title, int* x, int* y, int* width, int* height)
	{
		return _Find(DefaultRootWindow(fDisplay), title, x, y, width, height);
	}

	// The colour at a screen point.
	rgb_color Pixel(int x, int y)
	{
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, 1, 1, AllPlanes,
			ZPixmap);
		if (image == NULL)
			return rgb_color{0, 0, 0, 0};
		unsigned long pixel = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return rgb_color{uint8((pixel >> 16) & 0xff), uint8((pixel >> 8) & 0xff),
			uint8(pixel & 0xff), 255};
	}

	bool SavePNG(const std::string& path)
	{
		Window root = DefaultRootWindow(fDisplay);
		XWindowAttributes attributes;
		XGetWindowAttributes(fDisplay, root, &attributes);
		XImage* image = XGetImage(fDisplay, root, 0, 0, attributes.width, attributes.height,
			AllPlanes, ZPixmap);
		if (image == NULL)
			return false;
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
			attributes.width, attributes.height);
		unsigned char* data = cairo_image_surface_get_data(surface);
		int stride = cairo_image_surface_get_stride(surface);
		for (int row = 0; row < attributes.height; row++) {
			uint32_t* out = (uint32_t*)(data + row * stride);
			for (int column = 0; column < attributes.width; column++)
				out[column] = (uint32_t)XGetPixel(image, column, row) & 0xffffff;
		}
		cairo_surface_mark_dirty(surface);
		bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
		cairo_surface_destroy(surface);
		XDestroyImage(image);
		return saved;
	}

	void Click(int x, int y)
	{
		std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)
			+ " click 1";
		EXPECT_EQ(system(command.c_str()), 0) << command;
	}

private:
	bool _Find(Window window, const char* title, int* x, int* y, int* width, int* height)
	{
		char* name = NULL;
		if (XFetchName(fDisplay, window, &name) && name != NULL) {
			bool same = strcmp(name, title) == 0;
			XFree(name);
			XWindowAttributes attributes;
			if (same && XGetWindowAttributes(fDisplay, window, &attributes)
				&& attributes.map_state == IsViewable) {
				Window child;
				XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, x, y,
					&child);
				*width = attributes.width;
				*height = attributes.height;
				return true;
			}
		}
		Window root, parent;
		Window* children = NULL;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, window, &root, &parent, &children, &count))
			return false;
		bool found = false;
		for (unsigned int i = 0; i < count && !found; i++)
			found = _Find(children[i], title, x, y, width, height);
		if (children != NULL)
			XFree(children);
		return found;
	}

	Display* fDisplay;
};

class Desktop : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (getenv("DISPLAY") == NULL)
			GTEST_SKIP() << "no X display (./test runs this under Xvfb)";
		setenv("KIT_DISPLAY", "desktop", 1);
		ASSERT_TRUE(fScreen.IsOpen());
		fThread = std::thread([this] {
			VantoApplication* app = new VantoApplication;
			fApp = app;
			app->Run();
			fApp = NULL;
			delete app;
		});
		ASSERT_TRUE(wait_for([this] { return fApp.load() != NULL && FileWindow2 != NULL; }));
		ASSERT_TRUE(wait_for([] {
			return FileWindow->CompletedListings() > 0 && FileWindow2->CompletedListings() > 0;
		}));
		ASSERT_TRUE(wait_for([&] { return fScreen.FindWindow("Vanto", &fX, &fY, &fW, &fH); }));
	}
	void TearDown() override
	{
		if (!fThread.joinable())
			return;
		if (fApp.load() != NULL)
			fApp.load()->PostMessage(B_QUIT_REQUESTED);
		fThread.join();
	}

	template <typename F>
	void Locked(F f)
	{
		VantoWindow* window = fApp.load()->mainWindow;
		if (window->Lock()) {
			f(window);
			window->Unlock();
		}
	}

	// A point of a view, on the X screen.
	BPoint OnScreen(BView* view, BPoint where)
	{
		BPoint point;
		Locked([&](VantoWindow*) { point = view->ConvertToScreen(where); });
		return point;
	}

	XScreen fScreen;
	std::thread fThread;
	std::atomic<VantoApplication*> fApp{NULL};
	int fX = 0, fY = 0, fW = 0, fH = 0;
};

TEST_F(Desktop, TheWindowStandsAtItsFrameAndTakesClicks)
{
	EXPECT_EQ(fX, 5);
	EXPECT_EQ(fY, 24);
	EXPECT_EQ(fW, 1014);   // content 5 ... 1018
	EXPECT_EQ(fH, 739);    // content 24 ... 762

	// Show a directory of our own in the right pane, through its field.
	TempDir dir;
	for (const char* name : {"alpha.txt", "beta", "gamma.png", "delta.mp3"})
		dir.Write(name, "data");
	dir.MakeDir("folder");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(dir.Path().c_str(), &ref), B_OK);
	int32 before = FileWindow2->CompletedListings();
	Locked([&](VantoWindow* window) {
		window->rightPathField->SetText(dir.Path().c_str());
		FileWindow2->GetDirectory(ref);
	});
	ASSERT_TRUE(wait_for([&] {
		return FileWindow2->CompletedListings() > before && FileWindow2->RunningListings() == 0;
	}));

	// A click on the second row of the right pane selects it.
	BPoint row;
	Locked([&](VantoWindow*) {
		BRect frame = FileWindow2->fileList->ItemFrame(2);
		row = FileWindow2->fileList->ConvertToScreen(
			BPoint(frame.left + 80, frame.top + frame.Height() / 2));
	});
	snooze(300000);
	fScreen.Click((int)row.x, (int)row.y);
	int32 active = 0, count = 0;
	ASSERT_TRUE(wait_for([&] {
		Locked([&](VantoWindow* window) {
			active = window->activePane;
			count = window->rightCount;
		});
		return active == 2 && count == 1;
	}));
	EXPECT_TRUE(wait_for([&] { return fScreen.Pixel((int)row.x + 200, (int)row.y) == Blue; }));

	// "All" selects every row of the active pane but the parent row.
	BPoint all;
	Locked([&](VantoWindow* window) {
		BRect frame = window->background->FrameOf(0);
		all = window->background->ConvertToScreen(
			BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	});
	fScreen.Click((int)all.x, (int)all.y);
	ASSERT_TRUE(wait_for([&] {
		Locked([&](VantoWindow* window) { count = window->rightCount; });
		return count == 5;
	}));
	Locked([&](VantoWindow* window) {
		for (int32 i = 0; i < 5; i++)
			EXPECT_EQ(window->rightSelection[i], i + 1);
	});

	snooze(500000);   // the last frame reaches the X server
	std::string dirName = std::string(TEST_BINARY_DIR) + "/screenshots";
	std::filesystem::create_directories(dirName);
	EXPECT_TRUE(fScreen.SavePNG(dirName + "/vanto.png"));
}

}  // namespace
