// Windows and views: input routing, threads and locks, lifetime, layout.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Alert.h"
#include "Application.h"
#include "InterfaceTestSupport.h"
#include "Message.h"
#include "MessageLog.h"
#include "Messenger.h"
#include "WaitUntil.h"

namespace {

// One hook call as InputView saw it. _Event fills in what, where and modifiers; the remaining
// fields stay zero or empty unless the hook that made the event sets them.
struct Event {
	uint32 what;
	BPoint where;
	// A move stores its B_ENTERED_VIEW family code here. A wheel event reuses the field for its
	// vertical delta times ten.
	uint32 transit;
	// Set for presses alone: -1 if the message had no "clicks" field, and 0 in events of other
	// kinds.
	int32 clicks;
	std::string bytes;
	int32 modifiers;
};

// Records its input; the log is read after WaitForIdle.
class InputView : public BView {
public:
	InputView(BRect frame, const char* name, uint32 flags = B_WILL_DRAW)
		: BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, flags)
	{
	}

	// With capture set, the view asks for all pointer events while it handles the press, so later
	// moves and the release come to it even when the pointer is elsewhere.
	void MouseDown(BPoint where) override
	{
		Event e = _Event(B_MOUSE_DOWN, where);
		e.clicks = Window()->CurrentMessage()->GetInt32("clicks", -1);
		events.push_back(e);
		if (capture)
			SetMouseEventMask(B_POINTER_EVENTS);
	}
	void MouseUp(BPoint where) override { events.push_back(_Event(B_MOUSE_UP, where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		Event e = _Event(B_MOUSE_MOVED, where);
		e.transit = transit;
		events.push_back(e);
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		Event e = _Event(B_KEY_DOWN, B_ORIGIN);
		// The length is passed on its own, so a character of several UTF-8 bytes is stored whole:
		// "\xc3\xa9" gives a string of length 2.
		e.bytes.assign(bytes, numBytes);
		events.push_back(e);
		// The key is recorded first, so the log holds it whatever the base class then does with
		// it.
		BView::KeyDown(bytes, numBytes);
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_MOUSE_WHEEL_CHANGED) {
			Event e = _Event(B_MOUSE_WHEEL_CHANGED, B_ORIGIN);
			// The float is scaled before the cast to keep one decimal place: a delta of 3 is
			// stored as 30.
			e.transit = (uint32)(message->GetFloat("be:wheel_delta_y", 0) * 10);
			events.push_back(e);
			return;
		}
		BView::MessageReceived(message);
	}

	// The comparison yields 0 or 1, so the sum is the number of events with that code.
	int Count(uint32 what) const
	{
		int n = 0;
		for (const Event& e : events)
			n += e.what == what;
		return n;
	}

	std::vector<Event> events;
	bool capture = false;

private:
	// Reads the window's current message, so it may be called only from inside a hook, while the
	// message being delivered is still the current one.
	Event _Event(uint32 what, BPoint where)
	{
		Event e{what, where, 0, 0, "", 0};
		e.modifiers = Window()->CurrentMessage()->GetInt32("modifiers", 0);
		// Key and wheel events are logged with B_ORIGIN as a placeholder, so there is no position
		// to compare for them.
		if (what != B_KEY_DOWN && what != B_MOUSE_WHEEL_CHANGED) {
			BPoint messageWhere;
			// The message's "where" is the view's own coordinate too.
			EXPECT_EQ(Window()->CurrentMessage()->FindPoint("where", &messageWhere), B_OK);
			// These are EXPECT checks because gtest's ASSERT macros return without a value, which
			// a function returning an Event cannot do.
			EXPECT_EQ(messageWhere, where);
		}
		return e;
	}
};

// A window whose answer to a quit request is fixed when it is made, and which counts how often it
// was asked. Codes(), from Recording, gives the message codes that the shortcut test filters.
class RecordingWindow : public Recording<BWindow> {
public:
	RecordingWindow(BRect frame, bool agree = true)
		: Recording<BWindow>(frame, "Recording", B_TITLED_WINDOW, 0), fAgree(agree)
	{
	}
	bool QuitRequested() override
	{
		asked++;
		return fAgree;
	}
	// Atomic, because the hook counts on the window's thread while the test reads from its own.
	std::atomic<int> asked{0};

private:
	bool fAgree;
};

class WindowRoutingTest : public WindowTest {
protected:
	// Two views side by side: left (10, 10)-(59, 59), right (100, 10)-(149, 59).
	void TwoViews()
	{
		// Tests aim in screen coordinates, so kLeft + 20 is x 20 in the window and x 10 in the
		// left view. The gap from 60 to 99 belongs to neither view.
		MakeWindow();
		fLeft = new InputView(BRect(10, 10, 59, 59), "left", B_WILL_DRAW | B_NAVIGABLE);
		fRight = new InputView(BRect(100, 10, 149, 59), "right", B_WILL_DRAW | B_NAVIGABLE);
		fWindow->AddChild(fLeft);
		fWindow->AddChild(fRight);
		ShowAndWait();
	}

