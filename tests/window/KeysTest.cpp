// The keys people know, in the main window: Ctrl+A, C, X, V and Z act on a
// focused path field and open nothing, while the menu's shortcuts stay on
// Alt (the command key), also with a field focused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VantoHarness.h"

using namespace vanto_test;

namespace {

struct Key {
	const char* bytes;
	uint32 modifiers;
};

// As the desktop sends them: Ctrl with a letter brings the letter itself.
const Key kCtrlA = {"a", B_CONTROL_KEY};
const Key kCtrlC = {"c", B_CONTROL_KEY};
const Key kCtrlX = {"x", B_CONTROL_KEY};
const Key kCtrlV = {"v", B_CONTROL_KEY};
const Key kCtrlZ = {"z", B_CONTROL_KEY};
const Key kCtrlShiftZ = {"z", B_CONTROL_KEY | B_SHIFT_KEY};
const Key kCtrlY = {"y", B_CONTROL_KEY};
const Key kHome = {"\x01", 0};
const Key kEnd = {"\x04", 0};

void Press(const Key& key)
{
	kit_test::KeyDown(key.bytes, key.modifiers);
	kit_test::KeyUp(key.bytes, key.modifiers);
}

// The version alert is the only window without a title.
bool AlertShown()
{
	for (const kit_test::WindowInfo& info : kit_test::Windows()) {
		if (info.title.empty())
			return true;
	}
	return false;
}

BTextControl* Field(VantoHarness& vanto, int32 pane)
{
	return pane == 2 ? vanto.Window()->rightPathField : vanto.Window()->leftPathField;
}

// A click in a path field: the main window is active and the field has the
// focus.
void ClickField(VantoHarness& vanto, int32 pane)
{
	BPoint where = vanto.ScreenPoint(Field(vanto, pane), BPoint(100, 7));
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	bool focused = false;
	vanto.Locked([&] { focused = Field(vanto, pane)->IsFocus(); });
	ASSERT_TRUE(focused);
}

struct FieldCase {
	const char* name;
	std::vector<Key> keys;   // after "/usr/share" was set, the caret at its end
	const char* expected;
};

TEST(Keys, CtrlKeysActOnTheFocusedPathFieldAndOpenNothing)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ClickField(vanto, 1);

	const FieldCase cases[] = {
		{"Ctrl+A selects all: a letter replaces it", {kCtrlA, {"/", 0}}, "/"},
		{"Ctrl+C copies, Ctrl+V pastes", {kCtrlA, kCtrlC, kEnd, kCtrlV}, "/usr/share/usr/share"},
		{"Ctrl+X cuts", {kCtrlA, kCtrlX}, ""},
		{"Ctrl+X then Ctrl+V puts it where the caret is", {kCtrlA, kCtrlX, {"/", 0}, kCtrlV},
			"//usr/share"},
		{"Ctrl+V replaces the selection", {kCtrlA, kCtrlC, kCtrlV, kCtrlV}, "/usr/share/usr/share"},
		{"Ctrl+C with nothing selected keeps the clipboard", {kCtrlA, kCtrlC, kHome, kCtrlC, kCtrlV},
			"/usr/share/usr/share"},
		{"Ctrl+Z takes back a run of typing at once", {{"/", 0}, {"d", 0}, kCtrlZ}, "/usr/share"},
		{"Ctrl+Z takes back a cut", {kCtrlA, kCtrlX, kCtrlZ}, "/usr/share"},
		{"Ctrl+Z takes back a paste", {kCtrlA, kCtrlC, kEnd, kCtrlV, kCtrlZ}, "/usr/share"},
		{"Ctrl+Z goes back edit by edit", {{"/", 0}, kHome, {"x", 0}, kCtrlZ}, "/usr/share/"},
		{"Ctrl+Shift+Z and Ctrl+Y redo", {{"/", 0}, kHome, {"x", 0}, kCtrlZ, kCtrlZ, kCtrlShiftZ,
			kCtrlY}, "x/usr/share/"},
		// The case before left edits to take back: SetText starts anew.
		{"Ctrl+Z reaches no edit from before SetText", {kCtrlZ}, "/usr/share"},
	};
	for (const FieldCase& c : cases) {
		SCOPED_TRACE(c.name);
		vanto.Locked([&] { Field(vanto, 1)->SetText("/usr/share"); });
		for (const Key& key : c.keys)
			Press(key);
		ASSERT_TRUE(kit_test::WaitForIdle());
		EXPECT_EQ(vanto.PathText(1), c.expected);
		EXPECT_TRUE(WindowsTitled(kAboutTitle).empty());
		EXPECT_FALSE(AlertShown());
		bool focused = false;
		vanto.Locked([&] { focused = Field(vanto, 1)->IsFocus(); });
		EXPECT_TRUE(focused);
	}
}

TEST(Keys, APathCopiedInOneFieldPastesIntoTheOther)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ClickField(vanto, 1);
	vanto.Locked([&] { Field(vanto, 1)->SetText("/usr/lib"); });
	Press(kCtrlA);
	Press(kCtrlC);
	ClickField(vanto, 2);
	Press(kCtrlA);
	Press(kCtrlV);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(vanto.PathText(2), "/usr/lib");
	EXPECT_EQ(vanto.PathText(1), "/usr/lib");
}

// With a path field focused, Alt with the menu's letters still chooses the
// menu's items, and leaves the field's text alone.
TEST(Keys, TheMenusShortcutsStayOnAlt)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	BLooper* window = vanto.Window();
	struct Case {
		char letter;
		const char* opens;   // what appears; nullptr: the application quits
	};
	const Case cases[] = {{'a', "the about window"}, {'v', "the version alert"}, {'q', nullptr}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string("Alt+") + c.letter);
		ClickField(vanto, 1);
		vanto.Locked([&] { Field(vanto, 1)->SetText("/usr/share"); });
		kit_test::Shortcut(c.letter, B_COMMAND_KEY);
		if (c.letter == 'a') {
			ASSERT_TRUE(WaitUntil([] { return WindowsTitled(kAboutTitle).size() == 1; }));
			ASSERT_TRUE(kit_test::WaitForIdle());
			EXPECT_EQ(vanto.PathText(1), "/usr/share");
			ASSERT_TRUE(CloseWindow(kAboutTitle));
		} else if (c.letter == 'v') {
			// The alert holds the main window until it goes: no WaitForIdle.
			ASSERT_TRUE(WaitUntil(AlertShown));
			kit_test::Key(B_ESCAPE);
			ASSERT_TRUE(WaitUntil([] { return !AlertShown(); }));
			ASSERT_TRUE(kit_test::WaitForIdle());
			EXPECT_EQ(vanto.PathText(1), "/usr/share");
		} else {
			EXPECT_TRUE(kit_test::WaitForWindowGone("Vanto"));
			EXPECT_TRUE(WaitUntil([&] { return vanto.App() == nullptr; }));
			EXPECT_TRUE(WaitUntil([&] { return !BLooper::IsValid(window); }));
		}
	}
}

}  // namespace
