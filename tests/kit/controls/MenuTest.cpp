// Menu bars: shortcuts with Alt (not Ctrl), menus opened and chosen from by
// clicks, drags and keys, closed by Escape and by clicks elsewhere.
#include "ControlsTestSupport.h"

#include "Menu.h"
#include "MenuBar.h"
#include "MenuItem.h"

namespace {

const uint32 kAbout = 'ABOU';
const uint32 kVersion = 'VERS';
const uint32 kQuit = 'QUIT';
const uint32 kSave = 'SAVE';
const uint32 kUnder = 'UNDR';

// A view under the menus that reports clicks.
class Underneath : public BView {
public:
	Underneath(BRect frame) : BView(frame, "under", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
	{
		// A plain colour that the tests can look for, to tell whether a menu covers a point.
		SetViewColor(0, 160, 0);
	}
	void MouseDown(BPoint) override { Window()->PostMessage(kUnder); }
};

// SetUp stacks a menu bar over a green view that reports clicks. Tests send mouse and key input in
// screen coordinates, wait, then check which messages the window got and whether a menu is open. A
// kUnder message means that a click went past the menus to the view.
class MenuTest : public ControlsTest {
protected:
	void SetUp() override
	{
		MakeWindow();
		fWindow->AddChild(new Underneath(fWindow->Bounds()));
		// The size given here does not matter: once attached, the bar takes the window's width and
		// the height of one line.
		fBar = new BMenuBar(BRect(0, 0, 1, 1), "bar");
		fProject = new BMenu("Project");
		fProject->AddItem(new BMenuItem("About", new BMessage(kAbout), 'A'));
		// Separators count as items, so About is 0, Version 2 and Quit 4. The tests and the
		// "index" field of the messages use these numbers.
		fProject->AddSeparatorItem();
		fProject->AddItem(new BMenuItem("Version", new BMessage(kVersion), 'V'));
		fProject->AddSeparatorItem();
		fProject->AddItem(new BMenuItem("Quit", new BMessage(kQuit), 'Q'));
		fBar->AddItem(fProject);
		BMenu* file = new BMenu("File");
		// The modifier adds to Alt and does not replace it, so this shortcut is Shift+Alt+S.
		fSave = new BMenuItem("Save", new BMessage(kSave), 'S', B_SHIFT_KEY);
		file->AddItem(fSave);
		fBar->AddItem(file);
		// Added after the green view, so that the bar lies in front of it.
		fWindow->AddChild(fBar);
		ShowAndWait();
	}

	BPoint TitlePoint(int32 index)
	{
		BRect frame;
		Locked([&] { frame = fBar->ItemAt(index)->Frame(); });
		return Screen(fBar, BPoint(frame.left + 8, frame.top + 8));
	}

	// A point inside item index of the open Project menu, in screen
	// coordinates: the menu opens under its title.
	BPoint ItemPoint(int32 index)
	{
		BRect item, title;
		Locked([&] {
			// Item frames are needed even before the menu has been opened, so the layout is run
			// here first.
			fProject->_LayoutColumn();
			item = fProject->ItemAt(index)->Frame();
			title = fBar->ItemAt(0)->Frame();
		});
		// Item frames start at the menu's own top, which is one pixel below the title. With a
		// title bottom of 18 and an item from 20 to 38, y is 19 + 29 = 48.
		return Screen(fBar, BPoint(title.left + item.left + 20,
			title.bottom + 1 + (item.top + item.bottom) / 2));
	}

	bool MenuOpen()
	{
		bool open = false;
		Locked([&] { open = fBar->IsMenuOpen(); });
		return open;
	}

