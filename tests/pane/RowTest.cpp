// How a row looks in the running application: its height, its colours when
// selected and not, and its text in black.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <TextControl.h>
#include <Font.h>
#include <TestDisplay.h>

#include "HelloColumn.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "WaitUntil.h"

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
	// Not the list's outer three columns: the focus mark of the list that
	// has the keyboard lies there.
	const float xs[] = {3, 30, 240, 380};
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

// The pixels of a pane's Name cell of row index, in window coordinates.
std::vector<uint32> name_cell(VantoHarness& vanto, int32 index)
{
	std::vector<uint32> pixels;
	BRect row;
	vanto.Locked([&] {
		ColumnListView* list = FileWindow->fileList;
		row = list->ConvertToScreen(list->ItemFrame(index));
		vanto.Window()->ConvertFromScreen(&row);
	});
	return kit_test::WindowPixels(vanto.Window(),
		BRect(row.left + 20, row.top, row.left + 219, row.bottom));
}

// The pixels of the left path field showing text.
std::vector<uint32> path_field(VantoHarness& vanto, const std::string& text)
{
	BRect field;
	vanto.Locked([&] {
		BTextControl* control = vanto.Window()->leftPathField;
		control->SetText(text.c_str());
		field = control->ConvertToScreen(control->Bounds());
		vanto.Window()->ConvertFromScreen(&field);
	});
	kit_test::WaitForIdle();
	return kit_test::WindowPixels(vanto.Window(), field);
}

TEST(Row, BidiControlsAndInvisibleCharactersShowAsMarksInTheListAndThePathField)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	struct Case {
		std::string name;     // as on disk
		std::string shown;    // a name that looks the way the first one must
		std::string bare;     // the name without its hidden characters
	};
	const Case cases[] = {
		{"reversed-\u202Etxt.exe", "reversed-<U+202E>txt.exe", "reversed-txt.exe"},
		{"a\u2067b\u2069\u200F.sh", "a<U+2067>b<U+2069><U+200F>.sh", "ab.sh"},
		{"in\u200Bvisible\uFEFF", "in<U+200B>visible<U+FEFF>", "invisible"},
	};
	for (const Case& c : cases) {
		dir.Write(c.name);
		dir.Write(c.shown);
	}
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	for (const Case& c : cases) {
		SCOPED_TRACE(c.shown);
		int32 hidden = vanto.IndexOf(1, c.name);
		int32 literal = vanto.IndexOf(1, c.shown);
		ASSERT_GE(hidden, 1);
		ASSERT_GE(literal, 1);
		EXPECT_EQ(name_cell(vanto, hidden), name_cell(vanto, literal));

		// The path field draws the same marks; its text stays the name.
		std::vector<uint32> marked = path_field(vanto, dir.Path(c.name));
		EXPECT_EQ(vanto.PathText(1), dir.Path(c.name));
		EXPECT_EQ(marked, path_field(vanto, dir.Path(c.shown)));
		EXPECT_NE(marked, path_field(vanto, dir.Path(c.bare)));
	}
}

// The widest date a listing can write (ctime's 24 characters) in the plain
// font: every weekday, month and day of the month.
std::string widest_date()
{
	const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
	const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
		"Oct", "Nov", "Dec"};
	std::string widest;
	float widestWidth = 0;
	for (const char* day : days) {
		for (const char* month : months) {
			for (int32 date = 1; date <= 31; date++) {
				char text[32];
				snprintf(text, sizeof(text), "%s %s %2d 00:00:00 2026", day, month, (int)date);
				float width = be_plain_font->StringWidth(text);
				if (width > widestWidth) {
					widestWidth = width;
					widest = text;
				}
			}
		}
	}
	return widest;
}

TEST(Row, AWholeDateShowsInTheDateColumn)
{
	std::string date = widest_date();
	ASSERT_EQ(date.size(), 24u);
	float width = be_plain_font->StringWidth(date.c_str());
	float yearStarts = be_plain_font->StringWidth(date.c_str(), 20);

	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	dir.Write("dated", "");
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));

	// A row with that date, drawn by the pane's own list.
	BRect cell;
	vanto.Locked([&] {
		ColumnListView* list = FileWindow->fileList;
		ASSERT_EQ(list->CountColumns(), 4);
		EXPECT_EQ(list->ColumnAt(3)->Width(), 130);
		// Drawn at 2 pixels in, it ends inside the column.
		EXPECT_LE(2 + width, list->ColumnAt(3)->Width()) << date;
		list->AddItem(new DemoItem(0, true, true, nullptr, "widest", "0", date.c_str(), entry_ref(),
			node_ref(), entry_ref()));
		int32 index = list->CountItems() - 1;
		BRect row = list->ConvertToScreen(list->ItemFrame(index));
		vanto.Window()->ConvertFromScreen(&row);
		float left = row.left;
		for (int32 i = 0; i < 3; i++)
			left += list->ColumnAt(i)->Width();
		cell = BRect(left, row.top, left + list->ColumnAt(3)->Width() - 1, row.bottom);
	});
	ASSERT_TRUE(kit_test::WaitForIdle());

	// The ink runs into the year and stops short of the column's edge: the
	// text is not cut there.
	int32 lastInk = -1;
	for (int32 x = (int32)cell.left; x <= (int32)cell.right; x++) {
		for (int32 y = (int32)cell.top; y <= (int32)cell.bottom; y++) {
			if (is_dark(kit_test::WindowPixel(vanto.Window(), x, y)))
				lastInk = x;
		}
	}
	EXPECT_GT(lastInk, cell.left + 2 + yearStarts) << date;
	EXPECT_LT(lastInk, cell.right - 1) << date;
}

