// Editing, committing and scrolling of BTextControl, through real keys and
// clicks.
#include "ControlsTestSupport.h"

#include <string>

#include "TextControl.h"

namespace {

const uint32 kCommitted = 'CMIT';
const uint32 kSecond = 'SCND';

struct Key {
	const char* bytes;
	uint32 modifiers;
};

const Key kHome = {"\x01", 0};
const Key kEnd = {"\x04", 0};
const Key kLeft = {"\x1c", 0};
const Key kRight = {"\x1d", 0};
const Key kShiftRight = {"\x1d", B_SHIFT_KEY};
const Key kShiftHome = {"\x01", B_SHIFT_KEY};
const Key kBackspace = {"\x08", 0};
const Key kDelete = {"\x7f", 0};

struct EditCase {
	const char* name;
	const char* initial;
	std::vector<Key> keys;      // after the field has taken the focus (all selected)
	const char* expected;
};

class TextControlTest : public ControlsTest {
protected:
	void SetUp() override
	{
		MakeWindow();
		fField = new BTextControl(BRect(10, 10, 300, 30), "field", "Path:", "start",
			new BMessage(kCommitted));
		fSecond = new BTextControl(BRect(10, 50, 300, 70), "second", nullptr, "", new BMessage(kSecond));
		fWindow->AddChild(fField);
		fWindow->AddChild(fSecond);
		ShowAndWait();
	}

	void Press(const Key& key) { kit_test::KeyDown(key.bytes, key.modifiers), kit_test::KeyUp(key.bytes, key.modifiers); }

	std::string Text(BTextControl* field)
	{
		std::string text;
		EXPECT_TRUE(fWindow->Lock());
		text = field->Text();
		fWindow->Unlock();
		return text;
	}

	BTextControl* fField = nullptr;
	BTextControl* fSecond = nullptr;
};

TEST_F(TextControlTest, EditingKeys)
{
	const EditCase cases[] = {
		{"typing replaces the selection focus made", "abc", {{"x", 0}, {"y", 0}}, "xy"},
		{"backspace at the end", "abc", {kEnd, kBackspace}, "ab"},
		{"delete at the start", "abc", {kHome, kDelete}, "bc"},
		{"shift extends, typing replaces", "abc", {kHome, kRight, kShiftRight, {"Z", 0}}, "aZc"},
		{"left collapses a selection to its start", "abc", {kLeft, {"<", 0}}, "<abc"},
		{"backspace takes a whole UTF-8 character", "h\xc3\xa9llo", {kEnd, kLeft, kLeft, kLeft, kBackspace}, "hllo"},
		{"typing UTF-8", "", {{"\xc3\xa5", 0}, {"\xe2\x82\xac", 0}}, "\xc3\xa5\xe2\x82\xac"},
		{"shift+home then backspace empties", "abc", {kEnd, kShiftHome, kBackspace}, ""},
		{"ctrl+c then ctrl+v", "ab", {{"c", B_CONTROL_KEY}, kEnd, {"v", B_CONTROL_KEY}}, "abab"},
		{"alt+x cuts, shift+insert pastes", "ab", {{"x", B_COMMAND_KEY}, {"\x05", B_SHIFT_KEY}, {"\x05", B_SHIFT_KEY}}, "abab"},
		{"control bytes are not text", "ab", {kEnd, {"\x02", 0}, {"\x1b", 0}}, "ab"},
	};
	for (const EditCase& c : cases) {
		SCOPED_TRACE(c.name);
		Locked([&] {
			fField->SetText(c.initial);
			fSecond->MakeFocus(true);
			fField->MakeFocus(true);
		});
		for (const Key& key : c.keys)
			Press(key);
		ASSERT_TRUE(kit_test::WaitForIdle());
		EXPECT_EQ(Text(fField), c.expected);
	}
}

TEST_F(TextControlTest, EnterCommitsAndFocusLossCommitsOnlyAChange)
{
	Locked([&] { fField->MakeFocus(true); });
	kit_test::TypeText("/tmp");
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(fWindow->WaitFor(kCommitted, 1));
	auto sent = fWindow->Received(kCommitted);
	void* source = nullptr;
	sent[0]->FindPointer("source", &source);
	EXPECT_EQ(source, fField);
	EXPECT_EQ(Text(fField), "/tmp");

	// Focus leaves without a change since the commit: nothing.
	Click(fSecond, BPoint(100, 8));
	EXPECT_EQ(fWindow->Received(kCommitted).size(), 1u);

	// A change, then the focus goes elsewhere by a click: one commit.
	Click(fField, BPoint(200, 8));
	kit_test::TypeText("/x");
	Click(fSecond, BPoint(100, 8));
	ASSERT_TRUE(fWindow->WaitFor(kCommitted, 2));
	// ... and by Tab.
	Click(fField, BPoint(200, 8));
	kit_test::TypeText("y");
	kit_test::Key(B_TAB);
	ASSERT_TRUE(fWindow->WaitFor(kCommitted, 3));
	EXPECT_EQ(Text(fField), "/tmp/xy");
	EXPECT_EQ(fWindow->Received(kSecond).size(), 0u);
}

TEST_F(TextControlTest, SetTextDoesNotCommitAndAFieldWithoutMessageSendsNothing)
{
	BTextControl* silent = nullptr;
	Locked([&] {
		fField->SetText("given");
		silent = new BTextControl(BRect(10, 90, 300, 110), "silent", nullptr, "", nullptr);
		fWindow->AddChild(silent);
		silent->MakeFocus(true);
	});
	kit_test::TypeText("words");
	kit_test::Key(B_ENTER);
	Click(fField, BPoint(200, 8));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Text(silent), "words");
	EXPECT_EQ(fWindow->Received().size(), 0u);
}

