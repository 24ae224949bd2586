// BListView: selection messages for every way the selection changes,
// invocation, content changes, bad indices, drawing only what shows, and
// the scroll bar following the content.
#include "ControlsTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "List.h"
#include "ListView.h"
#include "Messenger.h"
#include "ScrollBar.h"
#include "ScrollView.h"

namespace {

const uint32 kSelected = 'LSEL';
const uint32 kInvoked = 'LINV';

// A row that counts how often it is drawn.
class CountingItem : public BStringItem {
public:
	// The row keeps only the pointer, so the counter must outlive it; a null pointer means a row
	// that is drawn but not counted. The count is atomic because rows are drawn on the window's
	// thread while the test thread reads it.
	CountingItem(const char* text, std::atomic<int>* draws) : BStringItem(text), fDraws(draws) {}
	void DrawItem(BView* owner, BRect frame, bool complete) override
	{
		if (fDraws)
			(*fDraws)++;
		BStringItem::DrawItem(owner, frame, complete);
	}

private:
	std::atomic<int>* fDraws;
};

// A row of a height of its own, whatever the font.
class TallItem : public BStringItem {
public:
	TallItem(const char* text, float height) : BStringItem(text), fTall(height) {}
	void Update(BView* owner, const BFont* font) override
	{
		// The base call comes first because it sets the height from the font; SetHeight then
		// replaces that. In the other order the font's height would win and the row would lose its
		// own.
		BStringItem::Update(owner, font);
		SetHeight(fTall);
	}

private:
	float fTall;
};

// Build puts a list in a scroll view and shows it. Tests then change the list under the window's
// lock or send input, and read the outcome through NewSelections, fDraws or the list itself. The
// list never deletes its rows: whoever takes a row out must delete it, and TearDown deletes those
// still in the list.
class ListViewTest : public ControlsTest {
protected:
	void Build(list_view_type type, int rows)
	{
		MakeWindow();
		// The right edge leaves room for the scroll bar, which ends at x 200. Both edges count, so
		// 10 to 250 shows 241 pixels of height, the figure the LongList tests reckon with.
		fList = new BListView(BRect(10, 10, 200 - B_V_SCROLL_BAR_WIDTH, 250), "list", type);
		fList->SetSelectionMessage(new BMessage(kSelected));
		fList->SetInvocationMessage(new BMessage(kInvoked));
		// Each row gets the same counter, so fDraws is the total over all the rows made here.
		for (int i = 0; i < rows; i++)
			fList->AddItem(new CountingItem(("row " + std::to_string(i)).c_str(), &fDraws));
		fScroll = new BScrollView("scroll", fList, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true,
			B_PLAIN_BORDER);
		fWindow->AddChild(fScroll);
		ShowAndWait();
	}

	void TearDown() override
	{
		std::vector<BListItem*> rows;
		// A null fList means Build did not get far enough to make a list. The test must come
		// before Lock, as fWindow may not be usable then either.
		if (fList != nullptr && fWindow->Lock()) {
			for (int32 i = 0; i < fList->CountItems(); i++)
				rows.push_back(fList->ItemAt(i));
			// MakeEmpty only lets go of the rows, so their pointers are gathered first. They are
			// deleted after the list has dropped them, so that the window cannot draw a freed row.
			fList->MakeEmpty();
			fWindow->Unlock();
		}
		for (BListItem* row : rows)
			delete row;
		ControlsTest::TearDown();
	}

	// The middle of a row, in the list's coordinates.
	BPoint Row(int32 index)
	{
		BRect frame;
		// EXPECT and not ASSERT, since gtest's ASSERT returns without a value and this method must
		// return a point.
		EXPECT_TRUE(fWindow->Lock());
		frame = fList->ItemFrame(index);
		fWindow->Unlock();
		return BPoint(40, (frame.top + frame.bottom) / 2);
	}

	// The selection messages that arrived since the last call.
	std::vector<std::vector<int32>> NewSelections()
	{
		// Without the wait, a message still on its way would be counted in the next call, against
		// the wrong step.
		EXPECT_TRUE(kit_test::WaitForIdle());
		auto all = fWindow->Received(kSelected);
		std::vector<std::vector<int32>> fresh;
		// Received gives all messages of this code since the start, so fSeen marks where the new
		// ones begin: with 3 received and fSeen at 2, only all[2] is fresh.
		for (size_t i = fSeen; i < all.size(); i++) {
			fresh.push_back(Int32s(*all[i], "index"));
			// An emptied selection is posted as a message with no "index" field at all, so the
			// field must be there exactly when some row is selected.
			EXPECT_EQ(all[i]->HasData("index", B_ANY_TYPE), !fresh.back().empty());
		}
		// Moving the mark is why some tests call this and drop the result: it sets aside the
		// messages of their preparations.
		fSeen = all.size();
		return fresh;
	}