	// Once added, the views belong to the window, which deletes them with itself. The tests only
	// borrow these pointers.
	InputView* fLeft = nullptr;
	InputView* fRight = nullptr;
};

TEST_F(WindowRoutingTest, ClickReachesTheViewUnderThePointerInItsCoordinates)
{
	TwoViews();
	kit_test::Click(kLeft + 110, kTop + 25);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_EQ(fRight->Count(B_MOUSE_DOWN), 1);
	EXPECT_EQ(fRight->Count(B_MOUSE_UP), 1);
	EXPECT_EQ(fLeft->Count(B_MOUSE_DOWN), 0);
	for (const Event& e : fRight->events) {
		if (e.what == B_MOUSE_DOWN) {
			// The click is at (110, 25) in the window; less the right view's corner (100, 10) that
			// leaves (10, 15).
			EXPECT_EQ(e.where, BPoint(10, 15));
			EXPECT_EQ(e.clicks, 1);
		}
	}
}

TEST_F(WindowRoutingTest, ClicksAreCountedLikeADesktop)
{
	TwoViews();
	// Gives the left view its presses 1 and 2. The next press is 100 pixels away in the right
	// view, so the count starts over there.
	kit_test::DoubleClick(kLeft + 20, kTop + 20);
	// Two presses by the desktop's rule: the second close by counts 2; one
	// far away starts again at 1.
	kit_test::MouseDown(kLeft + 120, kTop + 20);
	kit_test::MouseUp(kLeft + 120, kTop + 20);
	// One pixel off in each direction still counts as the same place, so this press is number 2.
	kit_test::MouseDown(kLeft + 121, kTop + 21);
	kit_test::MouseUp(kLeft + 121, kTop + 21);
	kit_test::MouseDown(kLeft + 30, kTop + 40);
	kit_test::MouseUp(kLeft + 30, kTop + 40);
	ASSERT_TRUE(kit_test::WaitForIdle());
	std::vector<int32> left, right;
	for (const Event& e : fLeft->events) {
		if (e.what == B_MOUSE_DOWN)
			left.push_back(e.clicks);
	}
	for (const Event& e : fRight->events) {
		if (e.what == B_MOUSE_DOWN)
			right.push_back(e.clicks);
	}
	// The last 1 is the press at (30, 40): the press before it was in the right view at (121, 21),
	// too far away to continue the count.
	EXPECT_EQ(left, (std::vector<int32>{1, 2, 1}));
	EXPECT_EQ(right, (std::vector<int32>{1, 2}));
}

TEST_F(WindowRoutingTest, PointerEventsStayWithTheCapturingViewUntilRelease)
{
	TwoViews();
	// Set before any input is sent, so the window's thread finds it true when the press arrives.
	fLeft->capture = true;
	kit_test::MouseMove(kLeft + 20, kTop + 20);
	kit_test::MouseDown(kLeft + 20, kTop + 20);
	// This move ends over the right view with the button still down. The left view should hear it
	// as B_OUTSIDE_VIEW.
	kit_test::MouseMove(kLeft + 120, kTop + 20);
	kit_test::MouseUp(kLeft + 120, kTop + 20);
	// The only move made after the release, needed to show that the capture has ended.
	kit_test::MouseMove(kLeft + 121, kTop + 20);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_EQ(fLeft->Count(B_MOUSE_UP), 1);
	EXPECT_EQ(fRight->Count(B_MOUSE_UP), 0);
	bool sawOutside = false;
	for (const Event& e : fLeft->events) {
		if (e.what == B_MOUSE_MOVED && e.transit == B_OUTSIDE_VIEW)
			sawOutside = true;
		if (e.what == B_MOUSE_UP) {
			// The release at (120, 20) in the window is (110, 10) from the left view's corner,
			// well outside its own 50 by 50 pixels. Captured events keep the view's coordinates
			// and are not clamped to its bounds.
			EXPECT_EQ(e.where, BPoint(110, 10));
		}
	}
	EXPECT_TRUE(sawOutside);
	// After the release the right view hears the pointer again.
	ASSERT_FALSE(fRight->events.empty());
	// The check for an empty log must come first, since back() on an empty vector is undefined.
	EXPECT_EQ(fRight->events.back().what, (uint32)B_MOUSE_MOVED);
}

TEST_F(WindowRoutingTest, MovesTellViewsWhenThePointerEntersAndLeaves)
{
	TwoViews();
	kit_test::MouseMove(kLeft + 20, kTop + 20);
	kit_test::MouseMove(kLeft + 25, kTop + 20);
	kit_test::MouseMove(kLeft + 120, kTop + 20);
	kit_test::MouseMove(kLeft + 500, kTop + 500);   // off the window
	ASSERT_TRUE(kit_test::WaitForIdle());
	std::vector<uint32> left, right;
	for (const Event& e : fLeft->events)
		left.push_back(e.transit);
	for (const Event& e : fRight->events)
		right.push_back(e.transit);
	// Four moves make five events. The first two enter the left view and stay inside it; the third
	// crosses over, giving the left view its exit and the right view its entry; the fourth leaves
	// the window, so the right view gets its exit.
	EXPECT_EQ(left, (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW}));
	EXPECT_EQ(right, (std::vector<uint32>{B_ENTERED_VIEW, B_EXITED_VIEW}));
}

TEST_F(WindowRoutingTest, WheelGoesToTheViewUnderThePointer)
{
	TwoViews();
	// No move comes first, so the position sent with the wheel has to pick the view, not an
	// earlier pointer position.
	kit_test::Wheel(kLeft + 120, kTop + 20, 3);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_EQ(fRight->Count(B_MOUSE_WHEEL_CHANGED), 1);
	EXPECT_EQ(fRight->events.back().transit, 30u);
	EXPECT_EQ(fLeft->Count(B_MOUSE_WHEEL_CHANGED), 0);
}

