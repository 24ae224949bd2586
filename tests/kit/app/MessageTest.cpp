// Messages: typed fields, failures that leave outputs alone, deep copies,
// printing and the flattened form (including damaged bytes).
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Entry.h"
#include "Looper.h"
#include "Message.h"
#include "Messenger.h"
#include "Point.h"
#include "Rect.h"
#include "WaitUntil.h"

namespace {

// One of every kind of field, two values each.
BMessage full_message()
{
	// This and expect_full() are a pair: a field, a value or the number of rounds changed in one
	// has to be changed in the other. Values depend on i, so a lookup that returns the wrong index
	// of a field is noticed.
	BMessage message('FULL');
	for (int i = 0; i < 2; i++) {
		message.AddBool("bool", i == 0);
		message.AddInt8("int8", static_cast<int8>(-8 - i));
		message.AddInt16("int16", static_cast<int16>(-1600 - i));
		message.AddInt32("int32", -320000 - i);
		// 0xfffffff0 and 0xfffffff1 lie above the largest int32, so a detour through a signed type
		// would show; the int64 values below likewise need more than 32 bits.
		message.AddUInt32("uint32", 0xfffffff0u + i);
		message.AddInt64("int64", -(int64(1) << 40) - i);
		message.AddFloat("float", 1.5f + i);
		message.AddDouble("double", 2.25 + i);
		message.AddString("string", i == 0 ? "first" : "second");
		// The addresses are made up and must not be dereferenced; only the pointer value is
		// compared.
		message.AddPointer("pointer", reinterpret_cast<void*>(0x1000 + i));
		entry_ref ref(5 + i, 77 + i, i == 0 ? "file name" : "other");
		message.AddRef("ref", &ref);
		message.AddPoint("point", BPoint(3 + i, 4 + i));
		message.AddRect("rect", BRect(1, 2, 30 + i, 40 + i));
		BMessage nested('NEST');
		nested.AddInt32("depth", i);
		message.AddMessage("message", &nested);
		// The leading zero byte would cut the value to nothing if it were handled as a C string;
		// the last byte, 0 or 1, tells the two values apart.
		const char raw[] = {'\0', '\x01', char(0xff), char(i)};
		message.AddData("raw", B_RAW_TYPE, raw, sizeof(raw));
	}
	return message;
}

// Checks every value of full_message(); used on copies and unflattened forms.
void expect_full(const BMessage& message)
{
	EXPECT_EQ(message.what, uint32('FULL'));
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		bool b;
		int8 i8;
		int16 i16;
		int32 i32;
		uint32 u32;
		int64 i64;
		float f;
		double d;
		const char* s;
		void* p;
		entry_ref ref;
		BPoint point;
		BRect rect;
		BMessage nested;
		// A failed ASSERT leaves only this function, not the test that called it, so a test goes
		// on after a failed expect_full().
		ASSERT_EQ(message.FindBool("bool", i, &b), B_OK);
		EXPECT_EQ(b, i == 0);
		ASSERT_EQ(message.FindInt8("int8", i, &i8), B_OK);
		EXPECT_EQ(i8, -8 - i);
		ASSERT_EQ(message.FindInt16("int16", i, &i16), B_OK);
		EXPECT_EQ(i16, -1600 - i);
		ASSERT_EQ(message.FindInt32("int32", i, &i32), B_OK);
		EXPECT_EQ(i32, -320000 - i);
		ASSERT_EQ(message.FindUInt32("uint32", i, &u32), B_OK);
		EXPECT_EQ(u32, 0xfffffff0u + i);
		ASSERT_EQ(message.FindInt64("int64", i, &i64), B_OK);
		EXPECT_EQ(i64, -(int64(1) << 40) - i);
		ASSERT_EQ(message.FindFloat("float", i, &f), B_OK);
		EXPECT_EQ(f, 1.5f + i);
		ASSERT_EQ(message.FindDouble("double", i, &d), B_OK);
		EXPECT_EQ(d, 2.25 + i);
		ASSERT_EQ(message.FindString("string", i, &s), B_OK);
		EXPECT_STREQ(s, i == 0 ? "first" : "second");
		ASSERT_EQ(message.FindPointer("pointer", i, &p), B_OK);
		EXPECT_EQ(p, reinterpret_cast<void*>(0x1000 + i));
		ASSERT_EQ(message.FindRef("ref", i, &ref), B_OK);
		EXPECT_EQ(ref, entry_ref(5 + i, 77 + i, i == 0 ? "file name" : "other"));
		ASSERT_EQ(message.FindPoint("point", i, &point), B_OK);
		EXPECT_EQ(point, BPoint(3 + i, 4 + i));
		ASSERT_EQ(message.FindRect("rect", i, &rect), B_OK);
		EXPECT_EQ(rect, BRect(1, 2, 30 + i, 40 + i));
		ASSERT_EQ(message.FindMessage("message", i, &nested), B_OK);
		EXPECT_EQ(nested.what, uint32('NEST'));
		// The default of -1 is neither of the stored depths, 0 and 1, so a missing field cannot
		// pass for a value.
		EXPECT_EQ(nested.GetInt32("depth", -1), i);
		const void* raw;
		ssize_t size;
		ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, i, &raw, &size), B_OK);
		ASSERT_EQ(size, 4);
		EXPECT_EQ(static_cast<const char*>(raw)[3], char(i));
	}
	// Catches fields that should not be there, such as one left over from before an assignment,
	// which the lookups above would not see. A new kind of field in full_message() raises the
	// count.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 15);
}