	BListView* fList = nullptr;
	BScrollView* fScroll = nullptr;
	std::atomic<int> fDraws{0};
	size_t fSeen = 0;
};

class MultipleSelection : public ListViewTest {
protected:
	void SetUp() override { Build(B_MULTIPLE_SELECTION_LIST, 20); }

public:
	// These helpers are public because the steps below call them through a MultipleSelection
	// pointer from inside a class derived from it, where C++ refuses access to protected members.
	void ClickRow(int32 index, uint32 modifiers = 0) { Click(fList, Row(index), 1, modifiers); }
	void Press(char key, uint32 modifiers = 0) { kit_test::Key(key, modifiers); }
	void Do(const std::function<void(BListView*)>& fn) { Locked([&] { fn(fList); }); }
};

TEST_F(MultipleSelection, EveryChangePostsOnceAndOnlyChangesPost)
{
	// Each step is a name, an action, whether a message is due, and the indices it must carry. The
	// flag tells "no message" from "a message with nothing selected", which DeselectAll posts. The
	// order matters, as each step starts from the selection left by the one before: after rows 3,
	// 5 and 9 the down arrow moves on from 9, the row last clicked, and selects 10 alone.
	const std::vector<std::pair<const char*, std::pair<std::function<void(MultipleSelection*)>,
		std::pair<bool, std::vector<int32>>>>> steps = {
		{"click", {[](auto* t) { t->ClickRow(3); }, {true, {3}}}},
		{"click the same row again", {[](auto* t) { t->ClickRow(3); }, {false, {}}}},
		{"shift-click", {[](auto* t) { t->ClickRow(5, B_SHIFT_KEY); }, {true, {3, 4, 5}}}},
		{"ctrl-click toggles off", {[](auto* t) { t->ClickRow(4, B_CONTROL_KEY); }, {true, {3, 5}}}},
		{"alt-click toggles on", {[](auto* t) { t->ClickRow(9, B_COMMAND_KEY); }, {true, {3, 5, 9}}}},
		{"down arrow", {[](auto* t) { t->Press(B_DOWN_ARROW); }, {true, {10}}}},
		{"shift+down", {[](auto* t) { t->Press(B_DOWN_ARROW, B_SHIFT_KEY); }, {true, {10, 11}}}},
		{"up arrow", {[](auto* t) { t->Press(B_UP_ARROW); }, {true, {10}}}},
		{"Select", {[](auto* t) { t->Do([](BListView* l) { l->Select(7); }); }, {true, {7}}}},
		{"Select again", {[](auto* t) { t->Do([](BListView* l) { l->Select(7); }); }, {false, {}}}},
		{"Select range, extending", {[](auto* t) { t->Do([](BListView* l) { l->Select(2, 4, true); }); }, {true, {2, 3, 4, 7}}}},
		{"Deselect", {[](auto* t) { t->Do([](BListView* l) { l->Deselect(3); }); }, {true, {2, 4, 7}}}},
		{"DeselectExcept", {[](auto* t) { t->Do([](BListView* l) { l->DeselectExcept(4, 7); }); }, {true, {4, 7}}}},
		{"DeselectAll", {[](auto* t) { t->Do([](BListView* l) { l->DeselectAll(); }); }, {true, {}}}},
		{"DeselectAll again", {[](auto* t) { t->Do([](BListView* l) { l->DeselectAll(); }); }, {false, {}}}},
		{"end key", {[](auto* t) { t->Press(B_END); }, {true, {19}}}},
		{"Select out of range", {[](auto* t) { t->Do([](BListView* l) { l->Select(20); l->Select(-1); l->Deselect(99); }); }, {false, {}}}},
	};
	for (auto& step : steps) {
		SCOPED_TRACE(step.first);
		step.second.first(this);
		auto fresh = NewSelections();
		if (step.second.second.first) {
			// ASSERT, because fresh[0] is read next. It also ends the test at the first step that
			// fails, since the later ones build on its selection.
			ASSERT_EQ(fresh.size(), 1u);
			EXPECT_EQ(fresh[0], step.second.second.second);
		} else {
			EXPECT_EQ(fresh.size(), 0u);
		}
	}
}

TEST_F(MultipleSelection, ContentChangesDoNotPostAndIndicesShift)
{
	Do([](BListView* l) { l->Select(5, 6); });
	// Drops the message posted by Select, so that the later counts of 0 cover only the content
	// changes.
	NewSelections();
	BListItem* removed = nullptr;
	Do([&](BListView* l) {
		// Row 2 lies above the selected rows 5 and 6, so they become 4 and 5. The new row at index
		// 0 below moves them back to 5 and 6.
		removed = l->RemoveItem(2);
		EXPECT_EQ(l->CurrentSelection(0), 4);
		EXPECT_EQ(l->CurrentSelection(1), 5);
		// CurrentSelection(n) gives the index of the n-th selected row, and -1 once n is past the
		// last of them.
		EXPECT_EQ(l->CurrentSelection(2), -1);
		l->AddItem(new BStringItem("first"), 0);
		EXPECT_EQ(l->CurrentSelection(0), 5);
		EXPECT_TRUE(l->IsItemSelected(6));
	});
	delete removed;
	EXPECT_EQ(NewSelections().size(), 0u);
	std::vector<BListItem*> rows;
	Do([&](BListView* l) {
		for (int32 i = 0; i < l->CountItems(); i++)
			rows.push_back(l->ItemAt(i));
		// The selected rows go as well, still without a message. The list is empty from here on,
		// so TearDown finds no row to delete twice.
		l->MakeEmpty();
		EXPECT_EQ(l->CountItems(), 0);
		EXPECT_EQ(l->CurrentSelection(0), -1);
	});
	for (BListItem* row : rows)
		delete row;
	EXPECT_EQ(NewSelections().size(), 0u);
}

TEST_F(MultipleSelection, DoubleClickAndEnterInvoke)
{
	// The input helpers take screen coordinates, while Row answers in the list's own.
	BPoint p = Screen(fList, Row(6));
	kit_test::DoubleClick(p.x, p.y);
	ASSERT_TRUE(fWindow->WaitFor(kInvoked, 1));
	EXPECT_EQ(Int32s(*fWindow->Received(kInvoked)[0], "index"), std::vector<int32>{6});
	// The first click of the pair selected the row: one selection message.
	EXPECT_EQ(NewSelections().size(), 1u);
	// Shift extends the selection from row 6 to 6 and 7. Enter then invokes once for both, not
	// once per row.
	Press(B_DOWN_ARROW, B_SHIFT_KEY);
	Press(B_ENTER);
	// WaitFor counts all messages of this code so far, so the second invocation is awaited as 2.
	ASSERT_TRUE(fWindow->WaitFor(kInvoked, 2));
	EXPECT_EQ(Int32s(*fWindow->Received(kInvoked)[1], "index"), (std::vector<int32>{6, 7}));
}

TEST_F(MultipleSelection, BadIndicesAndPoints)
{
	Do([](BListView* l) {
		EXPECT_EQ(l->ItemAt(-1), nullptr);
		EXPECT_EQ(l->ItemAt(20), nullptr);
		EXPECT_EQ(l->RemoveItem(20), nullptr);
		// The cast picks the overload that takes a row and not the one that takes an index.
		EXPECT_EQ(l->RemoveItem((BListItem*)nullptr), false);
		EXPECT_FALSE(l->AddItem(nullptr));
		// This row lives on the stack, so both calls must refuse it: a list that kept it would
		// point to a dead object once the lambda ends.
		BStringItem stray("stray");
		EXPECT_FALSE(l->AddItem(&stray, 99));
		EXPECT_FALSE(l->AddItem(&stray, -1));
		EXPECT_FALSE(l->ItemFrame(20).IsValid());
		EXPECT_EQ(l->IndexOf(BPoint(5, 10000)), -1);
		EXPECT_EQ(l->IndexOf(BPoint(5, -3)), -1);
		EXPECT_FALSE(l->IsItemSelected(42));
		EXPECT_EQ(l->CurrentSelection(-1), -1);
		l->InvalidateItem(77);
		// A start beyond the last row is refused as a whole. A count that runs past the end from a
		// good start is another matter: it is cut at the last row, as ScrollRangeFollowsTheContent
		// shows.
		EXPECT_FALSE(l->RemoveItems(25, 3));
		EXPECT_EQ(l->CountItems(), 20);
	});
}

TEST_F(MultipleSelection, ClickBelowTheRowsDeselects)
{
	std::vector<BListItem*> rows;
	Do([&](BListView* l) {
		for (int32 i = 5; i < l->CountItems(); i++)
			rows.push_back(l->ItemAt(i));
		// Takes rows 5 to 19 and leaves five, so that y 235, clicked below, lies under the last
		// row but still inside the list.
		l->RemoveItems(5, 15);
	});
	for (BListItem* row : rows)
		delete row;
	ClickRow(2);
	// The click on row 2 posts its own message. It is taken here so that the one checked below can
	// only come from the click on the empty part.
	NewSelections();
	Click(fList, BPoint(40, 235));
	auto fresh = NewSelections();
	ASSERT_EQ(fresh.size(), 1u);
	EXPECT_TRUE(fresh[0].empty());
}

// A batch (rows of several heights, a nullptr among them) added at the end of
// a list whose row tops are known, at the end after a removal made them
// stale, at the end of an empty list and in the middle: the rows stand in
// order, each right below the one before.
TEST_F(MultipleSelection, AddListPlacesABatchBelowTheRowsBefore)
{
	struct Case {
		const char* what;
		int32 removeFirst;   // rows removed before the batch (their tops go stale)
		bool emptyFirst;
		int32 at;            // -1: at the end
	};
	const Case cases[] = {
		{"at the end, tops known", 0, false, -1},
		{"at the end, after a removal", 3, false, -1},
		{"into an empty list", 0, true, -1},
		{"in the middle", 0, false, 4},
	};
	// The cases share one list, so each starts with what the last one left: 20 rows grow to 25,
	// lose 3 and become 27, are emptied and become 5, and end as 10.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<BListItem*> gone;
		// A BList holds plain pointers and owns nothing, so the rows outlive it. They stay in
		// fList until a later case or TearDown deletes them.
		BList batch;
		std::vector<BListItem*> expected;
		Locked([&] {
			// Tops known up to the end before anything changes.
			(void)fList->ItemFrame(fList->CountItems() - 1);
			if (c.emptyFirst) {
				for (int32 i = 0; i < fList->CountItems(); i++)
					gone.push_back(fList->ItemAt(i));
				fList->MakeEmpty();
			}
			// A bare 0 would also fit the overload that takes a row pointer; the cast makes it an
			// index.
			for (int32 i = 0; i < c.removeFirst; i++)
				gone.push_back(fList->RemoveItem((int32)0));
			for (int32 i = 0; i < fList->CountItems(); i++)
				expected.push_back(fList->ItemAt(i));
			for (int i = 0; i < 5; i++) {
				// The heights are 10, 17, 24, 31 and 38. The nullptr goes in after the third, so
				// the batch has six entries but only five rows.
				batch.AddItem(new TallItem("tall", 10.0f + 7 * i));
				if (i == 2)
					batch.AddItem(nullptr);
			}
			// Worked out before AddList, which changes the count.
			int32 at = c.at < 0 ? fList->CountItems() : c.at;
			std::vector<BListItem*> added;
			for (int32 i = 0; i < batch.CountItems(); i++) {
				// The list must skip the nullptr and leave no gap, so only real rows go into the
				// expected order.
				if (batch.ItemAt(i) != nullptr)
					added.push_back((BListItem*)batch.ItemAt(i));
			}
			expected.insert(expected.begin() + at, added.begin(), added.end());
			EXPECT_TRUE(c.at < 0 ? fList->AddList(&batch) : fList->AddList(&batch, at));

			// Guards the reads of expected[i] below. Inside a lambda ASSERT leaves only the
			// lambda, so the cleanup after it still runs.
			ASSERT_EQ(fList->CountItems(), (int32)expected.size());
			float top = 0;
			for (int32 i = 0; i < fList->CountItems(); i++) {
				EXPECT_EQ(fList->ItemAt(i), expected[i]) << "row " << i;
				EXPECT_EQ(fList->ItemFrame(i).top, top) << "row " << i;
				top += fList->ItemAt(i)->Height();
			}
			// 38 is the height of a batch's last row. In the last case the batch goes in at 4 of 5
			// rows, so the final row is the one the case before put there, again 38 high.
			EXPECT_EQ(fList->ItemAt(fList->CountItems() - 1)->Height(), 38.0f);
		});
		for (BListItem* row : gone)
			delete row;
	}
}

