// Types and icons of real nodes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Bitmap.h"
#include "Entry.h"
#include "MimeDatabase.h"
#include "Node.h"
#include "NodeInfo.h"
#include "TempDir.h"
#include "TrackerIcons.h"

namespace {

std::string type_of(const std::string& path)
{
	// The info is built on the node's address, so the node is declared first and outlives it.
	BNode node(path.c_str());
	BNodeInfo info(&node);
	char type[256];
	return info.GetType(type) == B_OK ? type : "<error>";
}

// Which of the kit's icons the node gets, found by comparing pixels.
int icon_of(const std::string& path, icon_size size = B_MINI_ICON)
{
	BNode node(path.c_str());
	BNodeInfo info(&node);
	// A BRect includes its last row and column, so 0 to 15 is 16 pixels. The icon_size value
	// serves as the width in pixels.
	BBitmap icon(BRect(0, 0, size - 1, size - 1), B_CMAP8);
	if (info.GetTrackerIcon(&icon, size) != B_OK)
		return -1;
	for (int kind = 0; kind < kit_private::kIconCount; kind++) {
		// B_CMAP8 takes one byte for a pixel, so a mini icon is 16 * 16 = 256 bytes. The match is
		// unambiguous only while the icons all differ, which EachKindGetsItsIcon checks.
		if (memcmp(icon.Bits(), kit_private::tracker_icon((kit_private::IconKind)kind, size),
				size * size) == 0)
			return kind;
	}
	// Drawn, but like none of the kit's icons. Both this and the -1 for a failed call lie outside
	// the range of kinds.
	return -2;
}

}  // namespace

TEST(NodeInfoTest, TypesComeFromTheAttributeOrTheName)
{
	TempDir tmp;
	tmp.Write("notes.txt", "x");
	tmp.Write("Photo.JPG", "x");
	tmp.Write("archive.tar.gz", "x");
	tmp.Write("Makefile", "x");
	tmp.Write("noextension", "x");
	std::string tool = tmp.Write("tool", "x");
	// "tool" and "noextension" have the same content and no extension; the execute permission
	// alone makes one an application.
	ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
	tmp.MakeDir("dir");
	ASSERT_EQ(symlink("notes.txt", tmp.Path("link").c_str()), 0);

	struct Case {
		const char* name;
		const char* type;
	} cases[] = {
		{"notes.txt", "text/plain"},
		{"Photo.JPG", "image/jpeg"},
		{"archive.tar.gz", "application/x-compressed-tar"},
		{"Makefile", "text/x-makefile"},
		{"noextension", B_FILE_MIME_TYPE},
		{"tool", B_APP_MIME_TYPE},
		{"dir", B_DIRECTORY_MIME_TYPE},
		{"link", B_SYMLINK_MIME_TYPE},
	};
	for (const Case& c : cases)
		EXPECT_EQ(type_of(tmp.Path(c.name)), c.type) << c.name;

	// The attribute wins.
	BNode node(tmp.Path("notes.txt").c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.SetType("audio/x-wav"), B_OK);
	// type_of opens the file anew, so the type has to come from the attribute on disk and not from
	// this info object.
	EXPECT_EQ(type_of(tmp.Path("notes.txt")), "audio/x-wav");
	char raw[32] = {};
	// "audio/x-wav" has 11 characters, and the terminator stored with it makes 12.
	EXPECT_EQ(node.ReadAttr("BEOS:TYPE", 0, 0, raw, sizeof(raw)), 12);   // with its terminator
	// The icon goes by the attribute as well: by its name the file would get the text icon.
	EXPECT_EQ(icon_of(tmp.Path("notes.txt")), kit_private::kIconAudio);
}

TEST(NodeInfoTest, EachKindGetsItsIcon)
{
	TempDir tmp;
	tmp.Write("readme.txt", "");
	tmp.Write("a.png", "");
	tmp.Write("song.mp3", "");
	tmp.Write("film.mkv", "");
	tmp.Write("pack.zip", "");
	tmp.Write("data.bin", "");
	tmp.Write("run", "");
	ASSERT_EQ(chmod(tmp.Path("run").c_str(), 0700), 0);
	tmp.MakeDir("folder");
	// Points to a directory but must get the link's own icon, so the node is not followed.
	ASSERT_EQ(symlink("folder", tmp.Path("link").c_str()), 0);
	ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0600), 0);
	using namespace kit_private;
	struct Case {
		const char* name;
		IconKind kind;
	} cases[] = {
		{"readme.txt", kIconText}, {"a.png", kIconImage}, {"song.mp3", kIconAudio},
		{"film.mkv", kIconVideo}, {"pack.zip", kIconArchive}, {"data.bin", kIconGeneric},
		{"run", kIconExecutable}, {"folder", kIconDirectory}, {"link", kIconSymlink},
		{"fifo", kIconGeneric},
	};
	// The files are empty, so the kind can only come from the name, the permissions or the sort of
	// node.
	for (const Case& c : cases) {
		EXPECT_EQ(icon_of(tmp.Path(c.name)), c.kind) << c.name;
		EXPECT_EQ(icon_of(tmp.Path(c.name), B_LARGE_ICON), c.kind) << c.name;
	}
	// Every kind looks different, at both sizes.
	for (int a = 0; a < kIconCount; a++)
		for (int b = a + 1; b < kIconCount; b++)
			for (int size : {16, 32})
				EXPECT_NE(memcmp(tracker_icon((IconKind)a, size), tracker_icon((IconKind)b, size),
					size * size), 0) << a << " " << b;
}

