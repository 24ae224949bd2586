// The keys people know, in the main window: Ctrl+A, C, X, V and Z act on a
// focused path field and open nothing, while the menu's shortcuts stay on
// Alt (the command key), also with a field focused. The command keys send
// their buttons' codes and act on the pane with the keyboard; the cursor,
// type-ahead, Insert and Space in a pane; dialogs and the about window keep
// their keys and answer Escape.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageCodes.h"
#include "TempDir.h"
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

// #pragma mark - commands by key

const char kRenameTitle[] = "Enter new name for File or Directory";
const char kMakeDirTitle[] = "Enter new name Directory";

struct CommandKey {
	char bytes;
	int32 functionKey;   // with B_FUNCTION_KEY
	uint32 modifiers;
};

void PressKey(const CommandKey& key) { kit_test::Key(key.bytes, key.modifiers, key.functionKey); }

bool Exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

// Two real directories, shown in the panes from the start.
class KeyCommands : public ::testing::Test {
protected:
	KeyCommands()
	{
		for (const char* name : {"copy-me", "move-me", "delete-f8", "delete-key", "rename-f2",
				 "rename-shift-f6", "stays"})
			fLeft.Write(name, name);
		fLeft.MakeDir("sub");
		fLeft.Write("sub/inner", "");
		fVanto = std::make_unique<VantoHarness>(fLeft.Path().c_str(), fRight.Path().c_str());
	}

	void SetUp() override
	{
		if (!fVanto->Usable())
			GTEST_SKIP() << "this process already has a display of another size";
		ASSERT_TRUE(fVanto->Started());
	}

	// Until the commands' workers and the listings after them are through.
	bool Settled()
	{
		return WaitUntil([&] {
			return VantoWindow::RunningCommands() == 0 && fVanto->Pane(1)->RunningListings() == 0
				&& fVanto->Pane(2)->RunningListings() == 0;
		}) && kit_test::WaitForIdle();
	}

	// Types text into the dialog with this title, in place of what it shows,
	// then Tab to "Okay" and Space, as Enter in the field does nothing.
	void AnswerDialog(const char* title, const char* text)
	{
		ASSERT_TRUE(kit_test::WaitForWindow(title));
		ASSERT_TRUE(WaitUntil([&] {
			kit_test::WindowInfo info;
			return kit_test::FindWindow(title, &info) && info.active;
		}));
		Press(kCtrlA);
		kit_test::TypeText(text);
		kit_test::Key(B_TAB);
		kit_test::Key(B_SPACE);
		ASSERT_TRUE(kit_test::WaitForWindowGone(title));
	}

	int32 Selected(int32 pane)
	{
		int32 count = 0;
		fVanto->Locked([&] {
			ColumnListView* list = fVanto->Pane(pane)->fileList;
			while (list->CurrentSelection(count) >= 0)
				count++;
		});
		return count;
	}

	int32 FocusedPane()
	{
		int32 pane = 0;
		fVanto->Locked([&] {
			BView* focus = fVanto->Window()->CurrentFocus();
			pane = focus == FileWindow->fileList ? 1 : focus == FileWindow2->fileList ? 2 : 0;
		});
		return pane;
	}

	TempDir fLeft;
	TempDir fRight;
	std::unique_ptr<VantoHarness> fVanto;
};

