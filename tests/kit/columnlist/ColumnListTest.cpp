// ColumnListView: cells drawn per column with the column's own index,
// columns moved and resized through the header (within their flags), rows
// owned by the list, and row changes from other threads under the window's
// lock.
#include "../controls/ControlsTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "ColumnListView.h"
#include "List.h"
#include "ScrollBar.h"

namespace {

const uint32 kSelected = 'CSEL';

struct Cell {
	int32 column;
	BRect rect;
};

std::atomic<int> gRowsAlive{0};
std::atomic<int> gUnlockedUpdates{0};
// The window whose lock row updates must hold (once the list is in it).
std::atomic<BWindow*> gWatched{nullptr};

// A row that remembers the cells it was asked to draw and checks that the
// list updates it under the window's lock once the list is in a window.
class LogRow : public CLVListItem {
public:
	LogRow() : CLVListItem(0, true, true, 20) { gRowsAlive++; }
	~LogRow() override { gRowsAlive--; }

	void Update(BView* owner, const BFont* font) override
	{
		BWindow* window = gWatched.load();
		if (window != nullptr && !window->IsLocked())
			gUnlockedUpdates++;
		CLVListItem::Update(owner, font);
	}

	void DrawItemColumn(BView* owner, BRect rect, int32 column, bool) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fCells.push_back({column, rect});
		owner->SetHighColor(column == 2 ? make_color(200, 0, 0) : make_color(255, 255, 255));
		owner->FillRect(rect);
	}

	std::vector<Cell> TakeCells()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<Cell> cells;
		cells.swap(fCells);
		return cells;
	}

private:
	std::mutex fLock;
	std::vector<Cell> fCells;
};

class ColumnListTest : public ControlsTest {
protected:
	void SetUp() override
	{
		MakeWindow("Columns", BRect(100, 100, 699, 399));
		fList = new ColumnListView(BRect(0, 0, 599, 299), &fContainer, nullptr, B_FOLLOW_ALL_SIDES,
			B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST, false, true,
			true, false, B_NO_BORDER, be_plain_font);
		fList->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
		fList->AddColumn(new CLVColumn("Name", 200, 0, 50));
		fList->AddColumn(new CLVColumn("Size", 130, 0, 20));
		fList->AddColumn(new CLVColumn("Date", 130, 0, 20));
		fList->SetSelectionMessage(new BMessage(kSelected));
		BList rows;
		for (int i = 0; i < 30; i++)
			rows.AddItem(new LogRow());
		EXPECT_TRUE(fList->AddList(&rows));
		fWindow->AddChild(fContainer);
		ShowAndWait();
		gWatched = fWindow;
	}

	void TearDown() override
	{
		gWatched = nullptr;
		ControlsTest::TearDown();
		// The window took the list and its rows with it.
		EXPECT_TRUE(kit_test::WaitForWindowGone("Columns"));
		EXPECT_EQ(gRowsAlive.load(), 0);
		EXPECT_EQ(gUnlockedUpdates.load(), 0);
		gUnlockedUpdates = 0;
	}

	LogRow* RowAt(int32 index)
	{
		LogRow* row;
		Locked([&] { row = static_cast<LogRow*>(fList->ItemAt(index)); });
		return row;
	}

	// Redraws the whole list and returns the cells row 0 was asked for.
	std::vector<Cell> RedrawRow0(BRect area = BRect())
	{
		LogRow* row = RowAt(0);
		row->TakeCells();
		Locked([&] { fList->Invalidate(area.IsValid() ? area : fList->Bounds()); });
		return row->TakeCells();
	}

	std::vector<int32> Order()
	{
		std::vector<int32> order(4);
		Locked([&] { fList->GetDisplayOrder(order.data()); });
		return order;
	}

	float HeaderX(int32 column, float fraction)
	{
		float x;
		Locked([&] {
			CLVColumn* c = fList->ColumnAt(column);
			x = c->_Begin() + (c->_End() - c->_Begin()) * fraction;
		});
		return x;
	}

	void DragHeader(float fromX, float toX)
	{
		Drag(fList->HeaderView(), BPoint(fromX, 8), BPoint(toX, 8));
	}

	ColumnListView* fList = nullptr;
	BetterScrollView* fContainer = nullptr;
};

