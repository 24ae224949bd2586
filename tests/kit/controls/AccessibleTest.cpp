// What the views tell assistive technologies: a table's cells are what its
// rows draw, read with the window's pixels left as they were; requests (a
// press, a new text, a row selected) reach the views as messages and are
// carried out on the window's thread, as the user's own input is.
#include "ControlsTestSupport.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "AccessibilityHooks.h"
#include "Button.h"
#include "ColumnListView.h"
#include "List.h"
#include "StringView.h"
#include "TextControl.h"

namespace {

const uint32 kPressed = 'PRSS';
const uint32 kCommitted = 'CMMT';
const uint32 kSelected = 'SLCT';

// A row that draws a background, its texts in the text columns and a mark
// in the untitled first column.
class TextRow : public CLVListItem {
public:
	TextRow(std::string name, std::string size, std::string date)
		: CLVListItem(0, false, false, 18),
		  fTexts{std::move(name), std::move(size), std::move(date)}
	{
	}

	void DrawItemColumn(BView* owner, BRect rect, int32 column, bool) override
	{
		owner->SetHighColor(make_color(0, 0, 200));
		owner->FillRect(rect);
		owner->SetHighColor(make_color(255, 255, 0));
		if (column >= 1 && column <= 3)
			owner->DrawString(fTexts[column - 1].c_str(), BPoint(rect.left + 2, rect.bottom - 4));
		else
			owner->StrokeLine(rect.LeftTop(), rect.RightBottom());
	}

private:
	std::string fTexts[3];
};

// A view that draws two lines of text and counts its draws.
class NoticeView : public BView {
public:
	NoticeView() : BView(BRect(0, 0, 299, 99), "notice", B_FOLLOW_NONE, B_WILL_DRAW) {}

	void Draw(BRect) override
	{
		draws++;
		DrawString(first.c_str(), BPoint(5, 20));
		DrawString("and", BPoint(5, 50));
		DrawString("more", BPoint(40, 50));
	}

	std::atomic<int> draws{0};
	std::string first = "first";
};

// Takes the views' change notices, as the bridge would.
class NoticeLog : public kit_private::AccessibilityListener {
public:
	void AccessibleChanged(const kit_private::AccessibleEvent& event) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fEvents.push_back(event);
	}

	int Count(kit_private::AccessibleChange what, const BMessenger& view)
	{
		std::lock_guard<std::mutex> guard(fLock);
		return (int)std::count_if(fEvents.begin(), fEvents.end(),
			[&](const auto& e) { return e.what == what && e.view == view; });
	}

	~NoticeLog() override = default;

private:
	std::mutex fLock;
	std::vector<kit_private::AccessibleEvent> fEvents;
};

class AccessibleTest : public ControlsTest {
protected:
	void PostRequest(BView* view, kit_private::AccessibleRequest what,
		const std::function<void(BMessage*)>& fill)
	{
		BMessage request(_KIT_ACCESSIBLE_REQUEST_);
		request.AddInt32("kit:request", what);
		fill(&request);
		ASSERT_EQ(BMessenger(view).SendMessage(&request), B_OK);
		ASSERT_TRUE(kit_test::WaitForIdle());
	}
};