// Each key sends its button's code, and the command it starts acts on the
// pane whose list has the keyboard, on real files.
TEST_F(KeyCommands, EachKeySendsItsButtonsCodeAndDoesItsCommand)
{
	const std::string left = fLeft.Path(), right = fRight.Path();
	struct Case {
		const char* name;
		CommandKey key;
		uint32 code;
		const char* click;              // the left pane's row clicked first
		std::function<void()> answer;   // after the key: a dialog's answer
		std::function<bool()> done;
	};
	Case cases[] = {
		{"F5 copies", {B_FUNCTION_KEY, B_F5_KEY, 0}, MCDE, "copy-me", nullptr,
			[&] { return Exists(right + "/copy-me") && Exists(left + "/copy-me"); }},
		{"F6 moves", {B_FUNCTION_KEY, B_F6_KEY, 0}, MMFE, "move-me", nullptr,
			[&] { return Exists(right + "/move-me") && !Exists(left + "/move-me"); }},
		{"F8 deletes", {B_FUNCTION_KEY, B_F8_KEY, 0}, MDFD, "delete-f8", nullptr,
			[&] { return !Exists(left + "/delete-f8"); }},
		{"Delete deletes", {B_DELETE, 0, 0}, MDFD, "delete-key", nullptr,
			[&] { return !Exists(left + "/delete-key"); }},
		{"F2 renames", {B_FUNCTION_KEY, B_F2_KEY, 0}, MRFD, "rename-f2",
			[&] { AnswerDialog(kRenameTitle, "renamed-f2"); },
			[&] { return Exists(left + "/renamed-f2") && !Exists(left + "/rename-f2"); }},
		{"Shift+F6 renames", {B_FUNCTION_KEY, B_F6_KEY, B_SHIFT_KEY}, MRFD, "rename-shift-f6",
			[&] { AnswerDialog(kRenameTitle, "renamed-shift-f6"); },
			[&] { return Exists(left + "/renamed-shift-f6"); }},
		{"F7 makes a directory", {B_FUNCTION_KEY, B_F7_KEY, 0}, MMDC, "stays",
			[&] { AnswerDialog(kMakeDirTitle, "made"); },
			[&] {
				struct stat st;
				return stat((left + "/made").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
			}},
		{"Ctrl+A selects all but the parent row", {'a', 0, B_CONTROL_KEY}, MSAL, "stays", nullptr,
			[&] {
				int32 rows = 0;
				fVanto->Locked([&] { rows = fVanto->Pane(1)->fileList->CountItems(); });
				return Selected(1) == rows - 1;
			}},
		{"Ctrl+Shift+A selects none", {'A', 0, B_CONTROL_KEY | B_SHIFT_KEY}, MDSA, "stays", nullptr,
			[&] { return Selected(1) == 0; }},
		{"Backspace goes up", {B_BACKSPACE, 0, 0}, MGPD, "inner", nullptr,
			[&] { return fVanto->PathText(1) == left; }},
		{"Alt+Up goes up", {B_UP_ARROW, 0, B_COMMAND_KEY}, MGPD, "inner", nullptr,
			[&] { return fVanto->PathText(1) == left; }},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.name);
		char bytes[2] = {c.key.bytes, 0};
		EXPECT_EQ(VantoWindow::KeyCommand(bytes, c.key.functionKey, c.key.modifiers, false),
			c.code);
		std::string shown = strcmp(c.click, "inner") == 0 ? left + "/sub" : left;
		if (fVanto->PathText(1) != shown) {
			ASSERT_TRUE(fVanto->ShowDirectory(1, shown));
		}
		ASSERT_TRUE(fVanto->ClickRow(1, c.click));
		ASSERT_EQ(FocusedPane(), 1);
		int32 listed = fVanto->Completed(1);
		PressKey(c.key);
		if (c.answer)
			c.answer();
		ASSERT_TRUE(Settled());
		EXPECT_TRUE(WaitUntil(c.done));
		// A rename's thread asks for both panes to be listed again after the
		// dialog has gone: the next case's click waits for that listing.
		if (c.code == MRFD) {
			ASSERT_TRUE(fVanto->WaitRelisted(1, listed));
		}
		ASSERT_TRUE(Settled());
	}
	EXPECT_TRUE(Exists(left + "/stays"));
}