TEST_F(TextControlTest, MouseSelection)
{
	Locked([&] { fField->SetText("one two three"); });
	// A double-click takes a word.
	BPoint p = Screen(fField, BPoint(0, 0));
	float textLeft = 0;
	Locked([&] {
		textLeft = fField->Divider() + 3;
		float twoAt = textLeft + be_plain_font->StringWidth("one t");
		p = fField->ConvertToScreen(BPoint(twoAt, 8));
	});
	kit_test::DoubleClick(p.x, p.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	int32 start = -1, end = -1;
	Locked([&] { fField->GetSelection(&start, &end); });
	EXPECT_EQ(start, 4);
	EXPECT_EQ(end, 7);

	// A drag from the far left to the far right takes everything.
	Drag(fField, BPoint(textLeft - 2, 8), BPoint(289, 8));
	Locked([&] { fField->GetSelection(&start, &end); });
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 13);
	kit_test::TypeText("z");
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Text(fField), "z");
}

TEST_F(TextControlTest, AClickFindsTheCharacterAfterAMarkedControlCharacter)
{
	// U+202E is drawn as the mark "<U+202E>": a click just right of the mark
	// puts the caret after it (byte 4), and typing there keeps the text's
	// own bytes around it.
	Locked([&] { fField->SetText("a\u202Eb"); });
	BPoint p;
	Locked([&] {
		float afterMark = fField->Divider() + 3 + be_plain_font->StringWidth("a<U+202E>") + 1;
		p = fField->ConvertToScreen(BPoint(afterMark, 8));
	});
	kit_test::Click(p.x, p.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	int32 start = -1, end = -1;
	Locked([&] { fField->GetSelection(&start, &end); });
	EXPECT_EQ(start, 4);
	EXPECT_EQ(end, 4);
	kit_test::TypeText("x");
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Text(fField), "a\u202Exb");
}

TEST_F(TextControlTest, LongTextScrollsInsideTheField)
{
	std::string longText;
	for (int i = 0; i < 5000; i++)
		longText += (char)('a' + i % 26);
	Locked([&] {
		fField->SetText(longText.c_str());
		fField->MakeFocus(true);
	});
	kit_test::Key(B_END);
	kit_test::TypeText("Z");
	ASSERT_TRUE(kit_test::WaitForIdle());
	std::string text = Text(fField);
	ASSERT_EQ(text.size(), 5001u);
	EXPECT_EQ(text.back(), 'Z');

	// The field shows the end now: a click near its right edge lands near
	// the end of the text, not at its start.
	Click(fField, BPoint(285, 8));
	kit_test::TypeText("Q");
	ASSERT_TRUE(kit_test::WaitForIdle());
	text = Text(fField);
	size_t q = text.find('Q');
	ASSERT_NE(q, std::string::npos);
	EXPECT_GT(q, 4980u);

	// And Home brings the start back into view.
	kit_test::Key(B_HOME);
	kit_test::TypeText("<");
	Click(fField, BPoint(fField->Divider() + 4, 8));
	kit_test::TypeText(">");
	ASSERT_TRUE(kit_test::WaitForIdle());
	text = Text(fField);
	EXPECT_EQ(text.substr(0, 2), "><");
}

TEST_F(TextControlTest, DividerPlacesTheField)
{
	// (100, 20) lies between the label's end and a divider at 150.
	Locked([&] { fField->SetDivider(0); });
	EXPECT_EQ(kit_test::WindowPixel(fWindow, 100, 20), make_color(255, 255, 255));
	Locked([&] { fField->SetDivider(150); });
	EXPECT_NE(kit_test::WindowPixel(fWindow, 100, 20), make_color(255, 255, 255));
	EXPECT_EQ(kit_test::WindowPixel(fWindow, 290, 20), make_color(255, 255, 255));
}

} // namespace