TEST_F(WindowRoutingTest, KeysGoToTheFocusAndTabMovesItAlongNavigableViews)
{
	MakeWindow();
	InputView* a = new InputView(BRect(0, 0, 9, 9), "a", B_WILL_DRAW | B_NAVIGABLE);
	// Lies between the other two but lacks B_NAVIGABLE, so Tab has to step over it.
	InputView* b = new InputView(BRect(20, 0, 29, 9), "b", B_WILL_DRAW);
	InputView* c = new InputView(BRect(40, 0, 49, 9), "c", B_WILL_DRAW | B_NAVIGABLE);
	fWindow->AddChild(a);
	fWindow->AddChild(b);
	fWindow->AddChild(c);
	ShowAndWait();
	Locked([&] { a->MakeFocus(); });
	// Two characters in three bytes: one for "h", two for the accented letter. Two key events are
	// expected, so the bytes of a character must arrive together.
	kit_test::TypeText("h\xc3\xa9");
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_EQ(a->Count(B_KEY_DOWN), 2);
	EXPECT_EQ(a->events[1].bytes, "\xc3\xa9");

	std::vector<BView*> focus;
	for (int i = 0; i < 3; i++) {
		kit_test::Key(B_TAB);
		// Each key must be handled before the focus is read, or the loop would record the focus
		// from before the Tab.
		ASSERT_TRUE(kit_test::WaitForIdle());
		focus.push_back(fWindow->CurrentFocus());
	}
	kit_test::Key(B_TAB, B_SHIFT_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	focus.push_back(fWindow->CurrentFocus());
	// Starting from a, the three Tabs go to c, wrap round to a and reach c again; the Tab with
	// Shift then steps back to a.
	EXPECT_EQ(focus, (std::vector<BView*>{c, a, c, a}));
	EXPECT_EQ(b->Count(B_KEY_DOWN), 0);
	EXPECT_TRUE(a->IsFocus());
}

TEST_F(WindowRoutingTest, ShortcutsTakeAltCtrlKeysGoToTheFocusAndEnterToTheDefaultButton)
{
	RecordingWindow* window = new RecordingWindow(BRect(kLeft, kTop, kLeft + 199, kTop + 149));
	fWindow = window;
	InputView* field = new InputView(BRect(0, 0, 49, 19), "field");
	InputView* button = new InputView(BRect(0, 30, 49, 49), "button");
	fWindow->AddChild(field);
	fWindow->AddChild(button);
	// Registered with a capital S but without B_SHIFT_KEY, and pressed below as a small s. The
	// next line has it the other way round. The case of the letter must not matter; only the
	// modifiers tell the two shortcuts apart.
	fWindow->AddShortcut('S', B_COMMAND_KEY, new BMessage('SAVE'));
	fWindow->AddShortcut('s', B_COMMAND_KEY | B_SHIFT_KEY, new BMessage('SVAS'));
	fWindow->AddShortcut('x', B_COMMAND_KEY, new BMessage('XXXX'));
	// Removed before the window is shown, so 'XXXX' must never turn up among the codes.
	fWindow->RemoveShortcut('x', B_COMMAND_KEY);
	ShowAndWait();
	Locked([&] {
		field->MakeFocus();
		fWindow->SetDefaultButton(button);
	});
	kit_test::Shortcut('s', B_COMMAND_KEY);
	kit_test::Shortcut('s', B_CONTROL_KEY);   // no shortcut: the focus view's
	kit_test::Shortcut('S', B_COMMAND_KEY | B_SHIFT_KEY);
	kit_test::Shortcut('x', B_COMMAND_KEY);   // removed: the focus view gets it
	kit_test::TypeText("s");
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(kit_test::WaitForIdle());
	{
		std::vector<uint32> shortcuts;
		// The window's log can hold other messages too, so only the three shortcut codes are
		// picked out, in the order they came.
		for (uint32 what : window->Codes()) {
			if (what == 'SAVE' || what == 'SVAS' || what == 'XXXX')
				shortcuts.push_back(what);
		}
		EXPECT_EQ(shortcuts, (std::vector<uint32>{'SAVE', 'SVAS'}));
	}
	std::vector<std::string> typed;
	for (const Event& e : field->events)
		typed.push_back(e.bytes);
	// In order: the s pressed with Control, the x whose shortcut was removed, and the typed s.
	// Enter is absent although the field has the focus, because the default button takes it.
	EXPECT_EQ(typed, (std::vector<std::string>{"s", "x", "s"}));
	ASSERT_EQ(button->Count(B_KEY_DOWN), 1);
	EXPECT_EQ(button->events.back().bytes, std::string(1, B_ENTER));
}

TEST_F(WindowRoutingTest, FloatingWindowsLieAboveNormalOnes)
{
	MakeWindow("Normal");
	InputView* below = new InputView(fWindow->Bounds(), "below");
	fWindow->AddChild(below);
	// Covers (50, 50) to (149, 99) of the normal window, so the two clicks below can tell the
	// windows apart.
	BWindow* floating = new BWindow(BRect(kLeft + 50, kTop + 50, kLeft + 149, kTop + 99), "Floating",
		B_FLOATING_WINDOW, B_NOT_RESIZABLE);
	InputView* above = new InputView(floating->Bounds(), "above");
	floating->AddChild(above);
	floating->Show();
	ShowAndWait();   // the normal window is shown last, yet stays below
	// (60, 60) lies in both windows and must go to the floating one; (10, 10) lies in the normal
	// window alone.
	kit_test::Click(kLeft + 60, kTop + 60);
	kit_test::Click(kLeft + 10, kTop + 10);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(above->Count(B_MOUSE_DOWN), 1);
	EXPECT_EQ(below->Count(B_MOUSE_DOWN), 1);
	std::vector<kit_test::WindowInfo> windows = kit_test::Windows();
	ASSERT_EQ(windows.size(), 2u);
	// The list runs from front to back, so the floating window is expected at index 0 although it
	// was shown first.
	EXPECT_EQ(windows[0].title, "Floating");
	EXPECT_TRUE(windows[0].floating);
	// fWindow is the normal window, so this second one is closed by the test itself. Quit() has to
	// be called with the window locked.
	ASSERT_TRUE(floating->Lock());
	floating->Quit();
}

// ---- threads and locks ----

TEST_F(WindowTest, DrawRunsOnTheWindowThreadWithTheWindowLocked)
{
	MakeWindow();
	PaintView* view = new PaintView(fWindow->Bounds());
	fWindow->AddChild(view);
	ShowAndWait();
	// Taken after the first drawing has settled, so a higher count later can only come from the
	// Invalidate below.
	int before = view->draws.load();
	// Invalidated from this thread (with the lock), drawn on the window's.
	std::thread other([&] {
		ASSERT_TRUE(fWindow->Lock());
		view->Invalidate();
		fWindow->Unlock();
	});
	// Joined before the wait, so the invalidation has been made by the time the test waits for the
	// window to go idle.
	other.join();
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_GT(view->draws.load(), before);
	EXPECT_FALSE(view->wrongThread.load());
	EXPECT_FALSE(view->unlocked.load());
}

TEST_F(WindowTest, AnotherThreadsLockWaitsForTheHolder)
{
	MakeWindow();
	ShowAndWait();
	ASSERT_TRUE(fWindow->Lock());
	status_t whileHeld = B_OK;
	// The timeout is in microseconds, so this gives up after 50 ms. It needs another thread
	// because a looper's lock can be taken again by the thread that holds it; from this thread the
	// call would simply succeed. The join ends while the lock is still held.
	std::thread([&] { whileHeld = fWindow->LockWithTimeout(50000); }).join();
	EXPECT_EQ(whileHeld, B_TIMED_OUT);
	std::atomic<bool> got{false};
	std::thread waiter([&] {
		if (fWindow->Lock()) {
			got = true;
			fWindow->Unlock();
		}
	});
	// The waiter may get to Lock() before or after this line. It must obtain the lock either way,
	// so the test does not depend on the timing.
	fWindow->Unlock();
	waiter.join();
	EXPECT_TRUE(got.load());
}

TEST_F(WindowTest, ManyInvalidatesMakeOneRedrawOfOnlyTheViewsTheyTouch)
{
	MakeWindow();
	PaintView* a = new PaintView(BRect(0, 0, 49, 49));
	PaintView* b = new PaintView(BRect(100, 0, 149, 49));
	PaintView* hidden = new PaintView(BRect(0, 100, 49, 149));
	fWindow->AddChild(a);
	fWindow->AddChild(b);
	fWindow->AddChild(hidden);
	hidden->Hide();
	ShowAndWait();
	EXPECT_EQ(hidden->draws.load(), 0);
	// Counted after the first drawing, so only redraws caused by the calls below make a
	// difference.
	int drawsA = a->draws.load(), drawsB = b->draws.load();
	// Drawing needs the window's lock, so nothing can be drawn between these calls while the lock
	// is held. That makes an exact count of one redraw possible.
	Locked([&] {
		// Each call marks a strip one pixel wide. The column i % 50 runs from 0 to 49 twice, so
		// the strips together cover the whole view, which is why the one update is (0, 0, 49, 49).
		for (int i = 0; i < 100; i++)
			a->Invalidate(BRect(i % 50, 0, i % 50, 49));
		hidden->Invalidate();
	});
	EXPECT_EQ(a->draws.load(), drawsA + 1);
	EXPECT_EQ(a->lastUpdate, BRect(0, 0, 49, 49));
	EXPECT_EQ(b->draws.load(), drawsB);
	EXPECT_EQ(hidden->draws.load(), 0);
}

// ---- lifetime ----

std::atomic<int> sDestroyed{0};
// Kept outside the views, which are gone by the time the counts are checked, and atomic because
// the window's thread changes them.
std::atomic<int> sDetached{0};

class CountedView : public BView {
public:
	CountedView(BRect frame) : BView(frame, "counted", B_FOLLOW_NONE, B_WILL_DRAW) {}
	~CountedView() override { sDestroyed++; }
	void DetachedFromWindow() override
	{
		// Counts only while Window() still answers: the hook must run before the view loses its
		// link to the window.
		if (Window() != nullptr)
			sDetached++;
	}
};

TEST_F(WindowTest, AQuittingWindowDetachesAndDeletesItsViews)
{
	// The counters outlive a test, so they are reset here to let the test be repeated in one
	// process.
	sDestroyed = 0;
	sDetached = 0;
	MakeWindow("Quitting");
	CountedView* outer = new CountedView(BRect(0, 0, 99, 99));
	// Nested views, so that the count of three proves the whole tree is detached and deleted, not
	// just the window's direct child.
	outer->AddChild(new CountedView(BRect(10, 10, 19, 19)));
	outer->AddChild(new CountedView(BRect(30, 10, 39, 19)));
	fWindow->AddChild(outer);
	ShowAndWait();
	BMessenger(fWindow).SendMessage(B_QUIT_REQUESTED);   // as the close box does
	ASSERT_TRUE(kit_test::WaitForWindowGone("Quitting"));
	// Polled, since the views are destroyed on another thread and the window may vanish from the
	// list before the last destructor has run.
	ASSERT_TRUE(WaitUntil([] { return sDestroyed.load() == 3; }));
	EXPECT_EQ(sDetached.load(), 3);
	EXPECT_FALSE(BLooper::IsValid(fWindow));
	// The window has deleted itself; clearing the pointer keeps anything that runs later from
	// using it.
	fWindow = nullptr;
}

TEST_F(WindowTest, ARefusedQuitRequestKeepsTheWindow)
{
	// The false makes QuitRequested() refuse.
	RecordingWindow* window = new RecordingWindow(BRect(kLeft, kTop, kLeft + 99, kTop + 99), false);
	fWindow = window;
	ShowAndWait();
	BMessenger(fWindow).SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// Asked exactly once: this shows that the window survived by refusing and not because the
	// request never reached it.
	EXPECT_EQ(window->asked.load(), 1);
	EXPECT_TRUE(kit_test::FindWindow("Recording"));
}

TEST_F(WindowTest, AThreadWaitingForTheLockOfAQuittingWindowIsRefused)
{
	MakeWindow("Closing");
	ShowAndWait();
	ASSERT_TRUE(fWindow->Lock());
	// Starts at -1 so that a waiter that never stored an answer differs from one that was refused
	// (0) or got the lock (1).
	std::atomic<int> result{-1};
	std::atomic<bool> started{false};
	// The waiter works from this copy, so it does not read the fixture's member, which is cleared
	// at the end of the test.
	BWindow* window = fWindow;
	std::thread waiter([&] {
		// Set just before Lock(), the closest the test can get to knowing that the waiter is
		// blocked. If the waiter is a little late, its Lock() must still fail.
		started = true;
		result = window->Lock() ? 1 : 0;
	});
	// Quit from this thread while the waiter is blocked (or about to be).
	ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
	// Called with the lock held, as Quit() requires. It ends the window, so a waiter must be woken
	// with a refusal and not with the lock.
	fWindow->Quit();
	waiter.join();
	EXPECT_EQ(result.load(), 0);
	EXPECT_TRUE(kit_test::WaitForWindowGone("Closing"));
	fWindow = nullptr;
}

TEST_F(WindowTest, TheApplicationsQuitReachesItsWindows)
{
	// Only one BApplication can exist, so one is made only when there is none yet. Otherwise app
	// stays null and the delete at the end does nothing.
	BApplication* app = be_app != nullptr ? nullptr : new BApplication("application/x-vnd.kit-test");
	MakeWindow("Registered");
	ShowAndWait();
	ASSERT_TRUE(be_app->Lock());
	// Called directly under the application's lock instead of through a message, so no running
	// application loop is needed.
	EXPECT_TRUE(be_app->QuitRequested());
	be_app->Unlock();
	EXPECT_TRUE(kit_test::WaitForWindowGone("Registered"));
	fWindow = nullptr;
	delete app;
}

// ---- windows being built while the application quits ----

// One thread opens it, others wait for it.
class Latch {
public:
	void Open()
	{
		{
			// The flag changes under the lock, so a waiter cannot test it, find it closed and then
			// miss the notification before going to sleep.
			std::lock_guard<std::mutex> guard(fLock);
			fOpen = true;
		}
		// Notifies after the inner block has released the lock, so woken threads do not run
		// straight into it. All are woken, because the latch stays open for everyone.
		fOpened.notify_all();
	}
	void Wait()
	{
		std::unique_lock<std::mutex> guard(fLock);
		// The predicate handles both a wakeup without a cause and a latch opened before Wait() was
		// called, which returns at once.
		fOpened.wait(guard, [this] { return fOpen; });
	}

private:
	std::mutex fLock;
	std::condition_variable fOpened;
	bool fOpen = false;
};

// The pause runs in the body of the constructor, after BWindow's own constructor has finished. The
// window is therefore already known to the application while its builder is still inside new.
class PausingWindow : public BWindow {
public:
	PausingWindow(BRect frame, const std::function<void()>& pause)
		: BWindow(frame, "Being built", B_TITLED_WINDOW, 0)
	{
		// An empty std::function tests as false, so a case that pauses elsewhere passes nullptr
		// here.
		if (pause)
			pause();
	}
};

// Pauses in its own constructor, that is, with the window finished but the view not yet added to
// it.
class PausingView : public BView {
public:
	PausingView(BRect frame, const std::function<void()>& pause, std::atomic<bool>* attached)
		: BView(frame, "made late", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fAttached(attached)
	{
		if (pause)
			pause();
	}
	void AttachedToWindow() override { *fAttached = true; }

private:
	// Points at a flag owned by the test, because the view is deleted with its window before the
	// flag is checked.
	std::atomic<bool>* fAttached;
};

// Opens the latch when the application's quit asks it, which the quit does
// only after it has looked at the windows registered before it.
class LatchWindow : public BWindow {
public:
	LatchWindow(BRect frame, Latch* latch)
		: BWindow(frame, "Asked second", B_TITLED_WINDOW, 0), fLatch(latch)
	{
	}
	bool QuitRequested() override
	{
		fLatch->Open();
		return true;
	}

private:
	Latch* fLatch;
};

// Where the builder stops: inside the window's constructor, or after it while the first view is
// being made.
enum class BuildPause { kInWindowConstructor, kBetweenViews };

struct BuildRace {
	const char* name;
	BuildPause pause;
};

class WindowBuiltWhileQuitting : public ::testing::TestWithParam<BuildRace> {};

// Another thread builds a window, stopping while the window is registered
// but not complete; the application's quit meets it there and passes on to
// the next window, whose QuitRequested lets the builder go on. The window
// must still be there for its builder, and the quit closes it once shown.
TEST_P(WindowBuiltWhileQuitting, TheBuilderFinishesAndTheQuitClosesTheWindow)
{
	// The test makes, runs and deletes an application of its own, so none may be left from an
	// earlier test.
	ASSERT_EQ(be_app, nullptr);
	BApplication* app = new BApplication("application/x-vnd.kit-test");
	Latch registered, asked;
	// Tells the test that the window is registered, then holds the builder until the quit has
	// reached the second window.
	auto pause = [&] {
		registered.Open();
		asked.Wait();
	};
	const BuildPause where = GetParam().pause;
	std::atomic<bool> attached{false};
	// A plain bool, like the pointer below: the builder writes both, and the test reads them only
	// after the join.
	bool aliveAfterPause = false;
	BWindow* built = nullptr;
	std::thread builder([&] {
		BRect frame(50, 50, 249, 199);
		built = new PausingWindow(frame,
			where == BuildPause::kInWindowConstructor ? std::function<void()>(pause) : nullptr);
		BView* view = new PausingView(BRect(0, 0, 199, 149),
			where == BuildPause::kBetweenViews ? std::function<void()>(pause) : nullptr,
			&attached);
		// Gone here, the window would be use after free below.
		aliveAfterPause = BLooper::IsValid(built);
		// A window that is gone must not be touched. The view has no parent yet, so the builder
		// still owns it and deletes it here.
		if (!aliveAfterPause) {
			delete view;
			return;
		}
		built->AddChild(view);
		built->Show();
	});
	// The second window may be made only now. Registered earlier, it would be asked before the
	// unfinished one and would release the builder too soon.
	registered.Wait();
	LatchWindow* second = new LatchWindow(BRect(300, 50, 399, 149), &asked);
	second->Show();
	// Posted before Run(), so the quit is waiting when the loop starts. Run() then handles it on
	// this thread and returns when the application has quit.
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	// The join must precede the checks, as the builder's results are not otherwise synchronised
	// with this thread.
	builder.join();

	EXPECT_TRUE(aliveAfterPause) << "the quit deleted a window its builder was still making";
	// Shows that the builder got as far as adding its view to a window that was still alive.
	EXPECT_TRUE(attached.load());
	EXPECT_FALSE(BLooper::IsValid(built));
	EXPECT_FALSE(BLooper::IsValid(second));
	EXPECT_TRUE(kit_test::Windows().empty());
	delete app;
}

// The name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores, hence the names without spaces.
INSTANTIATE_TEST_SUITE_P(Races, WindowBuiltWhileQuitting,
	::testing::Values(BuildRace{"InItsConstructor", BuildPause::kInWindowConstructor},
		BuildRace{"BetweenItsViews", BuildPause::kBetweenViews}),
	[](const ::testing::TestParamInfo<BuildRace>& info) { return std::string(info.param.name); });

// Builds a window on its own thread, in a message, and leaves it unshown.
class BuildingLooper : public BLooper {
public:
	BuildingLooper() : BLooper("builder") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'BILD') {
			BLooper::MessageReceived(message);
			return;
		}
		built = new BWindow(BRect(50, 50, 149, 149), "Left unshown", B_TITLED_WINDOW, 0);
		// Opened after built is stored, so whoever returns from Wait() sees the pointer. The
		// handler may still be on its way out then, and the quit has to cope with that.
		done.Open();
	}
	BWindow* built = nullptr;
	Latch done;
};