// In a path field the keys that edit text edit it: Backspace and Delete do
// not go up or delete, Ctrl+A selects the text; the F keys still act.
TEST_F(KeyCommands, InAPathFieldTheEditingKeysEditTheText)
{
	const std::string left = fLeft.Path();
	ASSERT_TRUE(fVanto->ClickRow(1, "stays"));
	fVanto->ClickPathField(1);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_EQ(FocusedPane(), 0);
	kit_test::Key(B_END);
	kit_test::Key(B_BACKSPACE);
	kit_test::Key(B_HOME);
	kit_test::Key(B_DELETE);
	ASSERT_TRUE(Settled());
	EXPECT_EQ(fVanto->PathText(1), left.substr(1, left.size() - 2));
	EXPECT_TRUE(Exists(left + "/stays"));
	EXPECT_EQ(fVanto->IndexOf(1, "stays") > 0, true);
	for (bool textField : {true, false}) {
		EXPECT_EQ(VantoWindow::KeyCommand("\x7f", B_DELETE, 0, textField), textField ? 0u : MDFD);
		EXPECT_EQ(VantoWindow::KeyCommand("\x08", B_BACKSPACE, 0, textField),
			textField ? 0u : MGPD);
		EXPECT_EQ(VantoWindow::KeyCommand("a", 'a', B_CONTROL_KEY, textField),
			textField ? 0u : MSAL);
		EXPECT_EQ(VantoWindow::KeyCommand("\x10", B_F5_KEY, 0, textField), MCDE);
	}
	// F5 from the field copies the active pane's selection.
	kit_test::Key(B_FUNCTION_KEY, 0, B_F5_KEY);
	ASSERT_TRUE(Settled());
	EXPECT_TRUE(WaitUntil([&] { return Exists(fRight.Path("stays")); }));
}

// Tab takes the keyboard, and with it the keys' commands, to the other
// pane, whose list then shows the focus mark in place of the first.
TEST_F(KeyCommands, TabMovesTheKeyboardAndTheFocusMarkToTheOtherPane)
{
	fRight.Write("from-right", "r");
	ASSERT_TRUE(WaitUntil([&] { return fVanto->IndexOfEntry(2, "from-right") > 0; }));
	ASSERT_TRUE(fVanto->ClickRow(2, "from-right"));
	ASSERT_TRUE(fVanto->ClickRow(1, "stays"));
	int32 active = 0;
	fVanto->Locked([&] { active = fVanto->Window()->activePane; });
	ASSERT_EQ(active, 1);

	// The left edge of each list, half way down, in the window.
	auto edge = [&](int32 pane) {
		BPoint where;
		fVanto->Locked([&] {
			ColumnListView* list = fVanto->Pane(pane)->fileList;
			BRect bounds = list->Bounds();
			where = list->ConvertToScreen(BPoint(bounds.left, (bounds.top + bounds.bottom) / 2));
			fVanto->Window()->ConvertFromScreen(&where);
		});
		return kit_test::WindowPixel(fVanto->Window(), (int32)where.x, (int32)where.y);
	};
	const rgb_color kMark = {49, 61, 225, 255};
	const rgb_color kWhite = {255, 255, 255, 255};
	EXPECT_EQ(edge(1), kMark);
	EXPECT_EQ(edge(2), kWhite);

	kit_test::Key(B_TAB);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(FocusedPane(), 2);
	EXPECT_EQ(edge(1), kWhite);
	EXPECT_EQ(edge(2), kMark);
	kit_test::SaveWindowPNG(fVanto->Window(), ScreenshotPath("keys-tab-right-pane.png").c_str());

	// F5 now copies the right pane's selection into the left pane.
	kit_test::Key(B_FUNCTION_KEY, 0, B_F5_KEY);
	ASSERT_TRUE(Settled());
	EXPECT_TRUE(WaitUntil([&] { return Exists(fLeft.Path("from-right")); }));
	EXPECT_FALSE(Exists(fRight.Path("stays")));
	fVanto->Locked([&] { active = fVanto->Window()->activePane; });
	EXPECT_EQ(active, 2);

	// The copy's progress window has the keyboard until it has gone.
	ASSERT_TRUE(WaitUntil([&] {
		kit_test::WindowInfo info;
		return kit_test::FindWindow(fVanto->Window(), &info) && info.active;
	}));
	kit_test::Key(B_TAB);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(FocusedPane(), 1);
}