TEST_F(AccessibleTest, TableCellsAreWhatTheRowsDrawAndReadingThemDrawsNothing)
{
	MakeWindow("Table", BRect(100, 100, 599, 399));
	BetterScrollView* container = nullptr;
	auto* list = new ColumnListView(BRect(0, 0, 499, 299), &container, nullptr, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST);
	list->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
	list->AddColumn(new CLVColumn("Name", 200, 0, 50));
	list->AddColumn(new CLVColumn("Size", 100, 0, 20));
	list->AddColumn(new CLVColumn("Date", 150, 0, 20));
	list->SetSelectionMessage(new BMessage(kSelected));
	const std::vector<std::vector<std::string>> rows = {
		{"alpha.txt", "6", "Sun Jan  3 16:54:19 2027"},
		{"sub", "Directory", "Mon Feb  1 00:00:00 2027"},
		{"", "0", " "},   // an empty name draws nothing
		{"\xc3\xa5ngstr\xc3\xb6m", "70000", "Tue Mar  2 12:00:00 2027"},
	};
	BList items;
	for (const auto& row : rows)
		items.AddItem(new TextRow(row[0], row[1], row[2]));
	list->AddList(&items);
	fWindow->AddChild(container);
	ShowAndWait();
	std::vector<uint32> before = kit_test::WindowPixels(fWindow, fWindow->Bounds());

	// From another thread with the window locked, as the bridge reads.
	std::vector<std::vector<std::string>> cells;
	std::vector<std::string> titles;
	rgb_color high{};
	std::thread reader([&] {
		ASSERT_TRUE(fWindow->Lock());
		rgb_color was = list->HighColor();
		EXPECT_EQ(list->AccessibleRole(), B_ACCESSIBLE_TABLE);
		EXPECT_EQ(list->CountAccessibleRows(), (int32)rows.size());
		for (int32 c = 0; c < list->CountAccessibleColumns(); c++)
			titles.push_back(list->AccessibleColumnTitle(c));
		for (int32 r = 0; r < list->CountAccessibleRows(); r++) {
			cells.emplace_back();
			for (int32 c = 0; c < list->CountAccessibleColumns(); c++)
				cells.back().push_back(list->AccessibleCellText(r, c));
		}
		EXPECT_EQ(list->AccessibleCellText(rows.size(), 0), "");
		EXPECT_EQ(list->AccessibleCellText(0, 3), "");
		high = list->HighColor();
		EXPECT_EQ(high, was);   // the row's colours did not stay behind
		fWindow->Unlock();
	});
	reader.join();
	EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Size", "Date"}));
	EXPECT_EQ(cells, rows);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(kit_test::WindowPixels(fWindow, fWindow->Bounds()), before);

	// Rows selected by request: the selection message goes out as for a click.
	PostRequest(list, kit_private::kAccessibleSelectRow, [](BMessage* m) {
		m->AddInt32("index", 1);
		m->AddBool("select", true);
		m->AddBool("extend", false);
	});
	PostRequest(list, kit_private::kAccessibleSelectRow, [](BMessage* m) {
		m->AddInt32("index", 3);
		m->AddBool("select", true);
		m->AddBool("extend", true);
	});
	ASSERT_TRUE(fWindow->WaitFor(kSelected, 2));
	Locked([&] {
		EXPECT_FALSE(list->IsAccessibleRowSelected(0));
		EXPECT_TRUE(list->IsAccessibleRowSelected(1));
		EXPECT_TRUE(list->IsAccessibleRowSelected(3));
	});
	PostRequest(list, kit_private::kAccessibleSelectRow, [](BMessage* m) {
		m->AddInt32("index", 1);
		m->AddBool("select", false);
	});
	Locked([&] {
		EXPECT_FALSE(list->IsAccessibleRowSelected(1));
		EXPECT_TRUE(list->IsAccessibleRowSelected(3));
	});
}

