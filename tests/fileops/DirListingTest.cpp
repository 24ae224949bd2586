// The engines' directory listing: every entry present once, also while
// another program removes entries as it is read.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DirentBuffer.h"
#include "TempDir.h"
#include "VantoDirListing.h"

namespace {

std::vector<std::string> read_names(int fd)
{
	VantoDirListing listing;
	std::vector<std::string> names;
	if (listing.Read(fd) != B_OK)
		return names;
	const char* name;
	unsigned char type;
	while (listing.Next(&name, &type))
		names.push_back(name);
	return names;
}

void make_files(const TempDir& dir, int count)
{
	for (int i = 0; i < count; i++)
		close(open(dir.Path("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
}

// Both names of a hard link are entries of their own.
TEST(DirListing, EveryNameOnceAndBothNamesOfAHardLink)
{
	TempDir dir;
	make_files(dir, 3000);
	ASSERT_EQ(link(dir.Path("f7").c_str(), dir.Path("again").c_str()), 0);
	int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(fd, 0);
	std::vector<std::string> names = read_names(fd);
	close(fd);
	std::set<std::string> unique(names.begin(), names.end());
	EXPECT_EQ(names.size(), 3001u);
	EXPECT_EQ(unique.size(), names.size());
	EXPECT_EQ(unique.count("again"), 1u);
	EXPECT_EQ(unique.count("f7"), 1u);
}

// tmpfs reads the newest entries first and, once every entry from a read's
// position on is gone, starts over from the newest left: a listing racing
// another program's removals (oldest first) would name those twice, and a
// delete or copy would work on them twice.
TEST(DirListing, RemovalsDuringTheReadNeverNameAnEntryTwice)
{
	TempDir dir(TempDir::OnTmpfs());
	ASSERT_FALSE(dir.Path().empty());
	const int kEntries = 20000;
	for (int round = 0; round < 10; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		make_files(dir, kEntries);
		int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		ASSERT_GE(fd, 0);
		std::atomic<bool> done = false;
		std::thread remover([&] {
			for (int i = 0; i < kEntries; i++)
				unlink(dir.Path("f" + std::to_string(i)).c_str());
			done = true;
		});
		std::vector<std::vector<std::string>> reads;
		while (!done)
			reads.push_back(read_names(fd));
		remover.join();
		close(fd);
		for (const std::vector<std::string>& names : reads) {
			std::set<std::string> unique(names.begin(), names.end());
			ASSERT_EQ(unique.size(), names.size());
		}
	}
}

// The same fed reads made up to repeat entries as such a kernel does,
// whether or not the kernel the tests run on does.
TEST(DirListing, RepeatedEntriesOfMadeUpReadsAreNamedOnce)
{
	for (const RepeatingReads& c : RepeatingReadCases()) {
		SCOPED_TRACE(c.what);
		size_t next = 0;
		VantoDirListing listing;
		ASSERT_EQ(listing.Read([&](char* buffer, size_t size) -> ssize_t {
			if (next == c.reads.size())
				return 0;
			std::vector<char> read = DirentBuffer(c.reads[next++]);
			if (read.size() > size) {
				errno = EINVAL;   // as getdents64 for a buffer too small
				return -1;
			}
			memcpy(buffer, read.data(), read.size());
			return (ssize_t)read.size();
		}), B_OK);
		std::vector<std::string> expected;
		for (const std::vector<std::string>& names : c.yielded)
			expected.insert(expected.end(), names.begin(), names.end());
		std::vector<std::string> names;
		const char* name;
		unsigned char type;
		while (listing.Next(&name, &type)) {
			names.push_back(name);
			EXPECT_EQ(type, DT_REG);
		}
		EXPECT_EQ(names, expected);
	}
}

}  // namespace