// A key as the display sends it, at a time of the test's choosing: the
// list's type-ahead reads its one-second pause from "when".
void SendKeyAt(BWindow* window, const char* bytes, bigtime_t when, uint32 modifiers = 0)
{
	BMessage key(B_KEY_DOWN);
	key.AddInt64("when", when);
	key.AddString("bytes", bytes);
	key.AddInt32("key", (uint8)bytes[0]);
	key.AddInt32("raw_char", (uint8)bytes[0]);
	key.AddInt32("modifiers", (int32)modifiers);
	BMessenger(window).SendMessage(&key);
}

class PaneKeys : public ::testing::Test {
protected:
	PaneKeys()
	{
		for (const char* name : {"report-2023.txt", "report-2024.txt", "readme", "Rest", "zz-last"})
			fDir.Write(name, "");
		fVanto = std::make_unique<VantoHarness>(fDir.Path().c_str(), fDir.Path().c_str());
	}

	void SetUp() override
	{
		if (!fVanto->Usable())
			GTEST_SKIP() << "this process already has a display of another size";
		ASSERT_TRUE(fVanto->Started());
	}

	std::string CursorName()
	{
		std::string name;
		fVanto->Locked([&] {
			ColumnListView* list = FileWindow->fileList;
			DemoItem* row = (DemoItem*)list->ItemAt(list->CursorRow());
			name = row != nullptr ? row->columnText[0] : "(none)";
		});
		return name;
	}

	// The left pane's record: the entries' names the window remembers.
	std::vector<std::string> Remembered()
	{
		std::vector<std::string> names;
		fVanto->Locked([&] {
			VantoWindow* window = fVanto->Window();
			for (int32 i = 0; i < window->leftCount; i++) {
				entry_ref ref;
				if (window->RememberedEntry(1, i, &ref))
					names.push_back(ref.name);
			}
		});
		return names;
	}

	TempDir fDir;
	std::unique_ptr<VantoHarness> fVanto;
};