// A flattened message with one field "m" holding the given bytes as a nested
// message, written by hand from the documented form.
std::string wrap_in_message(const std::string& inner)
{
	std::string out = "VMSG";
	// Appends the number as it lies in memory, so these bytes are in the documented order, low
	// byte first, on a little-endian machine.
	auto u32 = [&](uint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
	u32(1);
	u32('NEST');
	// The size of the whole message: a 20-byte header, 12 bytes for type, flags and name length, 1
	// for the name, 4 each for the value count and the value's size, then the value. An inner
	// message of 20 bytes gives 61.
	u32(static_cast<uint32>(20 + 12 + 1 + 4 + 4 + inner.size()));
	u32(1);
	u32(B_MESSAGE_TYPE);
	// Flags of 0 mark a field whose values may differ in size, as nested messages do.
	u32(0);
	u32(1);
	out += "m";
	u32(1);
	u32(static_cast<uint32>(inner.size()));
	out += inner;
	return out;
}

// A flattened message of one-value fields written by hand from the
// documented form: (type, name, value bytes) each.
struct FlatField {
	type_code type;
	std::string name;
	// Written out as it is: a number's byte order or a string's terminator is up to the caller.
	std::string value;
};

// Builds the fields first, because the header in front of them holds the total size. One int32
// field named "a" takes 12 + 1 + 4 + 4 + 4 = 25 bytes, so the header says 45. Names are not
// checked for duplicates, which lets a test write messages that the Add methods would not make.
std::string flat_fields(const std::vector<FlatField>& fields)
{
	std::string body;
	auto u32 = [&](uint32 v) { body.append(reinterpret_cast<const char*>(&v), 4); };
	for (const FlatField& f : fields) {
		u32(f.type);
		// Every field is marked as varying in size, even an int32; the reader accepts that, as
		// ManyFieldsUnflattenInOrder relies on.
		u32(0);
		u32(static_cast<uint32>(f.name.size()));
		body += f.name;
		u32(1);
		u32(static_cast<uint32>(f.value.size()));
		body += f.value;
	}
	std::string out = "VMSG";
	auto head = [&](uint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
	head(1);
	head('FLDS');
	head(static_cast<uint32>(20 + body.size()));
	head(static_cast<uint32>(fields.size()));
	return out + body;
}

} // namespace

// Fills and reads back without a copy or a flattened form in between, so when this fails too, the
// fault is in adding or finding and the copy and flatten tests need not be looked at first.
TEST(Message, HoldsSeveralValuesOfEveryType)
{
	BMessage message = full_message();
	expect_full(message);
	type_code type;
	int32 count;
	ASSERT_EQ(message.GetInfo("ref", &type, &count), B_OK);
	EXPECT_EQ(type, B_REF_TYPE);
	EXPECT_EQ(count, 2);
	// Another overload of GetInfo(): with a bool it tells whether all values have one size, with
	// an int32 how many there are.
	bool fixed;
	ASSERT_EQ(message.GetInfo("int32", &type, &fixed), B_OK);
	EXPECT_TRUE(fixed);
	ASSERT_EQ(message.GetInfo("string", &type, &fixed), B_OK);
	EXPECT_FALSE(fixed);
	EXPECT_EQ(message.GetInfo("absent", &type, &count), B_NAME_NOT_FOUND);
}

// Callers set a default, call Find and ignore the result, which works only if a failure writes
// nothing. Each kind of failure also has its own error code.
TEST(Message, FindFailuresLeaveTheOutputUntouched)
{
	BMessage message('FAIL');
	message.AddInt32("number", 1);
	message.AddString("text", "x");
	struct Case {
		const char* what;
		std::function<status_t(int32*)> find;
		status_t expected;
	};
	// Every case makes its own call on the same message, whose "number" field holds a single
	// value: index 1 is the first one past the end.
	const Case cases[] = {
		{"missing field", [&](int32* v) { return message.FindInt32("nothing", v); }, B_NAME_NOT_FOUND},
		{"wrong type", [&](int32* v) { return message.FindInt32("text", v); }, B_BAD_TYPE},
		{"index past the end", [&](int32* v) { return message.FindInt32("number", 1, v); }, B_BAD_INDEX},
		{"negative index", [&](int32* v) { return message.FindInt32("number", -1, v); }, B_BAD_INDEX},
		{"NULL name", [&](int32* v) { return message.FindInt32(nullptr, v); }, B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		// Set anew for each case, and different from the stored 1, so that any write shows.
		int32 value = 12345;
		EXPECT_EQ(c.find(&value), c.expected) << c.what;
		EXPECT_EQ(value, 12345) << c.what;
	}

	// The same holds for the other kinds of output.
	const char* text = "untouched";
	EXPECT_EQ(message.FindString("number", &text), B_BAD_TYPE);
	EXPECT_STREQ(text, "untouched");
	std::string str = "untouched";
	EXPECT_EQ(message.FindString("nothing", &str), B_NAME_NOT_FOUND);
	EXPECT_EQ(str, "untouched");
	entry_ref ref(1, 2, "kept");
	EXPECT_EQ(message.FindRef("number", &ref), B_BAD_TYPE);
	EXPECT_EQ(ref, entry_ref(1, 2, "kept"));
	BRect rect(1, 2, 3, 4);
	EXPECT_EQ(message.FindRect("text", &rect), B_BAD_TYPE);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	BMessage nested('KEEP');
	nested.AddInt32("x", 1);
	EXPECT_EQ(message.FindMessage("number", &nested), B_BAD_TYPE);
	EXPECT_EQ(nested.what, uint32('KEEP'));
	EXPECT_EQ(nested.GetInt32("x", 0), 1);
	// The Get methods hide the reason for a failure: a missing field and, below, one of another
	// type both give the default.
	EXPECT_EQ(message.GetInt32("nothing", -7), -7);
	EXPECT_STREQ(message.GetString("number", "default"), "default");
	EXPECT_FALSE(message.HasData("number", B_STRING_TYPE));
	EXPECT_TRUE(message.HasData("number", B_INT32_TYPE));
	EXPECT_FALSE(message.HasData("number", B_INT32_TYPE, 1));
}

// A field takes its type from the first value added and, unless it was made to vary, its size as
// well; later values have to match both.
TEST(Message, AddRefusesWhatDoesNotFitTheField)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("n", 1), B_OK);
	EXPECT_EQ(message.AddString("n", "text"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("s", static_cast<const char*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef("r", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddMessage("m", nullptr), B_BAD_VALUE);
	const char two[2] = {1, 2};
	EXPECT_EQ(message.AddData("n", B_INT32_TYPE, two, 2), B_BAD_VALUE) << "an int32 is 4 bytes";
	// Without a fifth argument the field is of fixed size, here 2 bytes, so the single byte on the
	// next line is refused.
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, two, 2), B_OK);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, two, 1), B_BAD_VALUE) << "fixed size field";
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, nullptr, 3), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("any", B_ANY_TYPE, two, 2), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("text", B_STRING_TYPE, two, 2), B_BAD_VALUE) << "not terminated";
	int32 count;
	type_code type;
	// The refused string and the two-byte int32 above must not have left a value behind in "n".
	message.GetInfo("n", &type, &count);
	EXPECT_EQ(count, 1);
}