// Who built the window: a looper that lives on after its message, or a thread that no longer
// exists when the quit comes.
enum class Builder { kLoopersMessage, kThreadThatEnded };

struct UnshownCase {
	const char* name;
	Builder builder;
};

class WindowLeftUnshown : public ::testing::TestWithParam<UnshownCase> {};

// A window built and never shown is complete once its builder's message is
// over, or its builder has ended: the quit closes it and does not wait on.
TEST_P(WindowLeftUnshown, TheQuitClosesItOnceItsBuilderIsDone)
{
	ASSERT_EQ(be_app, nullptr);
	BApplication* app = new BApplication("application/x-vnd.kit-test");
	BWindow* built = nullptr;
	BuildingLooper* looper = nullptr;
	if (GetParam().builder == Builder::kLoopersMessage) {
		looper = new BuildingLooper;
		// Starts the looper's thread, without which the posted message would never be handled and
		// the Wait() below would not return.
		looper->Run();
		ASSERT_EQ(looper->PostMessage('BILD'), B_OK);
		looper->done.Wait();
		built = looper->built;
	} else {
		std::thread builder([&] {
			built = new BWindow(BRect(50, 50, 149, 149), "Left unshown", B_TITLED_WINDOW, 0);
		});
		// The builder has ended before the quit is posted, so no one remains who could show the
		// window.
		builder.join();
	}
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	EXPECT_FALSE(BLooper::IsValid(built));
	// The looper is no window, so the test ends it itself. Quit() needs the lock, and in the
	// thread case there is no looper to end.
	if (looper != nullptr && looper->Lock())
		looper->Quit();
	delete app;
}

