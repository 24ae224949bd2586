// BStatusBar: Update, Reset and their messages, and a bar drawn to the
// value's share of its width.
#include "ControlsTestSupport.h"

#include <cmath>

#include "StatusBar.h"

namespace {

// The tests drive one status bar in a window by direct calls, by messages handed to it and by a
// message posted through the window, then compare its numbers and texts with an expected state.
// The table test runs its cases in order on the same bar, so each expected state builds on the one
// before. The last test reads pixels back from the window to check how far the fill reaches.
class StatusBarTest : public ControlsTest {
protected:
	void SetUp() override
	{
		MakeWindow();
		fBar = new BStatusBar(BRect(10, 10, 210, 30), "status", "Copy File: ", "of 3");
		fWindow->AddChild(fBar);
		ShowAndWait();
	}

	BStatusBar* fBar = nullptr;
};

struct State {
	float value;
	float max;
	const char* text;
	const char* trailing;
	const char* label;
	const char* trailingLabel;
};

// Call it with the window locked. EXPECT_STREQ compares contents and tells NULL from "", so a
// cleared text has to be an empty string and not a null pointer.
void ExpectState(BStatusBar* bar, const State& s)
{
	EXPECT_EQ(bar->CurrentValue(), s.value);
	EXPECT_EQ(bar->MaxValue(), s.max);
	EXPECT_STREQ(bar->Text(), s.text);
	EXPECT_STREQ(bar->TrailingText(), s.trailing);
	EXPECT_STREQ(bar->Label(), s.label);
	EXPECT_STREQ(bar->TrailingLabel(), s.trailingLabel);
}

TEST_F(StatusBarTest, UpdateResetAndTheirMessages)
{
	struct Case {
		const char* what;
		std::function<void(BStatusBar*)> act;
		State after;
	};
	// The order matters: 30, then 20 more gives 50, then a maximum of 40 cuts that to 40. Reset
	// brings the maximum back to 100, which the later cases rely on.
	const Case cases[] = {
		{"update with texts", [](BStatusBar* b) { b->Update(30, "a.txt", "1"); },
			{30, 100, "a.txt", "1", "Copy File: ", "of 3"}},
		{"update keeps texts given as NULL", [](BStatusBar* b) { b->Update(20); },
			{50, 100, "a.txt", "1", "Copy File: ", "of 3"}},
		{"a smaller maximum clamps the value", [](BStatusBar* b) { b->SetMaxValue(40); },
			{40, 40, "a.txt", "1", "Copy File: ", "of 3"}},
		{"updates stop at the maximum", [](BStatusBar* b) { b->Update(1000); },
			{40, 40, "a.txt", "1", "Copy File: ", "of 3"}},
		{"a delta or maximum that is not a number changes nothing",
			[](BStatusBar* b) { b->Update(std::nanf("")); b->SetMaxValue(std::nanf("")); },
			{40, 40, "a.txt", "1", "Copy File: ", "of 3"}},
		{"reset", [](BStatusBar* b) { b->Reset("Deletingfile: "); },
			{0, 100, "", "", "Deletingfile: ", ""}},
		{"set texts", [](BStatusBar* b) { b->SetText("x"); b->SetTrailingText("y"); },
			{0, 100, "x", "y", "Deletingfile: ", ""}},
		{"update message", [](BStatusBar* b) {
			 // No trailing text is in the message, so the "y" of the case before has to survive.
			 BMessage m(B_UPDATE_STATUS_BAR);
			 m.AddFloat("delta", 10);
			 m.AddString("text", "b.txt");
			 b->MessageReceived(&m);
		 },
			{10, 100, "b.txt", "y", "Deletingfile: ", ""}},
		{"reset message", [](BStatusBar* b) {
			 BMessage m(B_RESET_STATUS_BAR);
			 m.AddString("label", "L");
			 m.AddString("trailing_label", "T");
			 b->MessageReceived(&m);
		 },
			{0, 100, "", "", "L", "T"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Locked([&] {
			// Acting and checking share one hold of the lock, so nothing else in the window can
			// change the bar in between.
			c.act(fBar);
			ExpectState(fBar, c.after);
		});
	}
}

TEST_F(StatusBarTest, UpdatePostedToTheBarArrives)
{
	BMessage m(B_UPDATE_STATUS_BAR);
	m.AddFloat("delta", 10);
	// B_OK only says that the message was queued; the wait below lets the window's thread deliver
	// it.
	ASSERT_EQ(fWindow->PostMessage(&m, fBar), B_OK);
	ASSERT_TRUE(kit_test::WaitForIdle());
	Locked([&] { EXPECT_EQ(fBar->CurrentValue(), 10); });
}

TEST_F(StatusBarTest, TheBarFillsItsShare)
{
	rgb_color fill = make_color(49, 61, 225);
	Locked([&] {
		fBar->SetBarColor(fill);
		fBar->Update(25);
	});
	BRect bounds;
	// The bar is a direct child of the window, so its frame is already in the window's
	// coordinates. It is read after the window is shown because the height has changed by then.
	Locked([&] { bounds = fBar->Frame(); });
	float y = bounds.bottom - 4;
	// The bar's inside runs from left + 1 to right - 1.
	float inside = bounds.Width() - 1;
	EXPECT_EQ(kit_test::WindowPixel(fWindow, bounds.left + 2, y), fill);
	// With a frame from 10 to 210, inside is 199 and a quarter of it 49.75, so the fill ends near
	// 60.75. Sampling two pixels to either side keeps clear of rounding at that edge.
	EXPECT_EQ(kit_test::WindowPixel(fWindow, bounds.left + 1 + inside * 0.25f - 2, y), fill);
	EXPECT_EQ(kit_test::WindowPixel(fWindow, bounds.left + 1 + inside * 0.25f + 2, y),
		make_color(255, 255, 255));
	// 25 + 75 reaches the default maximum of 100, so the fill has to run to the right end.
	Locked([&] { fBar->Update(75); });
	EXPECT_EQ(kit_test::WindowPixel(fWindow, bounds.right - 2, y), fill);
	// The frame grew to hold the text line above the bar.
	EXPECT_GT(bounds.Height(), 20);
}

} // namespace