// The index passed to GetInfo() counts only fields of the type asked for: "index" is the third
// field of the message but number 0 among the int32 ones, and "other" is number 1. With B_ANY_TYPE
// it counts them all.
TEST(Message, GetInfoWalksTheFieldsOfOneTypeInOrder)
{
	// A list's selection message: "when" first, then the int32 "index".
	BMessage selection('MLFS');
	selection.AddInt64("when", 123);
	selection.AddPointer("source", nullptr);
	selection.AddInt32("index", 2);
	selection.AddInt32("index", 5);
	selection.AddInt32("index", 9);
	selection.AddInt32("other", 1);

	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(selection.GetInfo(B_INT32_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "index");
	EXPECT_EQ(type, B_INT32_TYPE);
	EXPECT_EQ(count, 3);
	ASSERT_EQ(selection.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "other");
	ASSERT_EQ(selection.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "when");
	EXPECT_EQ(selection.CountNames(B_INT32_TYPE), 2);

	// Sentinels for the two failures below. Index 2 is past the two int32 fields and gives
	// B_BAD_INDEX; with no string field at all the answer is B_BAD_TYPE instead.
	name = const_cast<char*>("untouched");
	count = -1;
	EXPECT_EQ(selection.GetInfo(B_INT32_TYPE, 2, &name, &type, &count), B_BAD_INDEX);
	EXPECT_EQ(selection.GetInfo(B_STRING_TYPE, 0, &name, &type, &count), B_BAD_TYPE);
	EXPECT_STREQ(name, "untouched");
	EXPECT_EQ(count, -1);

	// A cleared selection has no int32 field: the count stays what it was.
	BMessage cleared('MLFS');
	cleared.AddInt64("when", 124);
	int32 found = 0;
	EXPECT_NE(cleared.GetInfo(B_INT32_TYPE, 0, &name, &type, &found), B_OK);
	EXPECT_EQ(found, 0);
}

// Replacing never adds: the field and the index both have to exist. Removing a value moves the
// later ones down, and a field does not outlive its last value.
TEST(Message, ReplaceAndRemove)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddString("s", "old");
	// "n" now holds 1 and 20; the check of index 0 after it shows that the neighbour was left
	// alone.
	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	EXPECT_EQ(message.GetInt32("n", 0), 1);
	int32 v;
	message.FindInt32("n", 1, &v);
	EXPECT_EQ(v, 20);
	EXPECT_EQ(message.ReplaceString("s", "a longer new text"), B_OK);
	EXPECT_STREQ(message.GetString("s", ""), "a longer new text");
	// Index 2 is where a third value would go, and still it is refused rather than appended.
	EXPECT_EQ(message.ReplaceInt32("n", 2, 0), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt32("s", 0), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("none", 0), B_NAME_NOT_FOUND);
	BRect rect(0, 0, 5, 5);
	EXPECT_EQ(message.ReplaceRect("none", rect), B_NAME_NOT_FOUND);

	// Takes away the 1, so the 20 moves from index 1 to index 0.
	EXPECT_EQ(message.RemoveData("n", 0), B_OK);
	EXPECT_EQ(message.GetInt32("n", 0), 20);
	EXPECT_EQ(message.RemoveData("n", 0), B_OK);
	EXPECT_FALSE(message.HasData("n")) << "the last value takes the field with it";
	EXPECT_EQ(message.RemoveData("n", 0), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.RemoveName("s"), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	message.AddInt32("x", 1);
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
}

// Many values of one field: removing from the middle, replacing, copying
// and flattening keep every other value where it was; for strings of
// varying length too, replaced by a longer and a shorter one, and beside
// other fields added in between.
TEST(Message, ManyValuesOfOneFieldStayInOrder)
{
	const int32 kCount = 10000;
	// Length and letter run in cycles of 37 and 26, so a text repeats only after 962 steps and a
	// value that slipped by one place is noticed: text(5000) is five times 'i', text(5001) six
	// times 'j'. Every 37th is empty.
	auto text = [](int32 i) { return std::string(static_cast<size_t>(i % 37), 'a' + i % 26); };
	for (bool strings : {false, true}) {
		SCOPED_TRACE(strings ? "strings" : "int32");
		BMessage message('MLFS');
		for (int32 i = 0; i < kCount; i++) {
			ASSERT_EQ(strings ? message.AddString("index", text(i)) : message.AddInt32("index", i * 3),
				B_OK);
			// Ten other fields, "other 0" to "other 9000", come into being while "index" is still
			// growing, so its values cannot simply lie at the end of the message.
			if (i % 1000 == 0) {
				ASSERT_EQ(message.AddInt32(("other " + std::to_string(i)).c_str(), i), B_OK);
			}
		}
		// From here on, index i from 5000 up holds what was added as i + 1. The replacements below
		// use the new positions: index 7000 held value 7001.
		ASSERT_EQ(message.RemoveData("index", 5000), B_OK);
		if (strings) {
			// 300 characters take the place of 8, so a store that keeps values side by side has to
			// move all those behind it.
			ASSERT_EQ(message.ReplaceString("index", 7000, std::string(300, 'L').c_str()), B_OK);
			ASSERT_EQ(message.ReplaceString("index", 0, "s"), B_OK);
		} else {
			ASSERT_EQ(message.ReplaceInt32("index", 7000, -1), B_OK);
		}

		BMessage copy(message);
		std::vector<char> flat(message.FlattenedSize());
		ASSERT_EQ(message.Flatten(flat.data(), flat.size()), B_OK);
		BMessage unflattened;
		ASSERT_EQ(unflattened.Unflatten(flat.data(), flat.size()), B_OK);
		// The same checks for all three, so a failure in the message itself is not mistaken for
		// one in copying or flattening.
		for (const BMessage* m : {&message, &copy, &unflattened}) {
			type_code type;
			int32 count = 0;
			ASSERT_EQ(m->GetInfo("index", &type, &count), B_OK);
			EXPECT_EQ(count, kCount - 1);
			for (int32 i = 0; i < kCount - 1; i++) {
				// Undoes the shift from the removal: index 4999 is still value 4999, while index
				// 5000 is value 5001, which is 15003 in the int32 round.
				int32 from = i < 5000 ? i : i + 1;
				if (strings) {
					const char* value = nullptr;
					ASSERT_EQ(m->FindString("index", i, &value), B_OK);
					std::string expected = i == 7000 ? std::string(300, 'L')
						: i == 0 ? std::string("s") : text(from);
					ASSERT_EQ(value, expected) << "value " << i;
				} else {
					int32 value = 0;
					ASSERT_EQ(m->FindInt32("index", i, &value), B_OK);
					ASSERT_EQ(value, i == 7000 ? -1 : from * 3) << "value " << i;
				}
			}
			EXPECT_EQ(m->GetInt32("other 9000", -1), 9000);
		}
	}
}

// Makes one copy by construction and one by assignment, then changes the original in every way: a
// value replaced, one added, a field removed, the code changed. Anything still shared would show
// up in expect_full().
TEST(Message, CopiesAreDeep)
{
	BMessage original = full_message();
	BMessage copy(original);
	BMessage assigned;
	// Assignment has to replace the old fields, not merge the new ones into them.
	assigned.AddInt32("stale", 1);
	assigned = original;
	original.ReplaceString("string", "changed");
	original.ReplaceInt32("int32", 0);
	original.AddInt32("int32", 3);
	original.RemoveName("message");
	original.what = 'CHGD';
	expect_full(copy);
	expect_full(assigned);
	EXPECT_FALSE(assigned.HasData("stale"));
}

// A value taken from the message itself and added back, to a new field
// (when the fields need more room) or to the field it came from, or put in
// place of another value, arrives whole.
TEST(Message, AValueFromTheMessageItselfCanBeAddedBack)
{
	BMessage message;
	for (int32 i = 0; i < 40; i++) {
		const std::string name = "field " + std::to_string(i);
		// Every later field is filled from a pointer that "field 0" handed out, so the add must
		// have read the text before the storage it points into is moved or freed.
		if (i == 0)
			ASSERT_EQ(message.AddString(name.c_str(), "short"), B_OK);
		else
			ASSERT_EQ(message.AddString(name.c_str(), message.GetString("field 0", "")), B_OK);
		EXPECT_STREQ(message.GetString(name.c_str(), ""), "short") << name;
	}
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(message.FindData("field 39", B_STRING_TYPE, &data, &size), B_OK);
	// The size from FindData() includes the terminator, 6 bytes for "short", and a string value
	// without one would be refused. The false keeps the field one that varies in size.
	ASSERT_EQ(message.AddData("field 39", B_STRING_TYPE, data, size, false), B_OK);
	ASSERT_EQ(message.ReplaceString("field 1", message.GetString("field 2", "")), B_OK);
	const char* second = nullptr;
	ASSERT_EQ(message.FindString("field 39", 1, &second), B_OK);
	EXPECT_STREQ(second, "short");
	EXPECT_STREQ(message.GetString("field 1", ""), "short");
}

// A move hands the fields over whole; the source keeps its code, holds no
// fields and takes new ones as an empty message does.
TEST(Message, AMoveTakesTheFieldsOver)
{
	BMessage original = full_message();
	BMessage moved(std::move(original));
	expect_full(moved);
	// Using the source after the move is intended: that it is empty and usable is part of what
	// BMessage promises here.
	EXPECT_TRUE(original.IsEmpty());
	EXPECT_EQ(original.AddInt32("again", 7), B_OK);
	EXPECT_EQ(original.GetInt32("again", 0), 7);

	BMessage assigned('OLD ');
	assigned.AddInt32("stale", 1);
	assigned = std::move(moved);
	expect_full(assigned);
	EXPECT_FALSE(assigned.HasData("stale"));
	EXPECT_TRUE(moved.IsEmpty());
	// Moves the message onto itself, by way of a reference. An assignment that cleared its target
	// before taking over the fields would lose them all.
	BMessage& self = assigned;
	assigned = std::move(self);
	expect_full(assigned);
}

// A string is stored by its length, not up to the first zero byte, and an empty string or a ref
// without a name is a value of its own, not a missing one.
TEST(Message, StringsKeepEveryByte)
{
	BMessage message;
	// The length of 3 is needed: made from the literal alone, the string would end at the zero
	// byte.
	std::string withNul("a\0b", 3);
	message.AddString("s", withNul);
	std::string back;
	ASSERT_EQ(message.FindString("s", &back), B_OK);
	EXPECT_EQ(back, withNul);
	message.AddString("empty", "");
	EXPECT_STREQ(message.GetString("empty", "default"), "");
	entry_ref nameless(3, 4, nullptr);
	message.AddRef("nameless", &nameless);
	// Starts with other numbers and a name, so the null name found below must have been written by
	// FindRef().
	entry_ref found(9, 9, "x");
	ASSERT_EQ(message.FindRef("nameless", &found), B_OK);
	EXPECT_EQ(found.name, nullptr);
	EXPECT_EQ(found.directory, 4);
}

// Nests three levels, message, "deep" and "inner", and checks the outermost and the innermost
// after the way back. Flatten() has to refuse a buffer that is one byte short, while Unflatten()
// may be given more bytes than the message has.
TEST(Message, FlattenRoundTrip)
{
	BMessage message = full_message();
	BMessage deep('DEEP');
	// A copy taken before "deep" is added to the message, so the innermost one has just the 15
	// fields that expect_full() counts.
	BMessage inner = message;
	deep.AddMessage("inner", &inner);
	message.AddMessage("deep", &deep);

	ssize_t size = message.FlattenedSize();
	std::vector<char> buffer(size + 10, 'x');
	EXPECT_EQ(message.Flatten(buffer.data(), size - 1), B_BUFFER_OVERFLOW);
	ASSERT_EQ(message.Flatten(buffer.data(), size), B_OK);
	BMessage back;
	// Passes all size + 10 bytes; the total size in the header tells where the message ends.
	ASSERT_EQ(back.Unflatten(buffer.data(), buffer.size()), B_OK) << "trailing bytes are ignored";
	// "deep" is a sixteenth field and would fail the count in expect_full().
	back.RemoveName("deep");
	expect_full(back);
	BMessage restoredDeep, restoredInner;
	BMessage again;
	ASSERT_EQ(again.Unflatten(buffer.data(), size), B_OK);
	ASSERT_EQ(again.FindMessage("deep", &restoredDeep), B_OK);
	ASSERT_EQ(restoredDeep.FindMessage("inner", &restoredInner), B_OK);
	expect_full(restoredInner);

	// An empty message, as kept in a resource.
	BMessage empty;
	// Just the header: magic, version, code, total size and field count, 4 bytes each.
	EXPECT_EQ(empty.FlattenedSize(), 20);
	char small[20];
	ASSERT_EQ(empty.Flatten(small, sizeof(small)), B_OK);
	// Holds a code and a field beforehand, to show that unflattening replaces both even when the
	// new message has nothing in it.
	BMessage filled('XXXX');
	filled.AddInt32("x", 1);
	ASSERT_EQ(filled.Unflatten(small, sizeof(small)), B_OK);
	EXPECT_TRUE(filled.IsEmpty());
	EXPECT_EQ(filled.what, 0u);
}

// The flattened form byte by byte, as resources and other programs keep it:
// a round trip alone would not see a field's flags or sizes written wrongly
// in the same way both ways.
TEST(Message, FlattensToTheDocumentedBytes)
{
	BMessage message('GOLD');
	message.AddInt32("n", 1);
	message.AddInt32("n", -2);
	message.AddString("s", "ab");
	message.AddData("d", B_RAW_TYPE, "x", 1, false);
	message.AddData("d", B_RAW_TYPE, "yz", 2, false);
	message.AddBool("b", true);

	// Numbers are stored low byte first, which turns 'GOLD' into D, L, O, G and -2 into fe ff ff
	// ff. The total of 127 is the 20-byte header plus 33 for "n", 24 for "s", 28 for "d" and 22
	// for "b". Every value has its own size in front, in fixed fields too.
	const unsigned char expected[] = {
		'V', 'M', 'S', 'G', 1, 0, 0, 0,   // magic, version
		'D', 'L', 'O', 'G', 127, 0, 0, 0, 4, 0, 0, 0,   // what, total size, fields
		'G', 'N', 'O', 'L', 1, 0, 0, 0, 1, 0, 0, 0, 'n',   // type, fixed, name
		2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff,
		'R', 'T', 'S', 'C', 0, 0, 0, 0, 1, 0, 0, 0, 's',   // strings vary
		1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0,
		'T', 'W', 'A', 'R', 0, 0, 0, 0, 1, 0, 0, 0, 'd',   // as the caller asked
		2, 0, 0, 0, 1, 0, 0, 0, 'x', 2, 0, 0, 0, 'y', 'z',
		'L', 'O', 'O', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 'b',
		1, 0, 0, 0, 1, 0, 0, 0, 1,
	};
	ASSERT_EQ(message.FlattenedSize(), (ssize_t)sizeof(expected));
	std::vector<unsigned char> flat(sizeof(expected));
	ASSERT_EQ(message.Flatten(reinterpret_cast<char*>(flat.data()), flat.size()), B_OK);
	EXPECT_EQ(flat, std::vector<unsigned char>(expected, expected + sizeof(expected)));

	// And back: the flags read are the flags kept.
	BMessage back;
	// Reads the bytes written by hand, not those from Flatten(), so the reader is tested apart
	// from the writer.
	ASSERT_EQ(back.Unflatten(reinterpret_cast<const char*>(expected), sizeof(expected)), B_OK);
	EXPECT_EQ(back.what, uint32('GOLD'));
	const struct {
		const char* name;
		type_code type;
		bool fixed;
	} fields[] = {
		{"n", B_INT32_TYPE, true},
		{"s", B_STRING_TYPE, false},
		{"d", B_RAW_TYPE, false},
		{"b", B_BOOL_TYPE, true},
	};
	for (const auto& f : fields) {
		type_code type = 0;
		// Starts as the opposite of what is expected, so a GetInfo() that left it unset would
		// fail.
		bool fixed = !f.fixed;
		ASSERT_EQ(back.GetInfo(f.name, &type, &fixed), B_OK) << f.name;
		EXPECT_EQ(type, f.type) << f.name;
		EXPECT_EQ(fixed, f.fixed) << f.name;
	}
	// Values of 1 and 2 bytes are there already; a third size fits only if the flag for a varying
	// field came back with it.
	EXPECT_EQ(back.AddData("d", B_RAW_TYPE, "three", 3, false), B_OK) << "a field that varies";
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(back.FindData("d", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size), "yz");
}

// Unflatten() must check everything before it changes the message: one target goes through all the
// refused inputs and has to keep its code and its one field to the end.
TEST(Message, DamagedBytesAreRefusedAndLeaveTheMessageAlone)
{
	BMessage message = full_message();
	ssize_t size = message.FlattenedSize();
	std::vector<char> good(size);
	ASSERT_EQ(message.Flatten(good.data(), size), B_OK);

	BMessage target('KEEP');
	target.AddInt32("kept", 1);
	auto expect_kept = [&](const char* what) {
		EXPECT_EQ(target.what, uint32('KEEP')) << what;
		EXPECT_EQ(target.GetInt32("kept", 0), 1) << what;
		EXPECT_EQ(target.CountNames(B_ANY_TYPE), 1) << what;
	};

	// Every truncation, each copied to a buffer of its own size so that any
	// read past the end is caught by the address sanitizer.
	for (ssize_t length = 0; length < size; length++) {
		// The full size is never reached, so every length tried here is too short and has to be
		// refused.
		std::vector<char> cut(good.begin(), good.begin() + length);
		ASSERT_NE(target.Unflatten(cut.data(), length), B_OK) << length;
	}
	expect_kept("truncated");

	EXPECT_EQ(target.Unflatten(nullptr, 10), B_BAD_VALUE);
	EXPECT_EQ(target.Unflatten(good.data(), -1), B_BAD_VALUE);

	// Single corrupted bytes anywhere: never a crash; whatever is accepted
	// is a well-formed message.
	std::mt19937 random(42);
	for (ssize_t pos = 0; pos < size; pos++) {
		for (int round = 0; round < 3; round++) {
			std::vector<char> bad = good;
			// The random byte may equal the old one or hit a plain value, so neither success nor
			// failure is asserted; only what was accepted has to flatten again.
			bad[pos] = static_cast<char>(random());
			BMessage result;
			if (result.Unflatten(bad.data(), size) == B_OK) {
				BMessage copy(result);
				std::vector<char> again(copy.FlattenedSize());
				EXPECT_EQ(copy.Flatten(again.data(), again.size()), B_OK);
			}
		}
	}
	// Huge lengths and counts.
	// total size, field count, first name length, first value count and size
	for (size_t offset : {12u, 16u, 28u, 36u, 40u}) {
		// The offsets fit the first field of full_message(): the header ends at 20, type and flags
		// follow, the name length is at 28 and the four letters of "bool" at 32, which puts the
		// value count at 36 and the size at 40. Another first field would move the last two.
		std::vector<char> bad = good;
		// Adding 16 or more to this wraps around in 32 bits, and read as signed it is -16, so a
		// careless bounds check would let it through.
		uint32 huge = 0xfffffff0u;
		memcpy(bad.data() + offset, &huge, 4);
		EXPECT_NE(target.Unflatten(bad.data(), size), B_OK) << offset;
	}
	std::vector<char> garbage(4096);
	for (char& c : garbage)
		c = static_cast<char>(random());
	EXPECT_NE(target.Unflatten(garbage.data(), garbage.size()), B_OK);
	expect_kept("corrupted");

	// Nested messages are checked as well, to a bounded depth.
	BMessage empty;
	// Each wrapping adds 41 bytes to the 20 of the empty message: ten levels make 430 bytes and
	// have to be accepted.
	std::string bytes(20, '\0');
	empty.Flatten(bytes.data(), 20);
	for (int i = 0; i < 10; i++)
		bytes = wrap_in_message(bytes);
	BMessage shallow;
	ASSERT_EQ(shallow.Unflatten(bytes.data(), bytes.size()), B_OK) << "the documented form";
	BMessage level;
	ASSERT_EQ(shallow.FindMessage("m", &level), B_OK);
	EXPECT_EQ(level.what, uint32('NEST'));
	// Makes 110 levels. Each is well formed in itself, so depth is the only reason to refuse; the
	// limit may lie anywhere between the two numbers tried.
	for (int i = 0; i < 100; i++)
		bytes = wrap_in_message(bytes);
	EXPECT_NE(target.Unflatten(bytes.data(), bytes.size()), B_OK) << "deeper than the limit";
	// As long as an empty message but without the magic at its start. The message around it is
	// intact, so the damage is found only by looking inside.
	std::string broken = wrap_in_message(std::string(20, 'x'));
	EXPECT_NE(target.Unflatten(broken.data(), broken.size()), B_OK) << "damaged nested message";
	expect_kept("nested");
}

// Lookup goes by name alone, so a second field of the same name is refused when the bytes are
// read. Names are compared whole, since "ab" and "a" may stand together, and against all earlier
// ones, not just the one before.
TEST(Message, FieldNamesAreUniqueInTheFlattenedForm)
{
	// The length is given because the literal holds zero bytes; the four bytes are the number 1,
	// low byte first.
	const std::string one("\x01\0\0\0", 4);
	const std::string two("\x02\0\0\0", 4);
	struct Case {
		const char* what;
		std::vector<FlatField> fields;
		bool accepted;
	} cases[] = {
		{"two names", {{B_INT32_TYPE, "a", one}, {B_INT32_TYPE, "b", two}}, true},
		{"a name and its prefix", {{B_INT32_TYPE, "ab", one}, {B_INT32_TYPE, "a", two}}, true},
		{"one name twice", {{B_INT32_TYPE, "a", one}, {B_INT32_TYPE, "a", two}}, false},
		{"one name, two types", {{B_INT32_TYPE, "a", one}, {B_STRING_TYPE, "a", "x"}}, false},
		{"one name apart",
			{{B_INT32_TYPE, "a", one}, {B_INT32_TYPE, "b", one}, {B_INT32_TYPE, "a", two}}, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string bytes = flat_fields(c.fields);
		BMessage target('KEEP');
		EXPECT_EQ(target.Unflatten(bytes.data(), bytes.size()) == B_OK, c.accepted);
		// The code tells the outcomes apart: 'FLDS' comes from flat_fields(), while 'KEEP' shows
		// that a refused message left the target as it was.
		EXPECT_EQ(target.what, c.accepted ? uint32('FLDS') : uint32('KEEP'));
		// The outer message has a single valid field, so it can be refused only if Unflatten()
		// checks the names inside nested messages right away, not when they are taken out.
		std::string nested = wrap_in_message(bytes);
		BMessage outer;
		EXPECT_EQ(outer.Unflatten(nested.data(), nested.size()) == B_OK, c.accepted)
			<< "nested";
	}
}

TEST(Message, ManyFieldsUnflattenInOrder)
{
	// Each name is checked against all before it: a quadratic check took
	// seconds here.
	const int kFields = 100000;
	std::vector<FlatField> fields;
	for (int i = 0; i < kFields; i++) {
		int32 value = i;
		fields.push_back({B_INT32_TYPE, "field " + std::to_string(i),
			std::string(reinterpret_cast<const char*>(&value), 4)});
	}
	std::string bytes = flat_fields(fields);
	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), kFields);
	char* name;
	type_code type;
	// Asks for the last field by its position; the name it returns then leads the lookup below to
	// the same field, so order and lookup by name agree.
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, kFields - 1, &name, &type), B_OK);
	EXPECT_STREQ(name, ("field " + std::to_string(kFields - 1)).c_str());
	EXPECT_EQ(message.GetInt32(name, -1), kFields - 1);
}