INSTANTIATE_TEST_SUITE_P(Races, WindowLeftUnshown,
	::testing::Values(UnshownCase{"ByALoopersMessage", Builder::kLoopersMessage},
		UnshownCase{"ByAThreadThatEnded", Builder::kThreadThatEnded}),
	[](const ::testing::TestParamInfo<UnshownCase>& info) { return std::string(info.param.name); });

// Asks a question (an alert, waited for on the window's thread) when told,
// once go is open.
class AskingWindow : public BWindow {
public:
	AskingWindow(BRect frame, Latch* entered, Latch* go, std::atomic<int32>* answer)
		: BWindow(frame, "Asking", B_TITLED_WINDOW, 0), fEntered(entered), fGo(go), fAnswer(answer)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'ASK') {
			BWindow::MessageReceived(message);
			return;
		}
		// Reports that the window's thread is inside a message, then keeps it there. Until fGo
		// opens, the window can handle nothing else, a quit request included.
		fEntered->Open();
		fGo->Wait();
		// Go() without an invoker blocks this thread until the alert is answered or closed. It
		// returns the button's index, or -1 when the alert was closed without a choice.
		BAlert* alert = new BAlert("Question", "Go on?", "Yes", "No");
		*fAnswer = alert->Go();
	}

private:
	Latch* fEntered;
	Latch* fGo;
	std::atomic<int32>* fAnswer;
};

