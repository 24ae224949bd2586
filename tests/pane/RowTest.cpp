// How a row looks in the running application: its height, its colours when
// selected and not, and its text in black.
#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <ColumnListView.h>
#include <Font.h>
#include <TestDisplay.h>

#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

bool is_dark(rgb_color c)
{
	return c.red < 110 && c.green < 110 && c.blue < 110;
}

TEST(Row, SelectedRowsArePaintedBlueFromEdgeToEdgeWithBlackText)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	dir.Write("a-rather-long-file-name-that-shows.txt", "some text");
	dir.Write("other", "");
	// Rows that are hard to draw: not UTF-8, as long as a name gets, links
	// to nothing and in a loop.
	dir.Write("bad-\xff\xfe", "");
	dir.Write(std::string(255, 'w'), "");
	symlink("nowhere", dir.Path("dangling").c_str());
	symlink("loop-b", dir.Path("loop-a").c_str());
	symlink("loop-a", dir.Path("loop-b").c_str());
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	ASSERT_EQ(vanto.Rows(1).size(), 8u);
	int32 index = vanto.IndexOf(1, "a-rather-long-file-name-that-shows.txt");
	ASSERT_GE(index, 1);

	BRect row;          // the row in window coordinates
	float height = 0, textOffset = 0;
	vanto.Locked([&] {
		ColumnListView* list = FileWindow->fileList;
		BRect frame = list->ItemFrame(index);
		row = list->ConvertToScreen(frame);
		vanto.Window()->ConvertFromScreen(&row);
		DemoItem* item = (DemoItem*)list->ItemAt(index);
		height = item->Height();
		textOffset = item->textOffset;
	});

	// The plain font's line fits: the minimum height, text centred on it.
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float ascent = ceilf(metrics.ascent), descent = ceilf(metrics.descent);
	if (ascent + descent <= 20) {
		EXPECT_EQ(height, 20);
		EXPECT_FLOAT_EQ(textOffset, ascent + (20 - (ascent + descent)) / 2);
	}

	// Points on the row's top line, above the icon and the texts: the icon
	// cell and the Name, Size and Date cells (20 + 200 + 130 + 130 wide).
	const float xs[] = {1, 30, 240, 380};
	auto pixel = [&](float x) {
		return kit_test::WindowPixel(vanto.Window(), (int32)x, (int32)row.top + 1);
	};
	for (float x : xs)
		EXPECT_EQ(pixel(x), White) << x;

	BPoint where = vanto.RowPoint(1, index);
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	for (float x : xs)
		EXPECT_EQ(pixel(x), Blue) << x;

	// The name is drawn in black over the blue.
	bool ink = false;
	for (int32 x = (int32)row.left + 22; x < (int32)row.left + 220 && !ink; x++) {
		for (int32 y = (int32)row.top + 3; y < (int32)row.bottom - 2 && !ink; y++)
			ink = is_dark(kit_test::WindowPixel(vanto.Window(), x, y));
	}
	EXPECT_TRUE(ink);
}

}  // namespace