// The cursor and type-ahead in a pane of names that share their first
// letters, and Insert and Space making the selection the commands take.
TEST_F(PaneKeys, TypeAheadTheCursorAndInsertMakeTheRecord)
{
	BPoint top = fVanto->RowPoint(1, 0);
	kit_test::Click(top.x, top.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	BWindow* window = fVanto->Window();
	bigtime_t when = system_time();
	// The rows stand in the order the directory gives: each step below
	// looks for a prefix only one name has, whatever that order.
	struct Typed {
		const char* bytes;
		bigtime_t after;
		const char* cursor;   // nullptr: more than one name could be it
		uint32 modifiers = 0;
	};
	const bigtime_t kQuick = 200000, kPause = BListView::kTypeAheadPause;
	const Typed typed[] = {
		{"r", kPause, nullptr},
		{"e", kQuick, nullptr},
		{"a", kQuick, "readme"},
		{"r", kPause, nullptr},   // a new prefix
		{"e", kQuick, nullptr},
		{"s", kQuick, "Rest"},
		{"R", kPause, nullptr},
		{"E", kQuick, nullptr},
		{"P", kQuick, nullptr},
		{"o", kQuick, nullptr},
		{"r", kQuick, nullptr},
		{"t", kQuick, nullptr},
		{"-", kQuick, nullptr},
		{"2", kQuick, nullptr},
		{"0", kQuick, nullptr},
		{"2", kQuick, nullptr},
		{"4", kQuick, "report-2024.txt"},
		{"z", kPause, "zz-last"},
		{"z", kQuick, "zz-last"},       // "zz" still fits
		{"r", kPause - 1, "zz-last"},   // "zzr" fits nothing: the cursor stays
		{"z", kPause, "zz-last"},
		// A command key the window takes (Ctrl+Shift+A: "None") ends the
		// prefix as a key of the list's own would: "r" is not "zr".
		{"A", kQuick, nullptr, B_CONTROL_KEY | B_SHIFT_KEY},
		{"r", kQuick, nullptr},
	};
	for (const Typed& key : typed) {
		SCOPED_TRACE(std::string(key.bytes) + " then " + (key.cursor ? key.cursor : "any"));
		when += key.after;
		SendKeyAt(window, key.bytes, when, key.modifiers);
		ASSERT_TRUE(kit_test::WaitForIdle());
		if (key.cursor != nullptr) {
			EXPECT_EQ(CursorName(), key.cursor);
		}
	}
	EXPECT_EQ(CursorName().substr(0, 1) == "r" || CursorName() == "Rest", true) << CursorName();
	// The same letter again and again visits every row it begins, then
	// comes back to the first.
	std::vector<std::string> visited;
	for (int32 i = 0; i < 5; i++) {
		when += i == 0 ? kPause : kQuick;
		SendKeyAt(window, "r", when);
		ASSERT_TRUE(kit_test::WaitForIdle());
		visited.push_back(CursorName());
	}
	EXPECT_EQ(visited[4], visited[0]);
	visited.pop_back();
	std::sort(visited.begin(), visited.end());
	EXPECT_EQ(visited,
		(std::vector<std::string>{"Rest", "readme", "report-2023.txt", "report-2024.txt"}));
	// A row found is selected as by an arrow: the record holds it alone.
	std::string found = CursorName();
	EXPECT_EQ(Remembered(), std::vector<std::string>{found});

	// Ctrl+End, then Insert over the last row: it joins the selection and
	// the cursor stays on it; Insert again takes it out.
	std::vector<std::string> names = fVanto->Names(1);
	const std::string last = names.back();
	const std::string above = names[names.size() - 2];
	kit_test::Key(B_END, B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorName(), last);
	kit_test::Key(B_INSERT);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorName(), last);
	auto sorted = [](std::vector<std::string> v) {
		std::sort(v.begin(), v.end());
		v.erase(std::unique(v.begin(), v.end()), v.end());
		return v;
	};
	EXPECT_EQ(sorted(Remembered()), sorted({found, last}));
	kit_test::Key(B_INSERT);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(sorted(Remembered()),
		sorted(last == found ? std::vector<std::string>{} : std::vector<std::string>{found}));
	// Insert on the row above moves down; Space toggles without moving.
	kit_test::Key(B_UP_ARROW, B_CONTROL_KEY);
	kit_test::Key(B_INSERT);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorName(), last);
	kit_test::Key(B_SPACE);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(CursorName(), last);
	std::vector<std::string> expected = {last};
	if (above != found)
		expected.push_back(above);
	if (found != last && found != above)
		expected.push_back(found);
	EXPECT_EQ(sorted(Remembered()), sorted(expected));
	kit_test::SaveWindowPNG(window, ScreenshotPath("keys-cursor-and-focus.png").c_str());
}

// While a dialog or the about window has the keyboard, the main window's
// command keys do nothing; Escape closes them; the menu's Alt keys work
// from the about window as from the main window.
TEST(KeysElsewhere, DialogsAndTheAboutWindowKeepTheirKeys)
{
	TempDir dir;
	dir.Write("file", "x");
	VantoHarness vanto(dir.Path().c_str(), dir.Path().c_str());
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(vanto.ClickRow(1, "file"));

	// The rename dialog: F8 and Delete go to it, not to the main window.
	kit_test::Key(B_FUNCTION_KEY, 0, B_F2_KEY);
	ASSERT_TRUE(kit_test::WaitForWindow(kRenameTitle));
	ASSERT_TRUE(WaitUntil([] {
		kit_test::WindowInfo info;
		return kit_test::FindWindow(kRenameTitle, &info) && info.active;
	}));
	kit_test::Key(B_FUNCTION_KEY, 0, B_F8_KEY);
	kit_test::Key(B_FUNCTION_KEY, 0, B_F5_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(VantoWindow::RunningCommands(), 0);
	EXPECT_TRUE(Exists(dir.Path("file")));
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForWindowGone(kRenameTitle));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(Exists(dir.Path("file")));

	// The make-directory dialog: Escape is its "Cancel".
	kit_test::Key(B_FUNCTION_KEY, 0, B_F7_KEY);
	ASSERT_TRUE(kit_test::WaitForWindow(kMakeDirTitle));
	ASSERT_TRUE(WaitUntil([] {
		kit_test::WindowInfo info;
		return kit_test::FindWindow(kMakeDirTitle, &info) && info.active;
	}));
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(kit_test::WaitForWindowGone(kMakeDirTitle));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(vanto.Names(1), (std::vector<std::string>{"/ Parent Directory", "file"}));

	// Back in the main window the list has the keyboard again.
	kit_test::Key(B_DELETE);
	ASSERT_TRUE(WaitUntil([&] { return !Exists(dir.Path("file")); }));
}