// A busy window asks its question after the quit has begun (and has found
// it busy): the quit closes the question too, so that the window can go,
// instead of waiting on it for ever.
TEST(Races, AQuestionAskedAfterTheQuitBeganIsClosedByIt)
{
	ASSERT_EQ(be_app, nullptr);
	BApplication* app = new BApplication("application/x-vnd.kit-test");
	Latch entered, asked;
	// Starts at -2, which is neither a button (0 or 1) nor the -1 of a closed alert, so an answer
	// that was never stored shows up.
	std::atomic<int32> answer{-2};
	// Its QuitRequested() opens asked, the latch the other window waits on. The question can
	// therefore come only once the quit is under way.
	LatchWindow* first = new LatchWindow(BRect(300, 50, 399, 149), &asked);
	first->Show();
	AskingWindow* asking = new AskingWindow(BRect(50, 50, 249, 199), &entered, &asked, &answer);
	asking->Show();
	ASSERT_EQ(BMessenger(asking).SendMessage('ASK'), B_OK);
	// The quit is posted only when the asking window is known to be in its handler; otherwise the
	// quit might close it before it had begun.
	entered.Wait();
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();

	// The alert was closed without a button, so the answer came from the quit and not from a
	// choice.
	EXPECT_EQ(answer.load(), -1);
	EXPECT_FALSE(BLooper::IsValid(asking));
	EXPECT_TRUE(kit_test::Windows().empty());
	delete app;
}