// A batch fitted ahead off the window's lock lands as AddList would place
// it; when the list's font changed since, or the batch is not the one
// fitted, its rows are fitted again to the font the list has. A row made
// after the others, in a place kept for it, is fitted there.
TEST_F(MultipleSelection, ABatchFittedAheadIsFittedAgainWhenTheFontChanged)
{
	struct Case {
		const char* what;
		float newSize;   // 0: the font stays
		int extraRows;   // rows added to the batch after it was fitted
		int latePlace;   // -1, or the row made last, in the place kept for it
	};
	const Case cases[] = {
		{"the font stays", 0, 0, -1},
		{"the font grew meanwhile", 30, 0, -1},
		{"not the batch fitted", 0, 1, -1},
		{"a row made late in its place", 0, 0, 1},
		{"a row made late in its place, the font grown", 30, 0, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		BListView::Fitting fitting;
		// Begin reads the list's font and so needs the lock; the Fit calls that follow run without
		// it.
		Locked([&] { fitting.Begin(fList->ItemFont()); });
		BList batch;
		for (int i = 0; i < 4; i++) {
			BListItem* row = i == c.latePlace ? nullptr : new BStringItem("fitted");
			batch.AddItem(row);
			// Fit is called for the empty place too, so that its calls stay in step with the
			// entries of the batch.
			fitting.Fit(row, fList);
		}
		if (c.latePlace >= 0) {
			BListItem* late = new BStringItem("made late");
			batch.ReplaceItem(c.latePlace, late);
			// The third argument names the place, since this row is fitted out of turn, after the
			// rows that follow it.
			fitting.Fit(late, fList, c.latePlace);
		}
		// These rows never go through Fit, so the batch has five entries where four were fitted.
		for (int i = 0; i < c.extraRows; i++)
			batch.AddItem(new BStringItem("late"));
		Locked([&] {
			if (c.newSize > 0) {
				BFont font(fList->ItemFont());
				font.SetSize(c.newSize);
				fList->SetFont(&font);
			}
			int32 before = fList->CountItems();
			EXPECT_TRUE(fList->AddList(&batch, fitting));
			ASSERT_EQ(fList->CountItems(), before + batch.CountItems());
			// A row measured with the font the list has now gives the height each batch row must
			// have. It is never added to the list, so it may live on the stack.
			BStringItem probe("probe");
			probe.Update(fList, &fList->ItemFont());
			float top = 0;
			for (int32 i = 0; i < fList->CountItems(); i++) {
				BListItem* row = fList->ItemAt(i);
				EXPECT_EQ(fList->ItemFrame(i).top, top) << "row " << i;
				top += row->Height();
				// Rows from before the batch only add to the running top; their heights are not
				// compared with the probe.
				if (i < before)
					continue;
				EXPECT_EQ(row, batch.ItemAt(i - before));
				EXPECT_EQ(row->Height(), probe.Height()) << "row " << i;
			}
		});
	}
}

// Each change redraws only part of the list (the rows above it stay as they
// were): what shows afterwards is what a full redraw shows, and rows added
// below the visible part redraw no row at all.
TEST_F(MultipleSelection, ARowChangeShowsWhatAFullRedrawShows)
{
	// A change puts the rows it takes out into the vector, to be deleted later. Only CountingItem
	// rows raise fDraws, so rowsDrawn speaks of the rows from Build and not of the BStringItem
	// rows added here.
	struct Case {
		const char* what;
		std::function<void(BListView*, std::vector<BListItem*>*)> change;
		bool rowsDrawn;   // whether any row is drawn again
	};
	const Case cases[] = {
		{"a row appended below the visible part",
			[](BListView* l, auto*) { l->AddItem(new BStringItem("appended")); }, false},
		{"a batch appended below the visible part",
			[](BListView* l, auto*) {
				BList batch;
				batch.AddItem(new BStringItem("batch 1"));
				batch.AddItem(new BStringItem("batch 2"));
				l->AddList(&batch);
			}, false},
		{"a row inserted high up",
			[](BListView* l, auto*) { l->AddItem(new BStringItem("inserted"), 3); }, true},
		{"a batch inserted high up",
			[](BListView* l, auto*) {
				BList batch;
				batch.AddItem(new BStringItem("batch 3"));
				l->AddList(&batch, 2);
			}, true},
		{"a row removed",
			[](BListView* l, auto* gone) { gone->push_back(l->RemoveItem(4)); }, true},
		{"rows removed by index",
			[](BListView* l, auto* gone) {
				// RemoveItems by index does not hand the rows back, so rows 2, 3 and 4 are noted
				// before they go.
				for (int32 i = 2; i < 5; i++)
					gone->push_back(l->ItemAt(i));
				l->RemoveItems(2, 3);
			}, true},
		{"rows removed by a test",
			[](BListView* l, auto* gone) {
				// Takes out each row with a "1" in its text, such as "row 1", "row 12" and "batch
				// 1". The cast holds because every row in this list is a BStringItem or derived
				// from one.
				l->RemoveItems([](const BListItem* row, void*) {
					return strstr(((const BStringItem*)row)->Text(), "1") != nullptr;
				}, nullptr, gone);
			}, true},
		{"a row grew",
			[](BListView* l, auto*) {
				// The height is set on the row first, and InvalidateItem then has the list take it
				// up and move the rows below.
				l->ItemAt(5)->SetHeight(45);
				l->InvalidateItem(5);
			}, true},
		{"the rows below the top few removed",
			[](BListView* l, auto* gone) {
				for (int32 i = 3; i < l->CountItems(); i++)
					gone->push_back(l->ItemAt(i));
				// Leaves three rows. What has to be repainted is the bare space beneath them, so
				// no row is drawn.
				l->RemoveItems(3, l->CountItems() - 3);
			}, false},
	};
	BRect all;
	Locked([&] { all = fWindow->Bounds(); });
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<BListItem*> gone;
		fDraws = 0;
		Locked([&] { c.change(fList, &gone); });
		EXPECT_EQ(fDraws.load() > 0, c.rowsDrawn);
		// The picture is taken before Invalidate, which would paint over anything the partial
		// redraw had left wrong.
		std::vector<uint32> shown = kit_test::WindowPixels(fWindow, all);
		Locked([&] { fList->Invalidate(); });
		EXPECT_TRUE(shown == kit_test::WindowPixels(fWindow, all));
		for (BListItem* row : gone)
			delete row;
	}
}

