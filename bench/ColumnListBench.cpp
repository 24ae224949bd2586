// The column list with file-list-like rows (icon, name, size, date):
// AddList of 100,000 rows against the floor of fitting the same rows to the
// font; a full redraw with 100,000 rows against the same list holding 100;
// select-all of 100,000 rows with its selection message against the floor
// of building and posting such a message alone. Everything runs on the window's thread
// with the window locked, as the kit runs it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "Bitmap.h"
#include "ColumnListView.h"
#include "List.h"
#include "Message.h"
#include "Region.h"
#include "TestDisplay.h"
#include "Window.h"

namespace {

// Shared by all rows; main makes it before any row is drawn.
BBitmap* sIcon = nullptr;

// One row: the constructor makes its texts, Update works out the baseline from the row's height,
// and DrawItemColumn paints one cell at a time.
class BenchRow : public CLVListItem {
public:
	BenchRow(int i)
		: CLVListItem(0, true, true, 20),
		  fName("file-" + std::to_string(i) + ".txt"),
		  fSize(std::to_string(i * 37)),
		  fDate("Tue Dec 22 03:08:00 2026"),
		  fOffset(0)
	{
	}

	void Update(BView* owner, const BFont* font) override
	{
		// Must come first, since the offset below is computed from Height().
		CLVListItem::Update(owner, font);
		font_height fh;
		be_plain_font->GetHeight(&fh);
		// Centres the text line in the row. With a height of 20, an ascent of 12 and a descent of
		// 3, the baseline lies at 12 + (20 - 15) * 0.5 = 14.5 below the top.
		fOffset = std::ceil(fh.ascent) + (Height() - (std::ceil(fh.ascent) + std::ceil(fh.descent))) * 0.5f;
	}

	void DrawItemColumn(BView* owner, BRect cell, int32 column, bool) override
	{
		rgb_color back = IsSelected() ? make_color(49, 61, 225) : make_color(255, 255, 255);
		owner->SetHighColor(back);
		owner->SetLowColor(back);
		owner->FillRect(cell);
		BRegion clip(cell);
		// Keeps a text wider than its column out of the next cell; the nullptr at the end lifts
		// the limit again.
		owner->ConstrainClippingRegion(&clip);
		owner->SetDrawingMode(B_OP_OVER);
		if (column == 0) {
			owner->DrawBitmap(sIcon, BPoint(cell.left + 2, cell.top + 2));
		} else if (column > 0) {
			// The numbers follow the order of the AddColumn calls in main: 0 icon, 1 name, 2 size,
			// 3 date.
			const std::string& text = column == 1 ? fName : column == 2 ? fSize : fDate;
			owner->SetHighColor(0, 0, 0);
			owner->DrawString(text.c_str(), BPoint(cell.left + 2, cell.top + fOffset));
		}
		owner->SetDrawingMode(B_OP_COPY);
		owner->ConstrainClippingRegion(nullptr);
	}

private:
	std::string fName;
	std::string fSize;
	std::string fDate;
	float fOffset;
};

// Takes the selection messages off the window's hands.
class Drain : public BLooper {
public:
	Drain() : BLooper("drain") {}
	void MessageReceived(BMessage*) override {}
};

BWindow* sWindow = nullptr;
ColumnListView* sList = nullptr;

// A BList holds bare pointers and doesn't delete them, so the caller must hand the rows on or
// delete them.
void MakeRows(BList* rows, int count)
{
	for (int i = 0; i < count; i++)
		rows->AddItem(new BenchRow(i));
}

// Empties the list first, so that it holds exactly count rows, and goes back to the top, so that
// each run starts at the same rows.
void Fill(int count)
{
	sList->MakeEmpty();
	BList rows;
	MakeRows(&rows, count);
	sList->AddList(&rows);
	sList->ScrollTo(BPoint(0, 0));
}

// Emptying the list and making new rows happen with the clock stopped, so their cost stays out of
// the figure.
void BM_AddList(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		sList->MakeEmpty();
		BList rows;
		MakeRows(&rows, state.range(0));
		state.ResumeTiming();
		sList->AddList(&rows);
	}
	sList->MakeEmpty();
}