TEST(KeysElsewhere, TheAboutWindowAtStartLetsTheMenusKeysThrough)
{
	VantoHarness vanto(1024, 768, VantoHarness::kKeepAbout);
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	BLooper* window = vanto.Window();
	auto aboutActive = [] {
		kit_test::WindowInfo info;
		return kit_test::FindWindow(kAboutTitle, &info) && info.active;
	};
	ASSERT_TRUE(WaitUntil(aboutActive));

	// Alt+A from the about window opens another one; Escape closes each.
	kit_test::Shortcut('a');
	ASSERT_TRUE(WaitUntil([] { return WindowsTitled(kAboutTitle).size() == 2; }));
	ASSERT_TRUE(WaitUntil(aboutActive));
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(WaitUntil([] { return WindowsTitled(kAboutTitle).size() == 1; }));

	// Alt+V shows the version alert, whose Escape is its button.
	ASSERT_TRUE(WaitUntil(aboutActive));
	kit_test::Shortcut('v');
	ASSERT_TRUE(WaitUntil(AlertShown));
	kit_test::Key(B_ESCAPE);
	ASSERT_TRUE(WaitUntil([] { return !AlertShown(); }));
	ASSERT_TRUE(kit_test::WaitForIdle());

	// Alt+Q from the about window quits Vanto.
	kit_test::WindowInfo about;
	ASSERT_TRUE(kit_test::FindWindow(kAboutTitle, &about));
	kit_test::Click(about.frame.left + 20, about.frame.top + 20);
	ASSERT_TRUE(WaitUntil(aboutActive));
	kit_test::Shortcut('q');
	EXPECT_TRUE(kit_test::WaitForWindowGone("Vanto"));
	EXPECT_TRUE(WaitUntil([&] { return vanto.App() == nullptr; }));
	EXPECT_TRUE(WaitUntil([&] { return !BLooper::IsValid(window); }));
}

// The list with the keyboard shows its mark on a small screen as on a
// large one, all round its edges, and the other list none.
TEST(KeysElsewhere, TheFocusMarkShowsOnASmallScreen)
{
	VantoHarness vanto(640, 480);
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(kit_test::WaitForIdle());
	const rgb_color kMark = {49, 61, 225, 255};
	auto at = [&](int32 pane, float fx, float fy) {
		BPoint where;
		vanto.Locked([&] {
			ColumnListView* list = vanto.Pane(pane)->fileList;
			BRect b = list->Bounds();
			where = list->ConvertToScreen(
				BPoint(b.left + (b.right - b.left) * fx, b.top + (b.bottom - b.top) * fy));
			vanto.Window()->ConvertFromScreen(&where);
		});
		return kit_test::WindowPixel(vanto.Window(), (int32)where.x, (int32)where.y);
	};
	// Left, right, top and bottom edges, half way along.
	const float edges[][2] = {{0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0.5f, 1}};
	for (const auto& e : edges) {
		EXPECT_EQ(at(1, e[0], e[1]), kMark) << e[0] << ", " << e[1];
		EXPECT_NE(at(2, e[0], e[1]), kMark) << e[0] << ", " << e[1];
	}
	kit_test::SaveWindowPNG(vanto.Window(), ScreenshotPath("keys-focus-640.png").c_str());
}

}  // namespace