// A selection redraws only the rows it changed, and only those that show:
// the last visible row, cut by the list's bottom edge, is drawn selected
// and deselected as a full redraw draws it.
TEST_F(MultipleSelection, ASelectionReachingTheLastVisibleRowShowsOnIt)
{
	int32 last = -1;
	BRect all, row;
	Locked([&] {
		all = fWindow->Bounds();
		last = fList->IndexOf(BPoint(5, fList->Bounds().bottom));
		row = fList->ConvertToScreen(fList->ItemFrame(last) & fList->Bounds());
		row.OffsetBy(-fWindow->Frame().left, -fWindow->Frame().top);
	});
	ASSERT_GT(last, 1);
	ASSERT_LT(last, 19) << "the list shows rows below the last visible one";
	// Where the row's own colour shows: right of its text, inside its visible part.
	BPoint spot(row.right - 4, std::floor((row.top + row.bottom) / 2));
	const rgb_color unselected = kit_test::WindowPixel(fWindow, spot.x, spot.y);
	auto differs = [&](rgb_color c) {
		return c.red != unselected.red || c.green != unselected.green || c.blue != unselected.blue;
	};

	struct Case {
		const char* what;
		std::function<void(MultipleSelection*)> change;
		bool selected;   // the last visible row afterwards
	};
	const Case cases[] = {
		{"a click on it", [&](auto* t) { t->ClickRow(last); }, true},
		{"a click above it", [&](auto* t) { t->ClickRow(last - 2); }, false},
		{"the down arrow onto it",
			[&](auto* t) {
				t->ClickRow(last - 1);
				t->Press(B_DOWN_ARROW);
			},
			true},
		{"the up arrow off it", [&](auto* t) { t->Press(B_UP_ARROW); }, false},
		{"a range past the bottom",
			[&](auto* t) { t->Do([&](BListView* l) { l->Select(last - 1, 19); }); }, true},
		{"a range deselected past the bottom",
			[&](auto* t) { t->Do([&](BListView* l) { l->DeselectExcept(0, last - 1); }); }, false},
		{"everything", [&](auto* t) { t->Do([](BListView* l) { l->Select(0, 19); }); }, true},
		{"all but the first", [&](auto* t) { t->Do([](BListView* l) { l->DeselectExcept(0, 0); }); },
			false},
		{"it alone", [&](auto* t) { t->Do([&](BListView* l) { l->Select(last); }); }, true},
		{"nothing", [&](auto* t) { t->Do([](BListView* l) { l->DeselectAll(); }); }, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		c.change(this);
		ASSERT_TRUE(kit_test::WaitForIdle());
		Locked([&] { EXPECT_EQ(fList->IsItemSelected(last), c.selected); });
		EXPECT_EQ(differs(kit_test::WindowPixel(fWindow, spot.x, spot.y)), c.selected);
		std::vector<uint32> before = kit_test::WindowPixels(fWindow, all);
		Locked([&] { fList->Invalidate(); });
		EXPECT_TRUE(before == kit_test::WindowPixels(fWindow, all));
	}
}

class SingleSelection : public ListViewTest {
protected:
	void SetUp() override { Build(B_SINGLE_SELECTION_LIST, 20); }
};

TEST_F(SingleSelection, ModifiersDoNotExtend)
{
	Click(fList, Row(2));
	Click(fList, Row(6), 1, B_SHIFT_KEY);
	Click(fList, Row(8), 1, B_CONTROL_KEY);
	// With one row allowed, a range comes down to its last row, 4, and the wish to extend is
	// ignored. All four changes are read in one go below, in the order they were posted.
	Locked([&] { fList->Select(1, 4, true); });
	auto fresh = NewSelections();
	ASSERT_EQ(fresh.size(), 4u);
	EXPECT_EQ(fresh[0], std::vector<int32>{2});
	EXPECT_EQ(fresh[1], std::vector<int32>{6});
	EXPECT_EQ(fresh[2], std::vector<int32>{8});
	EXPECT_EQ(fresh[3], std::vector<int32>{4});
}

class LongList : public ListViewTest {
protected:
	void SetUp() override { Build(B_MULTIPLE_SELECTION_LIST, 10000); }
};

TEST_F(LongList, OnlyVisibleRowsAreDrawn)
{
	float rowHeight = 0;
	Locked([&] { rowHeight = fList->ItemAt(0)->Height(); });
	// The whole rows that fit, plus one cut off at the top and one at the bottom. For rows 15
	// high, 241 / 15 gives 16, so at most 18 may be drawn.
	int visible = (int)(241 / rowHeight) + 2;
	fDraws = 0;
	Locked([&] { fList->Invalidate(); });
	EXPECT_GT(fDraws.load(), 0);
	EXPECT_LE(fDraws.load(), visible);

	// Far down the list the same holds, and the bar knows where it is.
	fDraws = 0;
	// Row 5000 now stands at the very top, since the 5000 rows above it are all of the same
	// height.
	Locked([&] { fList->ScrollTo(BPoint(0, 5000 * rowHeight)); });
	EXPECT_LE(fDraws.load(), visible);
	Locked([&] {
		EXPECT_EQ(fList->IndexOf(BPoint(5, fList->Bounds().top)), 5000);
		EXPECT_EQ(fList->ScrollBar(B_VERTICAL)->Value(), 5000 * rowHeight);
	});
	// Select-all posts every index once.
	Locked([&] { fList->Select(0, 9999); });
	auto fresh = NewSelections();
	ASSERT_EQ(fresh.size(), 1u);
	ASSERT_EQ(fresh[0].size(), 10000u);
	EXPECT_EQ(fresh[0][9999], 9999);
}

TEST_F(LongList, ScrollRangeFollowsTheContent)
{
	// The -1 values cannot pass for a range, so a GetRange that set nothing would fail the checks.
	float rowHeight = 0, min = -1, max = -1;
	Locked([&] {
		rowHeight = fList->ItemAt(0)->Height();
		fList->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
	});
	float visible = 241;
	EXPECT_EQ(min, 0);
	// The bar's end is the content that does not fit: with rows 15 high, 150000 - 241 = 149759.
	EXPECT_EQ(max, std::ceil(10000 * rowHeight - visible));
	std::vector<BListItem*> rows;
	Locked([&] {
		// Scrolled down first, so that the removal leaves the view beyond the end of the content
		// and the list has to come back to 0.
		fList->ScrollTo(BPoint(0, 1000));
		for (int32 i = 5; i < fList->CountItems(); i++)
			rows.push_back(fList->ItemAt(i));
		// Only 9995 rows follow the first five, so the count of 10000 is cut to what is there.
		// Five rows fit the view, which brings the range to 0.
		fList->RemoveItems(5, 10000);
		fList->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
		EXPECT_EQ(fList->Bounds().top, 0);
	});
	for (BListItem* row : rows)
		delete row;
	EXPECT_EQ(max, 0);
	// Wheel over the list scrolls it once there is room again.
	BList more;
	for (int i = 0; i < 100; i++)
		more.AddItem(new BStringItem("more"));
	Locked([&] { fList->AddList(&more); });
	BPoint p = Screen(fList, BPoint(40, 100));
	kit_test::Wheel(p.x, p.y, 2);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// Two wheel steps of three rows each: 90 for rows 15 high.
	Locked([&] { EXPECT_EQ(fList->Bounds().top, 2 * 3 * rowHeight); });
}

// #pragma mark - the cursor, type-ahead and the keyboard marks

// A key as the display sends it, with the time it was typed: the list reads
// the one-second pause of type-ahead from the messages' "when".
void SendKey(BWindow* window, const char* bytes, bigtime_t when, uint32 modifiers = 0)
{
	BMessage key(B_KEY_DOWN);
	key.AddInt64("when", when);
	key.AddString("bytes", bytes);
	key.AddInt32("key", (uint8)bytes[0]);
	key.AddInt32("raw_char", (uint8)bytes[0]);
	key.AddInt32("modifiers", (int32)modifiers);
	BMessenger(window).SendMessage(&key);
}

TEST_F(MultipleSelection, TheCursorMovesApartFromTheSelection)
{
	ClickRow(3);
	NewSelections();
	struct Step {
		const char* name;
		char key;
		uint32 modifiers;
		int32 cursor;   // afterwards
		bool posts;
		std::vector<int32> selected;   // when it posts
	};
	const Step steps[] = {
		{"Ctrl+Down moves the cursor alone", B_DOWN_ARROW, B_CONTROL_KEY, 4, false, {}},
		{"Ctrl+Down again", B_DOWN_ARROW, B_CONTROL_KEY, 5, false, {}},
		{"Space adds the cursor's row", B_SPACE, 0, 5, true, {3, 5}},
		{"Space again takes it out", B_SPACE, 0, 5, true, {3}},
		{"Insert adds it and moves down", B_INSERT, 0, 6, true, {3, 5}},
		{"Insert on the next one", B_INSERT, 0, 7, true, {3, 5, 6}},
		{"Ctrl+Up leaves the selection", B_UP_ARROW, B_CONTROL_KEY, 6, false, {}},
		{"Insert takes a selected row out", B_INSERT, 0, 7, true, {3, 5}},
		{"Ctrl+End to the last row", B_END, B_CONTROL_KEY, 19, false, {}},
		{"Insert over the last row stays on it", B_INSERT, 0, 19, true, {3, 5, 19}},
		{"Insert there again takes it out", B_INSERT, 0, 19, true, {3, 5}},
		{"Ctrl+Home", B_HOME, B_CONTROL_KEY, 0, false, {}},
		{"a plain arrow selects where the cursor goes", B_DOWN_ARROW, 0, 1, true, {1}},
		{"Shift+Down extends from there", B_DOWN_ARROW, B_SHIFT_KEY, 2, true, {1, 2}},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.name);
		Press(step.key, step.modifiers);
		auto fresh = NewSelections();
		if (step.posts) {
			ASSERT_EQ(fresh.size(), 1u);
			EXPECT_EQ(fresh[0], step.selected);
		} else {
			EXPECT_TRUE(fresh.empty());
		}
		Do([&](BListView* l) { EXPECT_EQ(l->CursorRow(), step.cursor); });
	}
}