// A row drawn without its icon leaves the looking up to its pane, never to
// the window's thread: while the pane's thread is held, the window shows the
// new rows and stays idle without their icons; once the pane goes on, they
// show them.
TEST(Row, IconsAreLookedUpOffTheWindowsThreadAndHandedOver)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	dir.Write("plain", "text");
	mkdir(dir.Path("sub").c_str(), 0755);
	auto icons = [&] {
		int32 with = 0;
		vanto.Locked([&] {
			ColumnListView* list = FileWindow->fileList;
			for (int32 i = 1; i < list->CountItems(); i++)
				with += ((DemoItem*)list->ItemAt(i))->icon != nullptr;
		});
		return with;
	};
	ASSERT_TRUE(FileWindow->Lock());
	bool listed = vanto.ShowDirectory(1, dir.Path());
	bool idle = kit_test::WaitForIdle();
	int32 early = icons();
	FileWindow->Unlock();
	ASSERT_TRUE(listed);
	EXPECT_TRUE(idle);
	EXPECT_EQ(early, 0);
	EXPECT_TRUE(WaitUntil([&] { return icons() == 2; }));

	// Drawn: the icon cell of each row holds more than the background.
	ASSERT_TRUE(kit_test::WaitForIdle());
	for (const char* name : {"plain", "sub"}) {
		int32 index = vanto.IndexOf(1, name);
		BRect row;
		vanto.Locked([&] {
			ColumnListView* list = FileWindow->fileList;
			row = list->ConvertToScreen(list->ItemFrame(index));
			vanto.Window()->ConvertFromScreen(&row);
		});
		std::vector<uint32> cell = kit_test::WindowPixels(vanto.Window(),
			BRect(row.left + 2, row.top + 2, row.left + 17, row.top + 17));
		ASSERT_FALSE(cell.empty());
		EXPECT_NE(std::count(cell.begin(), cell.end(), cell[0]), (long)cell.size()) << name;
	}
}

// A link's row shows its target's icon: the icon cell of each link row holds
// the same pixels as its target's own row (the file elsewhere is shown in the
// other pane), not the link's own icon and not a blank cell. Targets of
// three kinds, so that no one icon could stand for all.
TEST(Row, LinkRowsShowTheirTargetsIcons)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	TempDir elsewhere;
	dir.Write("notes.txt", "text");
	mkdir(dir.Path("sub").c_str(), 0755);
	elsewhere.Write("picture.png", "not really");
	struct Link {
		const char* name;
		std::string target;   // the link's text
		int32 targetPane;
		const char* targetRow;
	};
	const Link links[] = {
		{"to-file", "notes.txt", 1, "notes.txt"},
		{"to-directory", "sub", 1, "sub"},
		{"to-elsewhere", elsewhere.Path("picture.png"), 2, "picture.png"},
	};
	for (const Link& link : links)
		ASSERT_EQ(symlink(link.target.c_str(), dir.Path(link.name).c_str()), 0);
	ASSERT_EQ(symlink("gone", dir.Path("dangling").c_str()), 0);
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	ASSERT_TRUE(vanto.ShowDirectory(2, elsewhere.Path()));

	auto iconCell = [&](int32 pane, const char* name) {
		std::vector<uint32> cell;
		int32 index = vanto.IndexOf(pane, name);
		if (index < 0)
			return cell;
		BRect row;
		vanto.Locked([&] {
			ColumnListView* list = vanto.Pane(pane)->fileList;
			row = list->ConvertToScreen(list->ItemFrame(index));
			vanto.Window()->ConvertFromScreen(&row);
		});
		return kit_test::WindowPixels(vanto.Window(),
			BRect(row.left + 2, row.top + 2, row.left + 17, row.top + 17));
	};
	auto drawn = [](const std::vector<uint32>& cell) {
		return !cell.empty() && std::count(cell.begin(), cell.end(), cell[0]) != (long)cell.size();
	};
	// Every row of both panes has its icon and the window has drawn them.
	auto allIcons = [&] {
		int32 without = 0;
		vanto.Locked([&] {
			for (int32 pane : {1, 2}) {
				ColumnListView* list = vanto.Pane(pane)->fileList;
				for (int32 i = 1; i < list->CountItems(); i++)
					without += ((DemoItem*)list->ItemAt(i))->icon == nullptr;
			}
		});
		return without == 0 && kit_test::WaitForIdle();
	};
	EXPECT_TRUE(WaitUntil(allIcons));
	ASSERT_TRUE(kit_test::WaitForIdle());

	std::vector<uint32> ownLinkIcon = iconCell(1, "dangling");
	EXPECT_TRUE(drawn(ownLinkIcon));
	for (const Link& link : links) {
		std::vector<uint32> shown = iconCell(1, link.name);
		std::vector<uint32> target = iconCell(link.targetPane, link.targetRow);
		EXPECT_TRUE(drawn(target)) << link.targetRow;
		EXPECT_TRUE(shown == target) << link.name;
		EXPECT_FALSE(shown == ownLinkIcon) << link.name;
	}
}

}  // namespace
