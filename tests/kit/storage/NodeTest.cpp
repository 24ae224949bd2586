// Files and attributes over real files and extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Directory.h"
#include "Entry.h"
#include "File.h"
#include "Node.h"
#include "TempDir.h"
#include "TypeConstants.h"

namespace {

// Walks the node's attribute cursor from its start to its end. Because of the rewind, repeated
// calls on one node each see the full list, and the set lets callers compare names without caring
// about their order. The walk stops at the first status other than B_OK, so an error halfway looks
// like the end of the list.
std::set<std::string> attr_names(BNode& node)
{
	std::set<std::string> names;
	char name[B_ATTR_NAME_LENGTH];
	// An EXPECT and not an ASSERT, because gtest's ASSERT macros need a function that returns
	// void.
	EXPECT_EQ(node.RewindAttrs(), B_OK);
	while (node.GetNextAttrName(name) == B_OK)
		names.insert(name);
	return names;
}

}  // namespace

TEST(FileTest, ReadWriteSeekAndSize)
{
	TempDir tmp;
	BFile file(tmp.Path("f").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());
	ASSERT_EQ(file.Write("0123456789", 10), 10);
	EXPECT_EQ(file.Position(), 10);
	// The write left the position at 10, the end of the data, so the read needs this step back to
	// find anything.
	EXPECT_EQ(file.Seek(2, SEEK_SET), 2);
	// Zeroed up front, so the three bytes read are followed by a terminator and can be compared as
	// a C string.
	char buffer[16] = {};
	ASSERT_EQ(file.Read(buffer, 3), 3);
	EXPECT_STREQ(buffer, "234");
	// Writing one byte at offset 20 of a 10-byte file moves the end to 20 + 1 = 21.
	ASSERT_EQ(file.WriteAt(20, "x", 1), 1);
	off_t size;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 21);
	ASSERT_EQ(file.SetSize(4), B_OK);
	memset(buffer, 0, sizeof(buffer));
	// Asks for 16 bytes from a file just cut to 4: a short read returns what is there and is not
	// an error.
	EXPECT_EQ(file.ReadAt(0, buffer, sizeof(buffer)), 4);
	EXPECT_STREQ(buffer, "0123");

	BFile readOnly(tmp.Path("f").c_str(), B_READ_ONLY);
	EXPECT_FALSE(readOnly.IsWritable());
	// A write returns a byte count or a negative status, so a refusal shows as a value below zero.
	EXPECT_LT(readOnly.Write("x", 1), 0);

	EXPECT_EQ(BFile(tmp.Path("nope").c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
	// "f" exists from the first open, where the same create flag without B_FAIL_IF_EXISTS was
	// accepted. The extra flag turns an existing file into an error.
	EXPECT_EQ(BFile(tmp.Path("f").c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
		B_FILE_EXISTS);
	EXPECT_EQ(BFile(tmp.Path().c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
	BFile unset;
	EXPECT_EQ(unset.Read(buffer, 1), B_NO_INIT);
}

TEST(FileTest, SpecialFilesNeverBlock)
{
	TempDir tmp;
	ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0644), 0);
	// No writer: opening and reading return at once.
	BFile fifo(tmp.Path("fifo").c_str(), B_READ_ONLY);
	ASSERT_EQ(fifo.InitCheck(), B_OK);
	char c;
	// Both 0, meaning end of file, and a negative status are accepted. What counts is that the
	// call comes back without a byte.
	EXPECT_LE(fifo.Read(&c, 1), 0);
	// The read end must be closed first. While it is open the fifo has a reader, and the write
	// open below would have no reason to fail.
	fifo.Unset();
	// No reader: a write open fails instead of waiting.
	EXPECT_NE(BFile(tmp.Path("fifo").c_str(), B_WRITE_ONLY).InitCheck(), B_OK);
}

TEST(FileTest, OpeningFollowsLinksANodeDoesNot)
{
	TempDir tmp;
	tmp.Write("target", "abc");
	// The target is relative, so it is resolved against the link's own directory and not the
	// working directory.
	ASSERT_EQ(symlink("target", tmp.Path("link").c_str()), 0);
	// The entry stands for the link itself. Both objects below are built from it, so any
	// difference between them comes from how each one opens it.
	BEntry link(tmp.Path("link").c_str());
	BFile file(&link, B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsFile());
	BNode node(&link);
	ASSERT_EQ(node.InitCheck(), B_OK);
	EXPECT_TRUE(node.IsSymLink());
	node_ref a, b;
	ASSERT_EQ(link.GetNodeRef(&a), B_OK);
	ASSERT_EQ(node.GetNodeRef(&b), B_OK);
	// Entry and node both identify the link's own inode. Had either followed the link, its
	// reference would name the target and the two would differ.
	EXPECT_EQ(a, b);
}

TEST(AttributeTest, TypedValuesRoundTrip)
{
	TempDir tmp;
	tmp.Write("f", "");
	BNode node(tmp.Path("f").c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);

	// Values carry explicit lengths because several contain zero bytes. "text/plain" has 10
	// characters and is stored with its terminator as 11 bytes.
	struct Case {
		const char* name;
		type_code type;
		std::string value;
	} cases[] = {
		{"BEOS:TYPE", B_MIME_STRING_TYPE, std::string("text/plain", 11)},
		{"count", B_INT32_TYPE, std::string("\x01\x02\x03\x04", 4)},
		{"empty", B_STRING_TYPE, ""},
		{"raw", B_RAW_TYPE, std::string("\0\xff\0", 3)},
		{"big", B_RAW_TYPE, std::string(3000, 'b')},
	};
	// Every value is written before the first is read back, so a write that disturbs another
	// attribute is noticed.
	for (const Case& c : cases) {
		// For "empty" the expected return is 0, which here means success with nothing to store.
		ASSERT_EQ(node.WriteAttr(c.name, c.type, 0, c.value.data(), c.value.size()),
			(ssize_t)c.value.size()) << c.name;
	}
	for (const Case& c : cases) {
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(c.name, &info), B_OK) << c.name;
		EXPECT_EQ(info.type, c.type) << c.name;
		EXPECT_EQ(info.size, (off_t)c.value.size()) << c.name;
		// Eight bytes larger than the value and filled with '?'. The read must return the value's
		// length, not the buffer's, and the resize then drops the untouched tail before comparing.
		std::string back(c.value.size() + 8, '?');
		ssize_t got = node.ReadAttr(c.name, c.type, 0, back.data(), back.size());
		ASSERT_EQ(got, (ssize_t)c.value.size()) << c.name;
		back.resize(got);
		EXPECT_EQ(back, c.value) << c.name;
	}
	EXPECT_EQ(attr_names(node), (std::set<std::string>{"BEOS:TYPE", "count", "empty", "raw", "big"}));

	// Rewriting changes the type too; a short buffer reads a prefix.
	ASSERT_EQ(node.WriteAttr("count", B_RAW_TYPE, 0, "xy", 2), 2);
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("count", &info), B_OK);
	EXPECT_EQ(info.type, (type_code)B_RAW_TYPE);
	// The value was 4 bytes long and the new one is 2. A write at offset 0 replaces the whole
	// value and leaves no old bytes behind it.
	EXPECT_EQ(info.size, 2);
	char two[2];
	EXPECT_EQ(node.ReadAttr("big", B_RAW_TYPE, 0, two, 2), 2);

	ASSERT_EQ(node.RemoveAttr("BEOS:TYPE"), B_OK);
	// Removing twice tells a removed attribute from one that is merely empty: the second removal,
	// the info and the read all report that no such entry exists.
	EXPECT_EQ(node.RemoveAttr("BEOS:TYPE"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.GetAttrInfo("BEOS:TYPE", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.ReadAttr("BEOS:TYPE", 0, 0, two, 2), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(attr_names(node).count("BEOS:TYPE"), 0u);
}

TEST(AttributeTest, OffsetsReadAndWriteInsideAValue)
{
	TempDir tmp;
	tmp.Write("f", "");
	BNode node(tmp.Path("f").c_str());
	ASSERT_EQ(node.WriteAttr("a", B_STRING_TYPE, 0, "hello world", 11), 11);
	// Offset 6 is just behind "hello ", so the five bytes replace "world" and the length stays 11.
	// A write at a later offset keeps what comes before it.
	ASSERT_EQ(node.WriteAttr("a", B_STRING_TYPE, 6, "there", 5), 5);
	char buffer[32] = {};
	ASSERT_EQ(node.ReadAttr("a", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 11);
	EXPECT_STREQ(buffer, "hello there");
	memset(buffer, 0, sizeof(buffer));
	EXPECT_EQ(node.ReadAttr("a", B_STRING_TYPE, 6, buffer, 3), 3);
	EXPECT_STREQ(buffer, "the");
	// Reading from beyond the end of an existing attribute gives 0 bytes. B_ENTRY_NOT_FOUND is
	// kept for attributes that do not exist.
	EXPECT_EQ(node.ReadAttr("a", B_STRING_TYPE, 100, buffer, 3), 0);
	// Past the end: the gap is zero-filled.
	ASSERT_EQ(node.WriteAttr("b", B_RAW_TYPE, 2, "z", 1), 1);
	char gap[3];
	ASSERT_EQ(node.ReadAttr("b", B_RAW_TYPE, 0, gap, 3), 3);
	EXPECT_EQ(std::string(gap, 3), std::string("\0\0z", 3));
}

// Attributes set by other programs are plain user.* xattrs: the kit lists
// them as raw data and copying them through the kit keeps them byte-exact.
TEST(AttributeTest, ForeignXattrsStayByteExact)
{
	TempDir tmp;
	std::string source = tmp.Write("source", "");
	std::string target = tmp.Write("target", "");
	// Fourteen bytes, with the length given because the first is zero. Neither that byte, nor the
	// last one outside ASCII, nor the text between them may change how the value is read.
	const std::string value("\x00\x01vanto.type.\xfe", 14);
	ASSERT_EQ(setxattr(source.c_str(), "user.xdg.origin.url", value.data(), value.size(), 0), 0);
	ASSERT_EQ(setxattr(source.c_str(), "user.checksum", "abc", 3, 0), 0);

	BNode from(source.c_str());
	BNode to(target.c_str());
	// The kit's names lack the "user." prefix that the raw xattr calls above had to spell out.
	EXPECT_EQ(attr_names(from), (std::set<std::string>{"xdg.origin.url", "checksum"}));
	char name[B_ATTR_NAME_LENGTH];
	ASSERT_EQ(from.RewindAttrs(), B_OK);
	// The cursor belongs to the source and the writes go to another node, so copying inside the
	// loop does not change the list being walked.
	while (from.GetNextAttrName(name) == B_OK) {
		attr_info info;
		ASSERT_EQ(from.GetAttrInfo(name, &info), B_OK);
		EXPECT_EQ(info.type, (type_code)B_RAW_TYPE) << name;
		std::string data(info.size, '\0');
		ASSERT_EQ(from.ReadAttr(name, info.type, 0, data.data(), data.size()), info.size);
		// Passing on the raw type reported by the source is what keeps the copy free of additions,
		// as the raw listing of the target confirms further down.
		ASSERT_EQ(to.WriteAttr(name, info.type, 0, data.data(), data.size()), info.size);
	}
	char raw[64];
	ssize_t got = getxattr(target.c_str(), "user.xdg.origin.url", raw, sizeof(raw));
	ASSERT_EQ(got, (ssize_t)value.size());
	EXPECT_EQ(std::string(raw, got), value);
	// Nothing but the copied values landed on the target.
	char list[256];
	// Returns the names back to back, each with its terminator: 20 bytes for the first and 14 for
	// the second make 34. An extra attribute would lengthen the list. The comparison also fixes
	// the order of the names.
	ssize_t listLength = listxattr(target.c_str(), list, sizeof(list));
	EXPECT_EQ(std::string(list, listLength), std::string("user.xdg.origin.url\0user.checksum\0", 34));

	// Typed values are readable by any program too.
	ASSERT_EQ(to.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "text/plain", 11), 11);
	got = getxattr(target.c_str(), "user.BEOS:TYPE", raw, sizeof(raw));
	EXPECT_EQ(std::string(raw, got), std::string("text/plain", 11));
}

TEST(AttributeTest, BadNamesAndNodesWithoutAttributes)
{
	TempDir tmp;
	tmp.Write("f", "");
	BNode node(tmp.Path("f").c_str());
	char c = 'x';
	EXPECT_EQ(node.WriteAttr("", B_RAW_TYPE, 0, &c, 1), B_BAD_VALUE);
	EXPECT_EQ(node.WriteAttr(nullptr, B_RAW_TYPE, 0, &c, 1), B_BAD_VALUE);
	EXPECT_EQ(node.WriteAttr("vanto.type.x", B_RAW_TYPE, 0, &c, 1), B_BAD_VALUE);
	// Linux limits an xattr name to 255 bytes and "user." takes 5 of them. That leaves 250 for a
	// raw attribute, so 251 fails and 250 works.
	EXPECT_EQ(node.WriteAttr(std::string(251, 'a').c_str(), B_RAW_TYPE, 0, &c, 1), B_NAME_TOO_LONG);
	EXPECT_EQ(node.WriteAttr(std::string(250, 'a').c_str(), B_RAW_TYPE, 0, &c, 1), 1);
	// Typed values leave less room for the name: 245 characters are too many here, although 250
	// are accepted for raw data.
	EXPECT_EQ(node.WriteAttr(std::string(245, 'a').c_str(), B_INT32_TYPE, 0, &c, 1), B_NAME_TOO_LONG);

	// A symbolic link is a node of its own; Linux keeps no user attributes on it.
	ASSERT_EQ(symlink("f", tmp.Path("link").c_str()), 0);
	BNode link(tmp.Path("link").c_str());
	ASSERT_EQ(link.InitCheck(), B_OK);
	EXPECT_TRUE(attr_names(link).empty());
	// The write is refused and not passed on to the file the link points to.
	EXPECT_EQ(link.WriteAttr("a", B_RAW_TYPE, 0, &c, 1), B_NOT_ALLOWED);
	EXPECT_TRUE(attr_names(node).count(std::string(250, 'a')));

	// A directory has attributes like a file.
	BDirectory dir(tmp.Path().c_str());
	ASSERT_EQ(dir.WriteAttr("on-dir", B_INT32_TYPE, 0, "abcd", 4), 4);
	attr_info info;
	// A second node opened on the same path reads the attribute, so the value must have reached
	// the directory itself and not just the object that wrote it.
	ASSERT_EQ(BNode(tmp.Path().c_str()).GetAttrInfo("on-dir", &info), B_OK);
	EXPECT_EQ(info.type, (type_code)B_INT32_TYPE);

	BNode unset;
	EXPECT_EQ(unset.RewindAttrs(), B_NO_INIT);
	EXPECT_EQ(unset.ReadAttr("a", 0, 0, &c, 1), B_NO_INIT);
}

TEST(NodeTest, OwnerPermissionsAndTimesOnOpenNodes)
{
	TempDir tmp;
	tmp.Write("f", "data");
	BFile file(tmp.Path("f").c_str(), B_READ_WRITE);
	BNode node(tmp.Path("f").c_str());
	// Runs the same steps through a BFile and a plain BNode on one file. The cast gives both list
	// elements the same pointer type, which the braced list needs.
	for (BNode* n : {(BNode*)&file, &node}) {
		ASSERT_EQ(n->SetPermissions(0604), B_OK);
		mode_t perms;
		ASSERT_EQ(n->GetPermissions(&perms), B_OK);
		EXPECT_EQ(perms, 0604u);
		ASSERT_EQ(n->SetModificationTime(123456789), B_OK);
		// Both times are checked only after both were set, so this call must leave the
		// modification time from the line above alone.
		ASSERT_EQ(n->SetAccessTime(987654321), B_OK);
		struct stat st;
		// Asks the system by path instead of the node, so a value held only in the object would
		// not pass.
		ASSERT_EQ(stat(tmp.Path("f").c_str(), &st), 0);
		EXPECT_EQ(st.st_mtime, 123456789);
		EXPECT_EQ(st.st_atime, 987654321);
		// Setting the ids the process already has needs no special rights, so this works for an
		// ordinary user.
		ASSERT_EQ(n->SetOwner(getuid()), B_OK);
		ASSERT_EQ(n->SetGroup(getgid()), B_OK);
	}
	// Times of a link are the link's own.
	ASSERT_EQ(symlink("f", tmp.Path("link").c_str()), 0);
	BNode link(tmp.Path("link").c_str());
	ASSERT_EQ(link.SetModificationTime(555), B_OK);
	struct stat st;
	// lstat reads the link and stat its target. The target must still have the time set in the
	// loop, which shows that the link was not followed.
	ASSERT_EQ(lstat(tmp.Path("link").c_str(), &st), 0);
	EXPECT_EQ(st.st_mtime, 555);
	ASSERT_EQ(stat(tmp.Path("f").c_str(), &st), 0);
	EXPECT_EQ(st.st_mtime, 123456789);
}