// ---- the view tree ----

TEST_F(WindowTest, AViewHasOneParentAtATime)
{
	MakeWindow();
	BView* parent = new BView(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	BView* other = new BView(BRect(100, 0, 149, 99), "other", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, 0);
	fWindow->AddChild(parent);
	fWindow->AddChild(other);
	parent->AddChild(child);
	other->AddChild(child);            // refused: it has a parent
	fWindow->AddChild(child);          // refused too
	parent->AddChild(parent);          // itself
	child->AddChild(parent);           // its own ancestor
	parent->AddChild(nullptr);
	// None of the five refused calls above may have moved the child or altered a list of children.
	EXPECT_EQ(child->Parent(), parent);
	EXPECT_EQ(other->CountChildren(), 0);
	EXPECT_EQ(fWindow->CountChildren(), 2);
	// A view added straight to the window has no parent view, so Parent() is null although
	// Window() is set.
	EXPECT_EQ(parent->Parent(), (BView*)nullptr);
	EXPECT_EQ(fWindow->FindView("child"), child);
	// Asking the wrong parent fails and leaves the child where it is, which the successful removal
	// on the next line confirms.
	EXPECT_FALSE(other->RemoveChild(child));
	EXPECT_TRUE(parent->RemoveChild(child));
	// Removal undoes the link to the window too, and the child then belongs to the test until it
	// is added again.
	EXPECT_EQ(child->Window(), (BWindow*)nullptr);
	other->AddChild(child);            // free again: accepted
	EXPECT_EQ(child->Parent(), other);
	EXPECT_EQ(child->Window(), fWindow);
	EXPECT_EQ(other->ChildAt(0), child);
	// Siblings follow the order in which they were added.
	EXPECT_EQ(parent->NextSibling(), other);
}

TEST_F(WindowTest, AViewRemovedWhileDrawingIsNotDrawn)
{
	MakeWindow();
	PaintView* victim = new PaintView(BRect(50, 0, 99, 49));
	// Runs on the window's thread with the window locked, so it may change the tree in the middle
	// of a drawing pass. It captures victim by reference to clear the test's own pointer.
	PaintView* first = new PaintView(BRect(0, 0, 49, 49), [&](BView* v, BRect) {
		// True only while victim is a direct child of the window, and so for the first drawing
		// alone: later ones find the pointer null.
		if (victim != nullptr && victim->Parent() == nullptr && victim->Window() != nullptr) {
			v->Window()->RemoveChild(victim);
			// RemoveChild() hands the view back to the caller, who must delete it. The drawing
			// pass must not go on using its pointer.
			delete victim;
			victim = nullptr;
		}
	});
	// Added before victim, so it is drawn first and can remove a view whose turn is still to come.
	fWindow->AddChild(first);
	fWindow->AddChild(victim);
	ShowAndWait();
	EXPECT_EQ(victim, (PaintView*)nullptr);
	EXPECT_EQ(fWindow->CountChildren(), 1);
}

// A mode and the frame a child should have after its parent has grown.
struct ResizeCase {
	const char* name;
	uint32 mode;
	BRect expected;
};

TEST_F(WindowTest, ResizingModesFollowTheParentsEdges)
{
	// A parent 100 by 100 grows by 20 by 10; each child starts at (10, 10)-(29, 29).
	const std::vector<ResizeCase> cases = {
		{"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29)},
		{"none", B_FOLLOW_NONE, BRect(10, 10, 29, 29)},
		{"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 49, 39)},
		{"all sides", B_FOLLOW_ALL_SIDES, BRect(10, 10, 49, 39)},
		{"left right, top", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 49, 29)},
		{"top bottom, right", B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT, BRect(30, 10, 49, 39)},
		{"centres", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 39, 34)},
	};
	MakeWindow();
	// B_FOLLOW_NONE keeps the window from resizing the parent, so ResizeBy() is the only change
	// the children see.
	BView* parent = new BView(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, B_FRAME_EVENTS);
	std::vector<BView*> children;
	for (const ResizeCase& c : cases) {
		BView* child = new BView(BRect(10, 10, 29, 29), c.name, c.mode, 0);
		parent->AddChild(child);
		children.push_back(child);
	}
	fWindow->AddChild(parent);
	ASSERT_TRUE(fWindow->Lock());
	parent->ResizeBy(20, 10);
	fWindow->Unlock();
	// The children were made in the order of the cases, so one index serves both. Following right
	// and bottom moves the whole view, 10 + 20 = 30 and 10 + 10 = 20. Following all sides moves
	// only the far edges, from 29 to 49 and 39. Centring moves it by half the growth, 10 and 5, to
	// (20, 15).
	for (size_t i = 0; i < cases.size(); i++)
		EXPECT_EQ(children[i]->Frame(), cases[i].expected) << cases[i].name;
}

TEST_F(WindowTest, CoordinatesConvertThroughParentsScrollingAndTheWindow)
{
	MakeWindow();
	BView* parent = new BView(BRect(10, 20, 109, 119), "parent", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(5, 5, 54, 54), "child", B_FOLLOW_NONE, 0);
	parent->AddChild(child);
	fWindow->AddChild(parent);
	ASSERT_TRUE(fWindow->Lock());
	// The offsets add up: 10 + 5 + 1 = 16 across and 20 + 5 + 2 = 27 down.
	EXPECT_EQ(child->ConvertToScreen(BPoint(1, 2)), BPoint(kLeft + 16, kTop + 27));
	EXPECT_EQ(child->ConvertFromScreen(BPoint(kLeft + 16, kTop + 27)), BPoint(1, 2));
	EXPECT_EQ(child->ConvertToParent(BRect(0, 0, 9, 9)), BRect(5, 5, 14, 14));
	parent->ScrollTo(BPoint(3, 4));
	// Scrolling the parent by (3, 4) shifts its children the opposite way: 16 - 3 = 13 and 27 - 4
	// = 23.
	EXPECT_EQ(child->ConvertToScreen(BPoint(1, 2)), BPoint(kLeft + 13, kTop + 23));
	// Scrolling moves the origin of the bounds and keeps the size, here still 100 by 100, since
	// both edges of a BRect are inclusive.
	EXPECT_EQ(parent->Bounds(), BRect(3, 4, 102, 103));
	EXPECT_EQ(fWindow->Frame(), BRect(kLeft, kTop, kLeft + 199, kTop + 149));
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 199, 149));
	fWindow->Unlock();
}