TEST(NodeInfoTest, IconsIntoOtherBitmapsAndFailures)
{
	TempDir tmp;
	tmp.Write("f.txt", "");
	BNode node(tmp.Path("f.txt").c_str());
	BNodeInfo info(&node);
	BBitmap rgb(BRect(0, 0, 15, 15), B_RGB32);
	ASSERT_EQ(info.GetTrackerIcon(&rgb, B_MINI_ICON), B_OK);
	const uint32* pixels = (const uint32*)rgb.Bits();
	EXPECT_EQ(pixels[0], B_TRANSPARENT_MAGIC_RGBA32);   // the icons leave their corners clear

	// 16 by 16 pixels: too small for the large icon of 32, and right for the mini icon further
	// down. A size of 20 is neither of the two that exist.
	BBitmap wrong(BRect(0, 0, 15, 15), B_CMAP8);
	EXPECT_EQ(info.GetTrackerIcon(&wrong, B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(info.GetTrackerIcon(&wrong, (icon_size)20), B_BAD_VALUE);

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(tmp.Path("f.txt").c_str(), &ref), B_OK);
	// This form takes a ref in place of a node object, so the caller need not open the node first.
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, &wrong, B_MINI_ICON), B_OK);

	BNodeInfo empty;
	EXPECT_EQ(empty.InitCheck(), B_NO_INIT);
	EXPECT_NE(empty.GetTrackerIcon(&wrong, B_MINI_ICON), B_OK);
	BNode missing(tmp.Path("missing").c_str());
	BNodeInfo onMissing(&missing);
	EXPECT_NE(onMissing.InitCheck(), B_OK);
	// A node removed after it was opened still answers.
	ASSERT_EQ(unlink(tmp.Path("f.txt").c_str()), 0);
	// The node still has the file open, and an unlinked file lives on until its last descriptor is
	// closed.
	EXPECT_EQ(info.GetTrackerIcon(&wrong, B_MINI_ICON), B_OK);
}

TEST(MimeDatabaseTest, PatternsAndPrecedence)
{
	// A line is weight, type and pattern, with an optional "cs" for a case-sensitive pattern. The
	// comment and the "bad line" must be skipped without losing the lines after them.
	kit_private::MimeGlobs* globs = kit_private::parse_mime_globs(
		"# comment\n"
		"80:text/x-makefile:makefile\n"
		"50:application/x-compressed-tar:*.tar.gz\n"
		"50:application/gzip:*.gz\n"
		"50:text/x-c++src:*.C:cs\n"
		"50:text/x-csrc:*.c\n"
		"50:text/x-readme:readme*\n"
		"50:text/x-troff-man:*.[1-9]\n"
		"bad line\n"
		"40:application/x-trash:*~\n");
	// "x.tar.gz" fits two patterns of weight 50, and the longer one wins. "main.C" fits "*.C"
	// exactly and "*.c" when case is ignored, and the case-sensitive one wins; "main.c" cannot fit
	// "*.C". For ".gz" the star matches nothing, and an empty type means that no pattern fits.
	struct Case {
		const char* name;
		const char* type;
	} cases[] = {
		{"Makefile", "text/x-makefile"},
		{"x.tar.gz", "application/x-compressed-tar"},
		{"x.TAR.GZ", "application/x-compressed-tar"},
		{"x.gz", "application/gzip"},
		{"main.C", "text/x-c++src"},
		{"main.c", "text/x-csrc"},
		{"README.md", "text/x-readme"},
		{"ls.1", "text/x-troff-man"},
		{"notes~", "application/x-trash"},
		{"nothing", ""},
		{"", ""},
		{".gz", "application/gzip"},
		{"bad\xff.c", "text/x-csrc"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(kit_private::mime_globs_lookup(globs, c.name), c.type) << c.name;
	// The caller owns the parsed patterns, so they are freed once, after the last lookup.
	kit_private::free_mime_globs(globs);
}