// Fits the same rows again in each round and collects their pointers, which leaves out whatever
// else AddList does.
void BM_FloorFitRows(benchmark::State& state)
{
	BList rows;
	MakeRows(&rows, state.range(0));
	BFont font(be_plain_font);
	std::vector<BListItem*> kept;
	for (auto _ : state) {
		kept.clear();
		// clear() keeps the capacity, so only the first round allocates.
		kept.reserve(rows.CountItems());
		for (int32 i = 0; i < rows.CountItems(); i++) {
			BListItem* row = static_cast<BListItem*>(rows.ItemAt(i));
			row->Update(sList, &font);
			kept.push_back(row);
		}
		benchmark::DoNotOptimize(kept.data());
	}
	// These rows never enter sList, so they are deleted here.
	for (int32 i = 0; i < rows.CountItems(); i++)
		delete static_cast<BListItem*>(rows.ItemAt(i));
}

void BM_FullRedraw(benchmark::State& state)
{
	Fill(state.range(0));
	// Draws what filling the list left pending, so that the first round doesn't pay for it.
	sWindow->UpdateIfNeeded();
	for (auto _ : state) {
		// Invalidate() only marks the area; UpdateIfNeeded() draws it before returning, which puts
		// the drawing inside the timed round.
		sList->Invalidate();
		sWindow->UpdateIfNeeded();
	}
	sList->MakeEmpty();
}

void BM_SelectAll(benchmark::State& state)
{
	Fill(state.range(0));
	for (auto _ : state) {
		// Both ends are included: with 100,000 rows, 0 to 99,999.
		sList->Select(0, sList->CountItems() - 1);
		state.PauseTiming();
		// Untimed, and needed so that the next round again starts with nothing selected.
		sList->DeselectAll();
		state.ResumeTiming();
	}
	sList->MakeEmpty();
}

// What any selection message of that many rows costs: built and posted.
void BM_FloorSelectionMessage(benchmark::State& state)
{
	BMessage model('MLFS');
	BMessenger target = sList->Messenger();
	for (auto _ : state) {
		// A fresh copy each round, because AddInt32 appends: a reused message would hold 200,000
		// indices after the second round.
		BMessage message(model);
		for (int32 i = 0; i < state.range(0); i++)
			message.AddInt32("index", i);
		// Waits for room in the target's queue instead of giving up when it is full.
		target.SendMessage(&message, (BHandler*)nullptr, B_INFINITE_TIMEOUT);
	}
}

BENCHMARK(BM_AddList)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFitRows)->Arg(100000)->Unit(benchmark::kMillisecond);
// The same redraw with few and many rows shows whether its cost grows with the length of the list.
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAll)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FloorSelectionMessage)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	kit_test::UseHeadless(1024, 768);
	benchmark::Initialize(&argc, argv);
	sIcon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
	uint8* bits = static_cast<uint8*>(sIcon->Bits());
	for (int32 i = 0; i < sIcon->BitsLength(); i++)
		bits[i] = (uint8)(i % 7 == 0 ? 0xff : 40 + i % 20);

	// Runs on its own thread, so it can take messages while the benchmarks keep the window's
	// thread busy.
	Drain* drain = new Drain();
	drain->Run();
	BenchWindow* window = new BenchWindow("Column list bench");
	sWindow = window;
	BetterScrollView* container = nullptr;
	// The constructor hands back the scroll view around the list through container; that view, not
	// the list, is added to the window.
	sList = new ColumnListView(BRect(0, 37, 490, 548), &container, nullptr, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST, false, true, true,
		false, B_NO_BORDER, be_plain_font);
	sList->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
	sList->AddColumn(new CLVColumn("Name", 200, 0, 50));
	sList->AddColumn(new CLVColumn("Size", 130, 0, 20));
	sList->AddColumn(new CLVColumn("Date", 130, 0, 20));
	sList->SetSelectionMessage(new BMessage('MLFS'));
	sList->SetTarget(BMessenger(drain));
	window->AddChild(container);
	// Returns once the benchmarks are finished and the window has quit, so the drain is still
	// there for every message they send.
	window->RunBenchmarks();
	// Quit() needs the looper locked, and it also deletes the looper.
	drain->Lock();
	drain->Quit();
	benchmark::Shutdown();
	return 0;
}
