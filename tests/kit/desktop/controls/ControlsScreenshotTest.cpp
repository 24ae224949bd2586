// One of each control and a column list on a real X server (run under
// Xvfb): the window is read back from the screen and saved as
// screenshots/controls.png in the build directory, with a second picture
// of an open menu.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "Gallery.h"
#include "OS.h"
#include "TestDisplay.h"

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

	rgb_color Pixel(int x, int y)
	{
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, 1, 1, AllPlanes,
			ZPixmap);
		if (image == NULL)
			return make_color(0, 0, 0, 0);
		unsigned long p = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
	}

	// Where the content of the window with this title lies on the screen.
	bool ContentOrigin(const char* name, int* x, int* y)
	{
		Window found = Find(DefaultRootWindow(fDisplay), name);
		if (found == 0)
			return false;
		Window child;
		return XTranslateCoordinates(fDisplay, found, DefaultRootWindow(fDisplay), 0, 0, x, y,
			&child);
	}

	// Writes a part of the screen as a PNG.
	bool SavePNG(int x, int y, int width, int height, const std::string& path)
	{
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, width, height,
			AllPlanes, ZPixmap);
		if (image == NULL)
			return false;
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
		unsigned char* data = cairo_image_surface_get_data(surface);
		int stride = cairo_image_surface_get_stride(surface);
		for (int row = 0; row < height; row++) {
			uint32_t* line = reinterpret_cast<uint32_t*>(data + row * stride);
			for (int col = 0; col < width; col++)
				line[col] = (uint32_t)XGetPixel(image, col, row) & 0xffffff;
		}
		cairo_surface_mark_dirty(surface);
		bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
		cairo_surface_destroy(surface);
		XDestroyImage(image);
		return ok;
	}

private:
	Window Find(Window w, const char* name)
	{
		XTextProperty title;
		if (XGetWMName(fDisplay, w, &title) && title.value != NULL) {
			bool match = strlen(name) == title.nitems && memcmp(title.value, name, title.nitems) == 0;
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

TEST(ControlsScreenshot, OneOfEachOnTheDesktop)
{
	XScreen x;
	if (getenv("DISPLAY") == NULL || !x.IsOpen())
		GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	ASSERT_FALSE(kit_test::IsHeadless());

	const int width = 700, height = 300;
	gallery::Window* window = new gallery::Window(BRect(60, 60, 60 + width - 1, 60 + height - 1));
	window->Show();
	ASSERT_TRUE(kit_test::WaitForIdle());
	int left = 0, top = 0;
	ASSERT_TRUE(Eventually([&] { return x.ContentOrigin("Controls gallery", &left, &top); }));

	// The panel grey of the background and the blue of a selected row show.
	BPoint grey, selected;
	ASSERT_TRUE(window->Lock());
	grey = BPoint(5, 290);
	selected = window->columns->ConvertToScreen(BPoint(200, window->columns->ItemFrame(2).top + 3));
	selected -= window->Frame().LeftTop();
	window->Unlock();
	EXPECT_TRUE(Eventually([&] {
		return x.Pixel(left + grey.x, top + grey.y) == make_color(216, 216, 216)
			&& x.Pixel(left + selected.x, top + selected.y) == make_color(49, 61, 225);
	}));

	std::string dir = std::string(TEST_BINARY_DIR) + "/screenshots";
	std::filesystem::create_directories(dir);
	std::string path = dir + "/controls.png";
	ASSERT_TRUE(x.SavePNG(left, top, width, height, path));
	EXPECT_GT(std::filesystem::file_size(path), 1000u);

	// An open menu.
	ASSERT_TRUE(window->Lock());
	window->menuBar->_OpenTitle(0, true);
	window->Unlock();
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(Eventually([&] {
		return x.Pixel(left + 20, top + 28) == make_color(49, 61, 225);
	}));
	ASSERT_TRUE(x.SavePNG(left, top, width, height, dir + "/controls-menu.png"));

	ASSERT_TRUE(window->Lock());
	window->Quit();
}

} // namespace