TEST_F(AccessibleTest, RequestsActOnTheWindowsThreadAsInputWould)
{
	MakeWindow("Requests");
	auto* button = new BButton(BRect(10, 10, 110, 40), "ok", "Okay", new BMessage(kPressed));
	auto* field = new BTextControl(BRect(10, 60, 300, 80), "path", "Path", "old",
		new BMessage(kCommitted));
	auto* label = new BStringView(BRect(10, 100, 300, 120), "notice", "Hello");
	fWindow->AddChild(button);
	fWindow->AddChild(field);
	fWindow->AddChild(label);
	ShowAndWait();

	Locked([&] {
		EXPECT_EQ(button->AccessibleRole(), B_ACCESSIBLE_PUSH_BUTTON);
		EXPECT_EQ(button->AccessibleName(), "Okay");
		EXPECT_EQ(button->CountAccessibleActions(), 1);
		EXPECT_STREQ(button->AccessibleActionName(0), "press");
		EXPECT_EQ(field->AccessibleRole(), B_ACCESSIBLE_TEXT_FIELD);
		EXPECT_EQ(field->AccessibleName(), "Path");
		EXPECT_NE(field->AccessibleStates() & B_ACCESSIBLE_EDITABLE, 0u);
		EXPECT_EQ(label->AccessibleText(), "Hello");
		EXPECT_NE(label->AccessibleStates() & B_ACCESSIBLE_LIVE, 0u);
	});

	// A press sends the button's message to its window, as a click does.
	PostRequest(button, kit_private::kAccessibleDoAction,
		[](BMessage* m) { m->AddInt32("index", 0); });
	ASSERT_TRUE(fWindow->WaitFor(kPressed));
	EXPECT_EQ(fWindow->Count(kPressed), 1u);
	// A disabled button, or an action it does not have, does nothing.
	Locked([&] { button->SetEnabled(false); });
	PostRequest(button, kit_private::kAccessibleDoAction,
		[](BMessage* m) { m->AddInt32("index", 0); });
	Locked([&] { button->SetEnabled(true); });
	PostRequest(button, kit_private::kAccessibleDoAction,
		[](BMessage* m) { m->AddInt32("index", 1); });
	EXPECT_EQ(fWindow->Count(kPressed), 1u);

	// A new text is an edit as typed: not sent until committed, and undone
	// by Ctrl+Z.
	PostRequest(field, kit_private::kAccessibleSetText,
		[](BMessage* m) { m->AddString("text", "/tmp/new\npath"); });
	Locked([&] {
		EXPECT_STREQ(field->Text(), "/tmp/newpath");   // one line, as pasted
		int32 start, end;
		field->GetAccessibleSelection(&start, &end);
		EXPECT_EQ(start, 12);
		EXPECT_EQ(end, 12);
	});
	EXPECT_EQ(fWindow->Count(kCommitted), 0u);
	PostRequest(field, kit_private::kAccessibleDoAction,
		[](BMessage* m) { m->AddInt32("index", 0); });
	ASSERT_TRUE(fWindow->WaitFor(kCommitted));
	Locked([&] { field->MakeFocus(true); });
	kit_test::KeyDown("z", B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	Locked([&] { EXPECT_STREQ(field->Text(), "old"); });
}

TEST_F(AccessibleTest, AViewSaysWhatItDrewLastWithoutDrawingForIt)
{
	NoticeLog log;
	kit_private::SetAccessibilityListener(&log);
	MakeWindow("Drawn");
	auto* view = new NoticeView;
	fWindow->AddChild(view);
	ShowAndWait();
	BMessenger messenger(view);

	std::string text;
	int draws = 0;
	// Read as the bridge reads: another thread, the window locked. The view
	// is not drawn for it (a view's Draw may read files).
	std::thread reader([&] {
		ASSERT_TRUE(fWindow->Lock());
		draws = view->draws.load();
		text = view->AccessibleText();
		EXPECT_EQ(view->draws.load(), draws);
		fWindow->Unlock();
	});
	reader.join();
	EXPECT_EQ(text, "first\nand more");

	// Drawn with another text: the change is told, and the text is the new one.
	int before = log.Count(kit_private::kAccessibleName, messenger);
	Locked([&] {
		view->first = "second";
		view->Invalidate();
	});
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(log.Count(kit_private::kAccessibleName, messenger), before + 1);
	Locked([&] { EXPECT_EQ(view->AccessibleText(), "second\nand more"); });
	// Drawn again with the same text: nothing to tell.
	Locked([&] { view->Invalidate(); });
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(log.Count(kit_private::kAccessibleName, messenger), before + 1);
	kit_private::SetAccessibilityListener(nullptr);
}

}   // namespace