TEST(Message, PrintsReadably)
{
	BMessage message('MLFS');
	message.AddInt32("index", 2);
	message.AddInt32("index", 5);
	message.AddString("name", "a \"quoted\" name");
	entry_ref ref(3, 14, "file");
	message.AddRef("refs", &ref);
	message.AddBool("flag", true);
	BMessage nested('NEST');
	nested.AddFloat("f", 0.5f);
	message.AddMessage("nested", &nested);
	// The code 1 has no printable characters, so it is expected as a hexadecimal number instead of
	// four letters in quotes.
	BMessage unprintable(1);

	// Everything printed up to GetCapturedStdout() ends up in one string. The checks look for
	// pieces of it, so spacing and the order of the fields are mostly left open.
	testing::internal::CaptureStdout();
	message.PrintToStream();
	unprintable.PrintToStream();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("BMessage('MLFS') {"), std::string::npos) << out;
	EXPECT_NE(out.find("index = int32(2), int32(5)"), std::string::npos) << out;
	EXPECT_NE(out.find("name = string(\"a \\\"quoted\\\" name\")"), std::string::npos) << out;
	EXPECT_NE(out.find("entry_ref(device:3, directory:14, name:\"file\")"), std::string::npos) << out;
	EXPECT_NE(out.find("flag = bool(true)"), std::string::npos) << out;
	EXPECT_NE(out.find("nested = BMessage('NEST') {"), std::string::npos) << out;
	EXPECT_NE(out.find("f = float(0.5)"), std::string::npos) << out;
	EXPECT_NE(out.find("BMessage(0x00000001) {\n}"), std::string::npos) << out;
}