TEST_F(MultipleSelection, TheCursorFollowsRowsThatMoveAndGoesWithItsRow)
{
	ClickRow(5);
	std::vector<BListItem*> gone;
	Do([&](BListView* l) {
		l->AddItem(new BStringItem("new first"), 0);
		EXPECT_EQ(l->CursorRow(), 6);
		gone.push_back(l->RemoveItem(6));
		EXPECT_EQ(l->CursorRow(), -1);
	});
	for (BListItem* row : gone)
		delete row;
	// Without a cursor Space and Insert change nothing; an arrow starts anew.
	NewSelections();
	Press(B_SPACE);
	Press(B_INSERT);
	EXPECT_TRUE(NewSelections().empty());
}

class TypeAhead : public ListViewTest {
protected:
	void SetUp() override
	{
		MakeWindow();
		fList = new BListView(BRect(10, 10, 200, 250), "list", B_MULTIPLE_SELECTION_LIST);
		fList->SetSelectionMessage(new BMessage(kSelected));
		for (const char* name :
			{"/ up", "alpha", "Alpine", "alps", "beta", "Beta2", "bets", "10", "1a", "a.b", "zeta"})
			fList->AddItem(new BStringItem(name));
		fWindow->AddChild(fList);
		ShowAndWait();
		Click(fList, Row(0));
		NewSelections();
	}