TEST_F(WindowTest, PulsesReachViewsThatAskForThem)
{
	struct PulseView : BView {
		PulseView(BRect r, uint32 flags) : BView(r, "pulse", B_FOLLOW_NONE, flags) {}
		void Pulse() override
		{
			// The hook must run on the window's own thread, like its other hooks.
			EXPECT_EQ(find_thread(nullptr), Window()->Thread());
			pulses++;
		}
		std::atomic<int> pulses{0};
	};
	MakeWindow();
	PulseView* wants = new PulseView(BRect(0, 0, 9, 9), B_PULSE_NEEDED);
	// The trailing underscore is needed because not is a reserved word in C++, another spelling of
	// the ! operator.
	PulseView* not_ = new PulseView(BRect(20, 0, 29, 9), 0);
	fWindow->AddChild(wants);
	fWindow->AddChild(not_);
	// In microseconds, so a pulse every 20 ms; the three awaited below take about 60 ms.
	fWindow->SetPulseRate(20000);
	EXPECT_EQ(fWindow->PulseRate(), 20000);
	ShowAndWait();
	EXPECT_TRUE(WaitUntil([&] { return wants->pulses.load() >= 3; }));
	// Checked after the other view has had at least three pulses, so a pulse sent to every view
	// would have shown by now.
	EXPECT_EQ(not_->pulses.load(), 0);
}

TEST_F(WindowTest, ResizingTheWindowResizesItsViewsAndImage)
{
	MakeWindow();
	PaintView* view = new PaintView(fWindow->Bounds(), [](BView* v, BRect) {
		v->SetHighColor(0, 0, 255);
		v->FillRect(v->Bounds());
	}, "all", B_FOLLOW_ALL_SIDES);
	fWindow->AddChild(view);
	ShowAndWait();
	// ResizeTo() takes the right and bottom edges of the bounds, so 299 by 199 means 300 by 200
	// pixels.
	Locked([&] { fWindow->ResizeTo(299, 199); });
	EXPECT_EQ(view->Frame(), BRect(0, 0, 299, 199));
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow(fWindow, &info));
	EXPECT_EQ(info.frame, BRect(kLeft, kTop, kLeft + 299, kTop + 199));
	// The new bottom right pixel, outside the old 200 by 150 image. It is blue only if the image
	// grew and the view drew its new area.
	EXPECT_PIXEL(fWindow, 299, 199, make_color(0, 0, 255));
}

} // namespace

namespace {

TEST_F(WindowTest, OddFramesStillMakeWindowsThatDraw)
{
	struct Case {
		const char* name;
		BRect frame;
		BRect expected;
	};
	// A frame whose right and bottom lie before its left and top becomes a single pixel at (10,
	// 10). The wide frame keeps its full 100000 pixels, whatever the image behind it can hold.
	for (const Case& c : {Case{"inverted", BRect(10, 10, 5, 5), BRect(10, 10, 10, 10)},
			 Case{"wider than any image", BRect(0, 0, 99999, 9), BRect(0, 0, 99999, 9)}}) {
		SCOPED_TRACE(c.name);
		MakeWindow(c.name, B_TITLED_WINDOW, 0, c.frame);
		PaintView* view = new PaintView(BRect(0, 0, 9, 9), [](BView* v, BRect) {
			v->SetHighColor(255, 0, 0);
			v->FillRect(v->Bounds());
		});
		fWindow->AddChild(view);
		ShowAndWait();
		EXPECT_EQ(fWindow->Frame(), c.expected);
		EXPECT_GE(view->draws.load(), 1);
		// The top left pixel is the one place that even the window of a single pixel has.
		EXPECT_PIXEL(fWindow, 0, 0, make_color(255, 0, 0));
		// Called by hand so that each round starts without a window; gtest calls it once more
		// after the test.
		TearDown();
	}
}

} // namespace