TEST_F(ColumnListTest, EachCellOnceInDisplayOrderThenTheRest)
{
	std::vector<Cell> cells = RedrawRow0();
	ASSERT_EQ(cells.size(), 5u);
	const int32 columns[] = {0, 1, 2, 3, -1};
	const float lefts[] = {0, 20, 220, 350, 480};
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(cells[i].column, columns[i]);
		EXPECT_EQ(cells[i].rect.left, lefts[i]);
		EXPECT_EQ(cells[i].rect.Height() + 1, 20);
	}
	EXPECT_EQ(cells[3].rect.right, 479);
	EXPECT_EQ(cells[4].rect.right, fList->Bounds().right);

	// Only the cells that meet the redrawn area are asked for.
	cells = RedrawRow0(BRect(230, 0, 240, 100));
	ASSERT_EQ(cells.size(), 1u);
	EXPECT_EQ(cells[0].column, 2);
}

TEST_F(ColumnListTest, AMovedColumnKeepsItsIndexAndItsTexts)
{
	// Drag "Size" to the left over "Name".
	DragHeader(HeaderX(2, 0.5f), HeaderX(1, 0.2f));
	EXPECT_EQ(Order(), (std::vector<int32>{0, 2, 1, 3}));
	std::vector<Cell> cells = RedrawRow0();
	ASSERT_EQ(cells.size(), 5u);
	EXPECT_EQ(cells[1].column, 2);
	EXPECT_EQ(cells[1].rect.left, 20);
	EXPECT_EQ(cells[1].rect.right, 149);
	EXPECT_EQ(cells[2].column, 1);
	EXPECT_EQ(cells[2].rect.left, 150);
	// What the row drew for column 2 is now where the column is.
	BPoint inSize = Screen(fList, BPoint(60, 10));
	EXPECT_EQ(kit_test::PixelAt(inSize.x, inSize.y), make_color(200, 0, 0));

	// And back to the right, past "Name" and "Date".
	DragHeader(HeaderX(2, 0.5f), 590);
	EXPECT_EQ(Order(), (std::vector<int32>{0, 1, 3, 2}));
}

TEST_F(ColumnListTest, TheIconColumnStaysFirstAndKeepsItsWidth)
{
	// A drag on the icon's part of the header, and on its edge.
	DragHeader(10, 300);
	DragHeader(19.5f, 80);
	EXPECT_EQ(Order(), (std::vector<int32>{0, 1, 2, 3}));
	Locked([&] { EXPECT_EQ(fList->ColumnAt(0)->Width(), 20); });
	// "Name" dragged to the far left stops after the icon.
	DragHeader(HeaderX(1, 0.5f), 1);
	EXPECT_EQ(Order(), (std::vector<int32>{0, 1, 2, 3}));
	// Nor can the order be set around it.
	int32 bad[] = {1, 0, 2, 3};
	int32 good[] = {0, 3, 1, 2};
	Locked([&] {
		EXPECT_FALSE(fList->SetDisplayOrder(bad));
		EXPECT_TRUE(fList->SetDisplayOrder(good));
	});
	EXPECT_EQ(Order(), (std::vector<int32>{0, 3, 1, 2}));
}

TEST_F(ColumnListTest, ResizingRespectsTheMinimumAndTheScrollRangeFollows)
{
	float edge = HeaderX(1, 1.0f) + 0.5f;     // Name's right edge
	DragHeader(edge, edge + 40);
	float width, min, max;
	Locked([&] {
		width = fList->ColumnAt(1)->Width();
		fList->ScrollBar(B_HORIZONTAL)->GetRange(&min, &max);
	});
	EXPECT_EQ(width, 240);
	float visible = 0;
	Locked([&] { visible = fList->Bounds().Width() + 1; });
	EXPECT_EQ(max, std::max(0.0f, 520 - visible));
	std::vector<Cell> cells = RedrawRow0();
	ASSERT_GE(cells.size(), 3u);
	EXPECT_EQ(cells[2].rect.left, 260);

	edge = HeaderX(1, 1.0f) + 0.5f;
	DragHeader(edge, edge - 500);
	Locked([&] { width = fList->ColumnAt(1)->Width(); });
	EXPECT_EQ(width, 50);

	// Wider columns than the view: the list scrolls sideways, the header too.
	Locked([&] {
		fList->ColumnAt(3)->SetWidth(900);
		fList->ScrollBar(B_HORIZONTAL)->GetRange(&min, &max);
		EXPECT_EQ(max, std::ceil(fList->DataWidth() - visible));
		fList->ScrollBar(B_HORIZONTAL)->SetValue(100);
		EXPECT_EQ(fList->Bounds().left, 100);
		EXPECT_EQ(fList->HeaderView()->Bounds().left, 100);
	});
}

