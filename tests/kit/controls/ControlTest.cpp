// BControl's invoker rules and BButton's input, driven by real clicks and
// keys on the headless display.
#include "ControlsTestSupport.h"

#include "Button.h"
#include "Handler.h"
#include "Looper.h"
#include "WaitUntil.h"

namespace {

// Two different codes, so that the window's log shows which of the two buttons sent a message.
const uint32 kPressed = 'PRSD';
const uint32 kOther = 'OTHR';

class HandlerLog : public Recording<BHandler> {
public:
	HandlerLog() : Recording<BHandler>("log") {}
};

class ButtonTest : public ControlsTest {
protected:
	// The second button lies straight below the first: rows 20 to 44 and 60 to 84 of the window,
	// same left and right edges.
	void SetUp() override
	{
		MakeWindow();
		fButton = new BButton(BRect(20, 20, 119, 44), "button", "Press", new BMessage(kPressed));
		fOther = new BButton(BRect(20, 60, 119, 84), "other", "Other", new BMessage(kOther));
		fWindow->AddChild(fButton);
		fWindow->AddChild(fOther);
		ShowAndWait();
	}

	// Counts what has arrived so far and does not wait. Call it after WaitFor or WaitForIdle, or a
	// message still on its way is missed.
	size_t Presses() { return fWindow->Received(kPressed).size(); }

	BButton* fButton = nullptr;
	BButton* fOther = nullptr;
};

TEST_F(ButtonTest, ClickSendsACopyWithWhenSourceAndLaterFields)
{
	// The field is added after the button was made, so finding it in both messages shows that the
	// button's message is read at each click.
	Locked([&] { fButton->Message()->AddInt32("Device_Number", 7); });
	Click(fButton, BPoint(50, 12));
	Click(fButton, BPoint(50, 12));
	ASSERT_TRUE(fWindow->WaitFor(kPressed, 2));
	auto messages = fWindow->Received(kPressed);
	ASSERT_EQ(messages.size(), 2u);
	for (auto& m : messages) {
		void* source = nullptr;
		EXPECT_EQ(m->FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, fButton);
		EXPECT_GT(m->GetInt64("when", 0), 0);
		EXPECT_EQ(m->GetInt32("Device_Number", -1), 7);
		// One value each: the copy is made afresh from the button's message.
		EXPECT_EQ(Int32s(*m, "Device_Number").size(), 1u);
	}
	EXPECT_EQ(Int32s(*fButton->Message(), "when").size(), 0u);
}

TEST_F(ButtonTest, ReleaseOutsideCancelsAndPressedLookFollowsThePointer)
{
	BPoint inside = Screen(fButton, BPoint(50, 12));
	// 80 down from the button's top is 20 + 80 = 100 in the window, below the other button too,
	// which ends at 84: the release lands on neither.
	BPoint outside = Screen(fButton, BPoint(50, 80));
	// The point is (80, 20) within the button's 100 by 25 pixels. The same point is read idle,
	// held and with the pointer away, so the colours can be compared.
	rgb_color idle = kit_test::PixelAt(inside.x + 30, inside.y + 8);
	kit_test::MouseDown(inside.x, inside.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	rgb_color held = kit_test::PixelAt(inside.x + 30, inside.y + 8);
	EXPECT_LT(held.red, idle.red) << "a held button looks pressed";
	kit_test::MouseMove(outside.x, outside.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(kit_test::PixelAt(inside.x + 30, inside.y + 8), idle);
	kit_test::MouseUp(outside.x, outside.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Presses(), 0u);
	// The pointer was the button's while held: the other button saw nothing.
	EXPECT_EQ(fWindow->Received(kOther).size(), 0u);
}

TEST_F(ButtonTest, KeyboardFocusSpaceAndEnter)
{
	Locked([&] { fButton->MakeFocus(true); });
	kit_test::Key(B_SPACE);
	ASSERT_TRUE(fWindow->WaitFor(kPressed, 1));
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kPressed, 2));
	// Nothing can be waited for when no message is expected, so the test lets the input settle and
	// checks that the count is still 2.
	kit_test::TypeText("x");
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Presses(), 2u);
}

TEST_F(ButtonTest, DefaultButtonTakesEnterWhereverTheFocusIs)
{
	Locked([&] {
		// Default and focus are put on different buttons on purpose: Enter must reach the default
		// one and pass over the focused one.
		fButton->MakeDefault(true);
		fOther->MakeFocus(true);
	});
	EXPECT_TRUE(fButton->IsDefault());
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kPressed));
	EXPECT_EQ(fWindow->Received(kOther).size(), 0u);
	// Making another button the default takes the role from the first, which the next check shows
	// without any call on the first.
	Locked([&] { fOther->MakeDefault(true); });
	EXPECT_FALSE(fButton->IsDefault());
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kOther));
	EXPECT_EQ(Presses(), 1u);
}

TEST_F(ButtonTest, DisabledAndMessagelessButtonsSendNothing)
{
	BButton* bare = nullptr;
	Locked([&] {
		fButton->SetEnabled(false);
		bare = new BButton(BRect(150, 20, 249, 44), "bare", "Bare", nullptr);
		fWindow->AddChild(bare);
	});
	Click(fButton, BPoint(50, 12));
	Click(bare, BPoint(50, 12));
	// Received() without a code covers every logged message, so one sent under an unexpected code
	// would fail the test too.
	EXPECT_EQ(fWindow->Received().size(), 0u);
	Locked([&] { EXPECT_EQ(bare->Invoke(), B_BAD_VALUE); });
}

TEST_F(ButtonTest, TargetsOtherThanTheWindow)
{
	HandlerLog handler;
	Locked([&] {
		// The handler joins the window's looper before it becomes the target, since a handler gets
		// messages through the looper it belongs to.
		fWindow->AddHandler(&handler);
		fButton->SetTarget(&handler);
	});
	Click(fButton, BPoint(50, 12));
	ASSERT_TRUE(WaitUntil([&] { return handler.Count() >= 1; }));
	EXPECT_EQ(Presses(), 0u);

	// A messenger to another looper; an invalid one falls back to the window.
	BLooper* looper = new BLooper("elsewhere");
	HandlerLog remote;
	looper->Lock();
	looper->AddHandler(&remote);
	looper->Unlock();
	looper->Run();
	Locked([&] { fButton->SetTarget(BMessenger(&remote, looper)); });
	Click(fButton, BPoint(50, 12));
	ASSERT_TRUE(WaitUntil([&] { return remote.Count() >= 1; }));
	Locked([&] { fButton->SetTarget(BMessenger()); });
	Click(fButton, BPoint(50, 12));
	ASSERT_TRUE(fWindow->WaitFor(kPressed));

	// Both logs are locals of this test, so each is taken off its looper before it goes out of
	// scope. Quit() is called with the looper locked and also disposes of it, so no Unlock()
	// follows.
	Locked([&] { fWindow->RemoveHandler(&handler); });
	looper->Lock();
	looper->RemoveHandler(&remote);
	looper->Quit();
}

} // namespace