	std::string CursorText()
	{
		std::string text;
		Locked([&] {
			BStringItem* row = dynamic_cast<BStringItem*>(fList->ItemAt(fList->CursorRow()));
			text = row != nullptr ? row->Text() : "(none)";
		});
		return text;
	}
};

TEST_F(TypeAhead, LettersTypedWithinASecondFindTheNextRowTheyBegin)
{
	struct Typed {
		const char* bytes;
		bigtime_t after;   // microseconds after the key before
		const char* cursor;
	};
	struct Case {
		const char* name;
		std::vector<Typed> keys;
	};
	const bigtime_t kQuick = 300000;
	const bigtime_t kPause = BListView::kTypeAheadPause;
	const Case cases[] = {
		{"one letter finds the first row it begins", {{"a", kPause, "alpha"}}},
		{"more letters narrow it, without regard to case",
			{{"a", kPause, "alpha"}, {"l", kQuick, "alpha"}, {"p", kQuick, "alpha"},
				{"i", kQuick, "Alpine"}}},
		{"a capital finds a small letter",
			{{"A", kPause, "alpha"}, {"L", kQuick, "alpha"}, {"P", kQuick, "alpha"},
				{"S", kQuick, "alps"}}},
		{"the same letter again goes on to the next row it begins",
			{{"b", kPause, "beta"}, {"b", kQuick, "Beta2"}, {"b", kQuick, "bets"},
				{"b", kQuick, "beta"}}},
		{"after a pause of a second a letter starts anew, past the cursor",
			{{"b", kPause, "beta"}, {"e", kQuick, "beta"}, {"t", kQuick, "beta"},
				{"s", kPause, "beta"}}},
		{"just under a second still builds the prefix",
			{{"b", kPause, "beta"}, {"e", kPause - 1, "beta"}, {"t", kPause - 1, "beta"},
				{"s", kPause - 1, "bets"}}},
		{"digits too", {{"1", kPause, "10"}, {"a", kQuick, "1a"}}},
		{"a dot within a prefix", {{"a", kPause, "alpha"}, {".", kQuick, "a.b"}}},
		{"a dot alone is no prefix", {{".", kPause, "/ up"}}},
		{"no row begins so: the cursor stays", {{"q", kPause, "/ up"}}},
		{"past the last row it starts again at the top",
			{{"z", kPause, "zeta"}, {"a", kPause, "alpha"}}},
	};
	bigtime_t when = system_time();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Click(fList, Row(0));
		for (const Typed& key : c.keys) {
			SCOPED_TRACE(key.bytes);
			when += key.after;
			SendKey(fWindow, key.bytes, when);
			ASSERT_TRUE(kit_test::WaitForIdle());
			EXPECT_EQ(CursorText(), key.cursor);
		}
		when += kPause;
	}
}

