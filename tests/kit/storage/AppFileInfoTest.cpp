// Application resources: this test program carries Vanto's, appended by the
// build as they are to Vanto itself.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppFileInfo.h"
#include "Bitmap.h"
#include "File.h"
#include "Message.h"
#include "ResourceFormat.h"
#include "Resources.h"
#include "TempDir.h"
#include "TypeConstants.h"

namespace {

// Reads the running program's whole file through Linux's /proc link. The string is only a byte
// buffer here and may contain zeros.
std::string read_self()
{
	std::ifstream in("/proc/self/exe", std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(AppFileInfoTest, ReadsVantosResourcesFromItsOwnExecutable)
{
	BFile file("/proc/self/exe", B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BAppFileInfo info(&file);
	ASSERT_EQ(info.InitCheck(), B_OK);
	ASSERT_EQ(info.ResourcesStatus(), B_OK);

	// The getters are given no length, so the buffer must have room for any MIME string they may
	// write.
	char text[256];
	ASSERT_EQ(info.GetSignature(text), B_OK);
	EXPECT_STREQ(text, "application/x-vnd.Vanto");
	ASSERT_EQ(info.GetType(text), B_OK);
	EXPECT_STREQ(text, "application/x-vnd.Be-elfexecutable");
	uint32 flags = 0;
	ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
	EXPECT_EQ(flags, (uint32)B_MULTIPLE_LAUNCH);

	// The resource holds one version record for each kind, and both carry the same values here.
	for (version_kind kind : {B_APP_VERSION_KIND, B_SYSTEM_VERSION_KIND}) {
		version_info version;
		ASSERT_EQ(info.GetVersionInfo(&version, kind), B_OK);
		EXPECT_EQ(version.major, 1u);
		EXPECT_EQ(version.middle, 0u);
		EXPECT_EQ(version.minor, 0u);
		EXPECT_EQ(version.variety, (uint32)B_APPV_BETA);
		EXPECT_EQ(version.internal, 0u);
		EXPECT_STREQ(version.short_info, "Vanto Beta 1.0");
		EXPECT_STREQ(version.long_info, "Vanto Beta 1.0");
	}

	BMessage types(1234);
	ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
	// An empty list of types is a valid answer, so the call succeeds and is not treated as a
	// missing resource.
	EXPECT_TRUE(types.IsEmpty());

	for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
		// The enum's values are the icon's side in pixels, 16 and 32. The edges of a BRect are
		// inclusive, hence size - 1.
		BBitmap icon(BRect(0, 0, size - 1, size - 1), B_CMAP8);
		ASSERT_EQ(info.GetIcon(&icon, size), B_OK);
		// A drawn icon: transparent round the edge, several colours inside.
		const uint8* bits = (const uint8*)icon.Bits();
		std::vector<bool> used(256);
		int opaque = 0;
		// Walks the bitmap as one run of bytes. That works because rows of 16 and 32 bytes are
		// multiples of four and need no padding.
		for (int i = 0; i < size * size; i++) {
			used[bits[i]] = true;
			opaque += bits[i] != B_TRANSPARENT_MAGIC_CMAP8;
		}
		EXPECT_TRUE(used[B_TRANSPARENT_MAGIC_CMAP8]);
		// More than half of the pixels must be drawn: over 128 of the 256 in the mini icon.
		EXPECT_GT(opaque, size * size / 2);
		// The transparent index is among those counted, so six means at least five real colours.
		EXPECT_GE(std::count(used.begin(), used.end(), true), 6);
		// The same icon must also load into a 32 bit bitmap, which requires converting it from
		// palette indices.
		BBitmap rgb(BRect(0, 0, size - 1, size - 1), B_RGB32);
		EXPECT_EQ(info.GetIcon(&rgb, size), B_OK);
	}
	BBitmap wrongSize(BRect(0, 0, 31, 31), B_CMAP8);
	// A 32 by 32 bitmap cannot take the 16 by 16 icon: the size has to match and nothing is
	// scaled.
	EXPECT_EQ(info.GetIcon(&wrongSize, B_MINI_ICON), B_BAD_VALUE);
}

TEST(ResourcesTest, TheContainerListsEightEntries)
{
	BFile file("/proc/self/exe", B_READ_ONLY);
	BResources resources(&file);
	ASSERT_EQ(resources.InitCheck(), B_OK);
	struct Expected {
		type_code type;
		int32 id;
		const char* name;
		// The size in bytes, or 0 where it is not checked. For strings, sizeof counts the closing
		// zero, which is stored as well.
		size_t size;
	} expected[] = {
		{B_MINI_ICON_TYPE, 101, "BEOS:M:STD_ICON", 256},
		{B_LARGE_ICON_TYPE, 101, "BEOS:L:STD_ICON", 1024},
		{B_MESSAGE_TYPE, 1, "BEOS:FILE_TYPES", 0},
		{B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", sizeof("application/x-vnd.Vanto")},
		{B_MIME_STRING_TYPE, 2, "BEOS:TYPE", sizeof("application/x-vnd.Be-elfexecutable")},
		{B_APP_VERSION_TYPE, 1, "BEOS:APP_VERSION", 2 * kVersionInfoSize},
		{B_APP_FLAGS_TYPE, 1, "BEOS:APP_FLAGS", 4},
		{B_STRING_TYPE, 1, "desktop:app_id", sizeof("com.example.Vanto")},
	};
	EXPECT_EQ(resources.CountResources(), 8);
	for (const Expected& e : expected) {
		size_t size = 0;
		const void* byId = resources.LoadResource(e.type, e.id, &size);
		ASSERT_NE(byId, nullptr) << e.name;
		// Looking an entry up by name must return the very pointer found by id, so both ways lead
		// to the same loaded data.
		EXPECT_EQ(resources.LoadResource(e.type, e.name, nullptr), byId) << e.name;
		if (e.size != 0) {
			EXPECT_EQ(size, e.size) << e.name;
		}
	}
	EXPECT_FALSE(resources.HasResource(B_MINI_ICON_TYPE, 102));
	// The name exists, but under another type. Type and name must both match.
	EXPECT_FALSE(resources.HasResource(B_RAW_TYPE, "BEOS:APP_SIG"));
}

// Damaged or missing containers: every getter fails, nothing crashes.
TEST(ResourcesTest, DamagedContainersAreRefused)
{
	TempDir tmp;
	std::string self = read_self();
	ASSERT_GT(self.size(), 100u);
	std::string intact = self;
	std::string flipped = self;
	// XOR with a mask that is not zero changes the byte whatever its value was.
	flipped[self.size() - 200] ^= 0x55;   // inside the container: checksum fails
	std::string badSize = self;
	// The trailer is the last 16 bytes. These two writes set the lowest and highest byte of its
	// first 32 bit number, stored low byte first, giving at least 0x7f0000ff, about 2 GB and far
	// more than the file holds.
	badSize[self.size() - 16] = '\xff';
	badSize[self.size() - 13] = '\x7f';
	struct Case {
		const char* what;
		std::string contents;
		// Expected from BResources and from every getter alike. B_ENTRY_NOT_FOUND means the file
		// does not end in a trailer, as when the last five bytes are cut off. B_BAD_DATA means a
		// trailer is there but what it describes does not hold up.
		status_t status;
	} cases[] = {
		{"empty file", "", B_ENTRY_NOT_FOUND},
		{"no container", "just some bytes that are not a container at all", B_ENTRY_NOT_FOUND},
		{"truncated at the end", self.substr(0, self.size() - 5), B_ENTRY_NOT_FOUND},
		{"only the trailer", self.substr(self.size() - 16), B_BAD_DATA},
		{"container cut in front", self.substr(self.size() - 300), B_BAD_DATA},
		{"flipped byte", flipped, B_BAD_DATA},
		{"size beyond the file", badSize, B_BAD_DATA},
		{"garbage before a trailer", std::string(4096, '\x5a') + self.substr(self.size() - 16), B_BAD_DATA},
		{"intact", intact, B_OK},
	};
	for (const Case& c : cases) {
		std::string path = tmp.Write("app", c.contents);
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(file.InitCheck(), B_OK) << c.what;
		BResources resources(&file);
		EXPECT_EQ(resources.InitCheck(), c.status) << c.what;
		BAppFileInfo info(&file);
		// Succeeds even for a damaged file: the trouble is reported by the getters, not by
		// InitCheck().
		EXPECT_EQ(info.InitCheck(), B_OK) << c.what;
		char signature[256];
		BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
		version_info version;
		uint32 flags;
		// The intact copy is the control. It shows that the other cases fail because of their
		// damage and not because the file was copied.
		if (c.status == B_OK) {
			EXPECT_EQ(info.GetSignature(signature), B_OK);
			continue;
		}
		EXPECT_EQ(info.GetSignature(signature), c.status) << c.what;
		EXPECT_EQ(info.GetIcon(&icon, B_MINI_ICON), c.status) << c.what;
		EXPECT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), c.status) << c.what;
		EXPECT_EQ(info.GetAppFlags(&flags), c.status) << c.what;
	}
	// Without a file the exact error is left open; the calls only have to fail.
	BAppFileInfo unset;
	char signature[256];
	EXPECT_NE(unset.GetSignature(signature), B_OK);
	EXPECT_NE(BAppFileInfo(nullptr).InitCheck(), B_OK);
}

TEST(ResourcesTest, EntriesThatDoNotAddUpAreRefused)
{
	using namespace kit_private;
	// The second entry has neither name nor data, which is allowed and must survive the round
	// trip.
	std::vector<ResourceEntry> entries = {{'ABCD', 1, "one", "data"}, {'EFGH', 2, "", ""}};
	std::string good = write_resources(entries);
	// parse_resources() takes the container without its trailer, so the trailer is cut off first.
	std::string body = good.substr(0, good.size() - kResourceTrailerSize);
	std::vector<ResourceEntry> parsed;
	ASSERT_EQ(parse_resources(body.data(), body.size(), &parsed), B_OK);
	ASSERT_EQ(parsed.size(), 2u);
	EXPECT_EQ(parsed[0].data, "data");
	EXPECT_EQ(parsed[1].type, (type_code)'EFGH');

	// Returns a copy of the good body with one 32 bit number replaced, so each case has a single
	// fault.
	auto with = [&](size_t at, uint32 value) {
		std::string s = body;
		// Writes the lowest byte first: 1000, or 0x3e8, becomes e8 03 00 00.
		for (int i = 0; i < 4; i++)
			s[at + i] = (char)(value >> (8 * i));
		return s;
	};
	// The first entry starts right behind the header. Its name length is 8 bytes in and its data
	// length 12.
	const size_t first = kResourceHeaderSize;
	std::string cases[] = {
		with(8, 3),                     // more entries than there are
		with(8, 0xffffffff),            // absurd count
		with(first + 8, 1000),          // name runs past the end
		with(first + 12, 0x7fffffff),   // data runs past the end
		with(4, 2),                     // unknown version
		body + "x",                     // bytes left over
		body.substr(0, body.size() - 1),
		"VRS",
	};
	// Each case must be refused as a whole, with the same status whether the numbers are too
	// large, bytes are left over or the text is too short for a header.
	for (const std::string& c : cases)
		EXPECT_EQ(parse_resources(c.data(), c.size(), &parsed), B_BAD_DATA);
}