// A messenger survives being flattened and read back within the process: it equals a new one for
// the same looper, delivers to it, and becomes invalid once the looper has quit.
TEST(Message, CarriesAMessengerThatStillReachesItsTarget)
{
	struct Counter : BLooper {
		// Counted in the looper's own thread and read in the test's, hence atomic.
		std::atomic<int> got {0};
		void MessageReceived(BMessage*) override { got++; }
	};
	auto* looper = new Counter;
	looper->Run();
	BMessage message('CARY');
	ASSERT_EQ(message.AddMessenger("target", BMessenger(looper)), B_OK);
	std::vector<char> flat(message.FlattenedSize());
	message.Flatten(flat.data(), flat.size());
	BMessage back;
	ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
	BMessenger messenger;
	EXPECT_FALSE(messenger.IsValid());
	ASSERT_EQ(back.FindMessenger("target", &messenger), B_OK);
	EXPECT_TRUE(messenger == BMessenger(looper));
	ASSERT_EQ(messenger.SendMessage('PING'), B_OK);
	// SendMessage() returns without waiting for the message to be handled, so the count may still
	// be 0 at this point.
	WaitUntil([&] { return looper->got != 0; });
	EXPECT_EQ(looper->got, 1);
	// Quit() has to be called with the looper locked. It also ends the looper's life, so the
	// pointer must not be used after it; the messenger may still be asked.
	if (looper->Lock())
		looper->Quit();
	EXPECT_FALSE(messenger.IsValid());
}