TEST_F(TypeAhead, AFoundRowIsSelectedAloneAsByAnArrowAndOtherKeysEndThePrefix)
{
	bigtime_t when = system_time();
	SendKey(fWindow, "b", when);
	auto fresh = NewSelections();
	ASSERT_EQ(fresh.size(), 1u);
	EXPECT_EQ(fresh[0], std::vector<int32>{4});
	// An arrow between two letters: "z" starts a new prefix (as "bz" it
	// would find nothing).
	SendKey(fWindow, "\x1f", when + 1000);
	SendKey(fWindow, "z", when + 2000);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorText(), "zeta");
	// Ctrl with a letter is no type-ahead.
	SendKey(fWindow, "a", when + 3000, B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorText(), "zeta");
}

// The marks: black cursor frame with a white line inside, the focus mark in
// the controls' focus colour along the edges, only in the focused list.
TEST_F(MultipleSelection, TheFocusedListShowsItsCursorAndAFocusMark)
{
	const rgb_color kFocus = {49, 61, 225, 255};
	auto pixel = [&](BPoint inList) {
		BPoint w;
		EXPECT_TRUE(fWindow->Lock());
		w = fList->ConvertToParent(inList);   // the scroll view
		w = fScroll->ConvertToParent(w);
		fWindow->Unlock();
		return kit_test::WindowPixel(fWindow, (int32)w.x, (int32)w.y);
	};
	auto same = [](rgb_color a, rgb_color b) {
		return a.red == b.red && a.green == b.green && a.blue == b.blue;
	};
	BRect row;
	BRect bounds;
	// Row 3 selected, the cursor on row 4, which is not.
	ClickRow(3);
	Press(B_DOWN_ARROW, B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	Do([&](BListView* l) {
		row = l->ItemFrame(4);
		bounds = l->Bounds();
	});
	float midY = (row.top + row.bottom) / 2;
	EXPECT_TRUE(same(pixel(BPoint(0, midY)), kFocus));
	EXPECT_TRUE(same(pixel(BPoint(1, midY)), kFocus));
	EXPECT_TRUE(same(pixel(BPoint(bounds.right, bounds.top + 1)), kFocus));
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), make_color(0, 0, 0)));
	EXPECT_TRUE(same(pixel(BPoint(60, row.bottom)), make_color(0, 0, 0)));
	EXPECT_TRUE(same(pixel(BPoint(60, midY)), make_color(255, 255, 255)));

	// On a selected row the frame's white line shows against the blue.
	Press(B_UP_ARROW, B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	Do([&](BListView* l) { row = l->ItemFrame(3); });
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), make_color(0, 0, 0)));
	EXPECT_TRUE(same(pixel(BPoint(60, row.top + 1)), make_color(255, 255, 255)));
	EXPECT_TRUE(same(pixel(BPoint(60, row.top + 3)), kFocus));   // the selection
	// The old cursor row lost its frame.
	Do([&](BListView* l) { row = l->ItemFrame(4); });
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), make_color(255, 255, 255)));

	// A click puts the frame away until the next key.
	ClickRow(8);
	Do([&](BListView* l) { row = l->ItemFrame(8); });
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), kFocus));
	EXPECT_TRUE(same(pixel(BPoint(0, midY)), kFocus));
	Press(B_UP_ARROW);
	Do([&](BListView* l) { row = l->ItemFrame(7); });
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), make_color(0, 0, 0)));

	// Without the keyboard neither mark shows.
	Locked([&] { fList->MakeFocus(false); });
	Do([&](BListView* l) { row = l->ItemFrame(7); });
	EXPECT_TRUE(same(pixel(BPoint(0, midY)), make_color(255, 255, 255)));
	EXPECT_TRUE(same(pixel(BPoint(60, row.top)), kFocus));
}

} // namespace