	BMenuBar* fBar = nullptr;
	BMenu* fProject = nullptr;
	BMenuItem* fSave = nullptr;
};

TEST_F(MenuTest, BarFitsTheWindowWidthAndOneLine)
{
	Locked([&] {
		BRect frame = fBar->Frame();
		EXPECT_EQ(frame.LeftTop(), BPoint(0, 0));
		EXPECT_EQ(frame.Width(), fWindow->Bounds().Width());
		// Height() is the bottom minus the top, so one is added to count pixels: the bar must be
		// 17 to 22 pixels high.
		EXPECT_GE(frame.Height() + 1, 17);
		EXPECT_LE(frame.Height() + 1, 22);
		EXPECT_EQ(fBar->CountItems(), 2);
		EXPECT_EQ(fProject->CountItems(), 5);
		// FindItem on the bar also looks inside its menus, by label here and by message code in
		// the next check.
		EXPECT_EQ(fBar->FindItem("Quit"), fProject->ItemAt(4));
		EXPECT_EQ(fBar->FindItem(kSave), fSave);
		EXPECT_EQ(fBar->FindItem("nothing"), nullptr);
		EXPECT_EQ(fProject->ItemAt(5), nullptr);
		EXPECT_EQ(fProject->ItemAt(4)->_ShortcutText(), "Alt+Q");
		EXPECT_EQ(fSave->_ShortcutText(), "Shift+Alt+S");
	});
}

TEST_F(MenuTest, ShortcutsTakeAltAndNotCtrl)
{
	kit_test::Shortcut('q', B_COMMAND_KEY);
	ASSERT_TRUE(fWindow->WaitFor(kQuit, 1));
	// Ctrl+key is the focus view's (a text field's Ctrl+A, C, X, V, Z).
	kit_test::Shortcut('q', B_CONTROL_KEY);
	kit_test::Shortcut('a', B_CONTROL_KEY);
	// That a message did not come can only be told once all input has been handled, so the checks
	// for absence wait for idle first.
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(fWindow->Received(kAbout).size(), 0u);
	auto quits = fWindow->Received(kQuit);
	// This one is from Alt+Q; the Ctrl+Q after it added none.
	ASSERT_EQ(quits.size(), 1u);
	EXPECT_EQ(quits[0]->GetInt32("index", -1), 4);
	// Extra modifiers must be held: plain Alt+S is not Shift+Alt+S.
	kit_test::Shortcut('s', B_COMMAND_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(fWindow->Received(kSave).size(), 0u);
	kit_test::Shortcut('S', B_COMMAND_KEY | B_SHIFT_KEY);
	ASSERT_TRUE(fWindow->WaitFor(kSave, 1));
	// A disabled item's shortcut does nothing.
	Locked([&] { fSave->SetEnabled(false); });
	kit_test::Shortcut('S', B_COMMAND_KEY | B_SHIFT_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(fWindow->Received(kSave).size(), 1u);
}

TEST_F(MenuTest, ItemsAddedOrRemovedLaterChangeTheShortcuts)
{
	BMenuItem* added = nullptr;
	Locked([&] {
		added = new BMenuItem("Later", new BMessage('LATR'), 'L');
		fProject->AddItem(added);
	});
	kit_test::Shortcut('l');
	ASSERT_TRUE(fWindow->WaitFor('LATR', 1));
	Locked([&] { fProject->RemoveItem(added); });
	// RemoveItem hands the item back and the caller deletes it. The shortcut pressed next must no
	// longer lead to it.
	delete added;
	kit_test::Shortcut('l');
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(fWindow->Received('LATR').size(), 1u);
}

TEST_F(MenuTest, ClickOpensAndClickOnAnItemChooses)
{
	BPoint title = TitlePoint(0);
	BPoint version = ItemPoint(2);
	// The point is read while the menu is closed. It must be green now, differ while the menu is
	// open, and be green again afterwards.
	rgb_color before = kit_test::PixelAt(version.x, version.y);
	EXPECT_EQ(before, make_color(0, 160, 0));
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(MenuOpen());
	EXPECT_NE(kit_test::PixelAt(version.x, version.y), before) << "the menu shows above the view";
	kit_test::Click(version.x, version.y);
	ASSERT_TRUE(fWindow->WaitFor(kVersion, 1));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(MenuOpen());
	EXPECT_EQ(kit_test::PixelAt(version.x, version.y), before);
	EXPECT_EQ(fWindow->Received(kUnder).size(), 0u);
	EXPECT_EQ(fWindow->Received(kVersion)[0]->GetInt32("index", -1), 2);
}

TEST_F(MenuTest, PressDragAndReleaseChooses)
{
	BPoint title = TitlePoint(0);
	BPoint quit = ItemPoint(4);
	kit_test::MouseMove(title.x, title.y);
	kit_test::MouseDown(title.x, title.y);
	// The pointer travels in six steps with the button held, and the last, 6 / 6, lands exactly on
	// Quit. Releasing there chooses the item without a second click.
	for (int i = 1; i <= 6; i++)
		kit_test::MouseMove(title.x + (quit.x - title.x) * i / 6, title.y + (quit.y - title.y) * i / 6);
	kit_test::MouseUp(quit.x, quit.y);
	ASSERT_TRUE(fWindow->WaitFor(kQuit, 1));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(MenuOpen());
}

TEST_F(MenuTest, EscapeAndClicksElsewhereCloseWithoutChoosing)
{
	BPoint title = TitlePoint(0);
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(MenuOpen());
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(MenuOpen());

	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(MenuOpen());
	// A point well away from the open menu but still over the green view, so a click that got past
	// the menu would show up as kUnder.
	BPoint far = Screen(fBar, BPoint(350, 250));
	kit_test::Click(far.x, far.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(MenuOpen());
	// The closing click went to the menu, not to the view beneath.
	EXPECT_EQ(fWindow->Received(kUnder).size(), 0u);

	// A click on the open menu's own title closes it too.
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(MenuOpen());
	for (uint32 code : {kAbout, kVersion, kQuit, kSave})
		EXPECT_EQ(fWindow->Received(code).size(), 0u);
	// Afterwards clicks reach the view again.
	kit_test::Click(far.x, far.y);
	// No kUnder had arrived up to here, so the first one must come from this last click.
	ASSERT_TRUE(fWindow->WaitFor(kUnder, 1));
}

TEST_F(MenuTest, KeysMoveThroughTheOpenMenu)
{
	BPoint title = TitlePoint(0);
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// Separators are skipped: down, down lands on Version.
	kit_test::Key(B_DOWN_ARROW);
	// The first press lands on About and the second steps over the separator to Version.
	kit_test::Key(B_DOWN_ARROW);
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kVersion, 1));
	// Right moves to the next menu, whose first item Enter chooses.
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	kit_test::Key(B_RIGHT_ARROW);
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kSave, 1));
	EXPECT_EQ(fWindow->Received(kAbout).size(), 0u);
}

TEST_F(MenuTest, PointingAtAnotherTitleSwitchesMenus)
{
	BPoint project = TitlePoint(0), file = TitlePoint(1);
	kit_test::Click(project.x, project.y);
	// A move with no button held is enough, as long as a menu is already open.
	kit_test::MouseMove(file.x, file.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	int32 open = -1;
	Locked([&] { open = fBar->_OpenIndex(); });
	EXPECT_EQ(open, 1);
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForIdle());
}

TEST_F(MenuTest, DisabledItemsAreNotChosen)
{
	Locked([&] { fProject->ItemAt(2)->SetEnabled(false); });
	BPoint title = TitlePoint(0);
	kit_test::Click(title.x, title.y);
	BPoint version = ItemPoint(2);
	kit_test::Click(version.x, version.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// A click on a disabled item neither chooses it nor closes the menu.
	EXPECT_TRUE(MenuOpen());
	EXPECT_EQ(fWindow->Received(kVersion).size(), 0u);
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForIdle());
}

TEST_F(MenuTest, ItemsRemovedWhileTheMenuIsOpenCloseIt)
{
	BPoint title = TitlePoint(0);
	kit_test::Click(title.x, title.y);
	// Highlights About, so that the item deleted below is the one the open menu points at.
	kit_test::Key(B_DOWN_ARROW);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(MenuOpen());
	Locked([&] {
		delete fProject->RemoveItem(0);
		// Takes the whole File menu away, with Save in it, so fSave must not be used after this.
		delete fBar->RemoveItem(1);
	});
	// Checked without waiting: the menu has to be closed by the time the removals return.
	EXPECT_FALSE(MenuOpen());
	// Keys and clicks meanwhile find nothing stale.
	kit_test::Key(B_DOWN_ARROW);
	kit_test::Key(B_ENTER);
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// The title still opens the menu with the items that are left.
	EXPECT_TRUE(MenuOpen());
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(fWindow->Received(kAbout).size(), 0u);
	EXPECT_EQ(fWindow->Received(kSave).size(), 0u);
}

TEST_F(MenuTest, AWindowQuittingWithAMenuOpen)
{
	BPoint title = TitlePoint(0);
	kit_test::Click(title.x, title.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(MenuOpen());
	ASSERT_TRUE(fWindow->Lock());
	// Quit needs the window locked and deletes it, lock included, so no Unlock follows.
	fWindow->Quit();
	// The window is gone, so the fixture's teardown must not find the old pointer.
	fWindow = nullptr;
	EXPECT_TRUE(kit_test::WaitForWindowGone("Controls"));
}

} // namespace