TEST_F(ColumnListTest, RowsAreOwnedAndTheSelectionMessageIsTheList)
{
	Click(fList, BPoint(100, 30));
	ASSERT_TRUE(fWindow->WaitFor(kSelected));
	EXPECT_EQ(Int32s(*fWindow->Received(kSelected)[0], "index"), std::vector<int32>{1});
	int before = gRowsAlive.load();
	Locked([&] {
		EXPECT_EQ(fList->RemoveItem(1), nullptr);
		EXPECT_EQ(fList->CountItems(), 29);
		EXPECT_TRUE(fList->RemoveItem(fList->ItemAt(0)));
		EXPECT_TRUE(fList->RemoveItems(0, 3));
		EXPECT_FALSE(fList->RemoveItems(50, 1));
		EXPECT_EQ(fList->RemoveItem(500), nullptr);
	});
	EXPECT_EQ(gRowsAlive.load(), before - 5);
	Locked([&] { fList->MakeEmpty(); });
	EXPECT_EQ(gRowsAlive.load(), before - 30);
	// Content changes posted no selection message.
	EXPECT_EQ(fWindow->Received(kSelected).size(), 1u);
}

// Emptied with the rows handed back, the list keeps none of them and frees
// none: the caller frees them, on a thread of its own choosing, and the
// hook has let go of them already.
TEST_F(ColumnListTest, MakeEmptyHandsTheRowsBackInOrder)
{
	std::vector<BListItem*> shown;
	std::vector<int32> told;
	Locked([&] {
		fList->SetRowsLeavingHook(
			[](void* cookie, BListItem* const*, int32 count, int32 what) {
				if (what == ColumnListView::CLV_ALL_ROWS_LEFT)
					((std::vector<int32>*)cookie)->push_back(count);
			},
			&told);
	});
	BListItem* kept = new LogRow();
	std::vector<BListItem*> rows{kept};
	int before = gRowsAlive.load();
	Locked([&] {
		for (int32 i = 0; i < fList->CountItems(); i++)
			shown.push_back(fList->ItemAt(i));
		fList->MakeEmpty(&rows);
		EXPECT_EQ(fList->CountItems(), 0);
	});
	EXPECT_EQ(gRowsAlive.load(), before);
	ASSERT_EQ(rows.size(), shown.size() + 1);
	EXPECT_EQ(rows[0], kept) << "rows already there stay first";
	EXPECT_TRUE(std::equal(shown.begin(), shown.end(), rows.begin() + 1));
	EXPECT_EQ(told, std::vector<int32>{30});
	std::thread([&] {
		for (BListItem* row : rows)
			delete row;
	}).join();
	EXPECT_EQ(gRowsAlive.load(), before - 31);
	Locked([&] { fList->SetRowsLeavingHook(nullptr, nullptr); });
}

TEST_F(ColumnListTest, RowChangesFromAnotherThreadWhileTheWindowRuns)
{
	std::atomic<bool> stop{false};
	// The window keeps drawing and handling input meanwhile.
	std::thread scroller([&] {
		while (!stop) {
			if (fWindow->Lock()) {
				fList->ScrollBy(0, 1);
				fWindow->Unlock();
			}
			snooze(500);
		}
	});
	std::thread worker([&] {
		for (int round = 0; round < 20; round++) {
			BList rows;
			for (int i = 0; i < 200; i++)
				rows.AddItem(new LogRow());
			fList->AddList(&rows);
			fList->AddItem(new LogRow());
			fList->UpdateItem(3);
			fList->RemoveItem(0);
			if (round % 5 == 4)
				fList->MakeEmpty();
		}
	});
	worker.join();
	stop = true;
	scroller.join();
	ASSERT_TRUE(kit_test::WaitForIdle());
	int32 count = 0;
	Locked([&] { count = fList->CountItems(); });
	EXPECT_EQ(count, gRowsAlive.load());
}

TEST(ColumnListBeforeAWindow, ChangesWorkUnlockedAndAttachingWaits)
{
	BetterScrollView* container = nullptr;
	ColumnListView* list = new ColumnListView(BRect(0, 0, 299, 199), &container, "list");
	list->AddColumn(new CLVColumn("Name", 200, 0, 50));
	// A listing thread hands rows over while the main thread adds the list.
	std::thread lister([&] {
		for (int i = 0; i < 50; i++) {
			BList rows;
			for (int j = 0; j < 20; j++)
				rows.AddItem(new LogRow());
			list->AddList(&rows);
		}
	});
	RecordingWindow* window = new RecordingWindow(BRect(50, 50, 349, 249), "Early");
	window->Lock();
	window->AddChild(container);
	window->Unlock();
	window->Show();
	lister.join();
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(list->CountItems(), 1000);
	float min, max;
	list->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
	EXPECT_GT(max, 0);
	window->Quit();
	EXPECT_TRUE(kit_test::WaitForWindowGone("Early"));
	EXPECT_EQ(gRowsAlive.load(), 0);
	EXPECT_EQ(gUnlockedUpdates.load(), 0);
}

} // namespace
