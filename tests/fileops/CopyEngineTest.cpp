// The copy engine on real trees: what a copy carries over, what it leaves
// out, and how it ends under real faults (a full disk, a file-size limit,
// unreadable entries, links swapped in while it runs).
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <tuple>

#include <TypeConstants.h>

#include "EngineTestSupport.h"
#include "MemoryFuse.h"
#include "TestVolume.h"

using namespace engine_test;

namespace {

class CopyEngine : public ::testing::Test {
protected:
	void SetUp() override
	{
		from = fDir.MakeDir("from");
		into = fDir.MakeDir("into");
	}

	TempDir fDir;
	std::string from, into;
};

// A file carries its bytes, attributes with their types, owner, group,
// permission bits (set-user-ID too) and times to the nanosecond. Only root
// gives a file away: anyone else copies a file of its own.
TEST_F(CopyEngine, AFileCarriesItsDataAttributesOwnerModeAndTimes)
{
	bool root = geteuid() == 0;
	uid_t owner = root ? 1234 : geteuid();
	gid_t group = root ? 5678 : getegid();
	// An empty file ends the data loop another way.
	for (size_t size : {200000, 0}) {
		SCOPED_TRACE(size);
		std::string name = "file" + std::to_string(size);
		std::string data = Random(size);
		std::string path = fDir.Write("from/" + name, data);
		{
			BNode node(path.c_str());
			int32 number = 42;
			ASSERT_EQ(node.WriteAttr("count", B_INT32_TYPE, 0, &number, sizeof(number)), 4);
			ASSERT_EQ(node.WriteAttr("note", B_STRING_TYPE, 0, "hello", 6), 6);
			std::string raw = Random(3000, 7);
			ASSERT_EQ(node.WriteAttr("raw", B_RAW_TYPE, 0, raw.data(), raw.size()), 3000);
		}
		ASSERT_EQ(chown(path.c_str(), owner, group), 0);
		ASSERT_EQ(chmod(path.c_str(), 04751), 0);
		struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

		Copy(from, name, into);

		// Status first: reading the copy would move its access time.
		std::string copy = into + "/" + name;
		struct stat st = Stat(copy);
		EXPECT_EQ(Slurp(copy), data);
		EXPECT_EQ(Attributes(copy), Attributes(path));
		EXPECT_EQ(Attributes(copy).size(), 3u);
		EXPECT_EQ(st.st_uid, owner);
		EXPECT_EQ(st.st_gid, group);
		EXPECT_EQ(st.st_mode & 07777, 04751u);
		EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
		EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
		EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
		EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
	}
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_*: a version,
// then (tag, permissions, id) entries in tag order.
std::string Acl(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
	std::string bytes;
	auto put = [&](const void* at, size_t size) { bytes.append((const char*)at, size); };
	uint32_t version = 2;
	put(&version, 4);
	for (const auto& [tag, perm, id] : entries) {
		put(&tag, 2);
		put(&perm, 2);
		put(&id, 4);
	}
	return bytes;
}

const uint32_t kNoId = 0xffffffff;
enum : uint16_t { kUserObj = 1, kUser = 2, kGroupObj = 4, kGroup = 8, kMask = 0x10, kOther = 0x20 };

std::string Xattr(const std::string& path, const char* name)
{
	std::string value(65536, '\0');
	ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
	return got < 0 ? "(none)" : value.substr(0, got);
}

// What limits access comes over as the source has it: a file's access ACL
// (its owning group's entry narrower than its mask), a directory's access
// and default ACLs, a file's capabilities, trusted. and user. attributes;
// a copy made in a directory whose default ACL it would inherit has only
// what its source has; where the ACL cannot be carried the copy is
// owner-only.
TEST_F(CopyEngine, AccessListsAndAttributesComeOverAsTheSourceHasThem)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "trusted. attributes and capabilities need root";
	std::string file = fDir.Write("from/f", "data");
	std::string dir = fDir.MakeDir("from/d");
	std::string inner = fDir.Write("from/d/inner", "inner");
	std::string plain = fDir.Write("from/plain", "plain");
	ASSERT_EQ(chmod(file.c_str(), 0640), 0);
	ASSERT_EQ(chmod(inner.c_str(), 0600), 0);
	ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
	std::string fileAcl = Acl({{kUserObj, 6, kNoId}, {kUser, 0, 65534}, {kGroupObj, 4, kNoId},
		{kGroup, 6, 100}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
	std::string dirAcl = Acl({{kUserObj, 7, kNoId}, {kUser, 7, 65534}, {kGroupObj, 5, kNoId},
		{kMask, 7, kNoId}, {kOther, 0, kNoId}});
	std::string dirDefault = Acl({{kUserObj, 7, kNoId}, {kUser, 5, 65534}, {kGroupObj, 5, kNoId},
		{kMask, 5, kNoId}, {kOther, 0, kNoId}});
	uint32_t capability[5] = {0x02000001, 1u << 13, 0, 0, 0};   // cap_net_raw+ep
	ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", fileAcl.data(), fileAcl.size(), 0),
		0);
	ASSERT_EQ(setxattr(dir.c_str(), "system.posix_acl_access", dirAcl.data(), dirAcl.size(), 0), 0);
	ASSERT_EQ(setxattr(dir.c_str(), "system.posix_acl_default", dirDefault.data(),
				  dirDefault.size(), 0),
		0);
	ASSERT_EQ(setxattr(file.c_str(), "security.capability", capability, sizeof(capability), 0), 0);
	ASSERT_EQ(setxattr(file.c_str(), "trusted.note", "t", 1, 0), 0);
	ASSERT_EQ(setxattr(file.c_str(), "user.note", "u", 1, 0), 0);
	ASSERT_EQ(setxattr(dir.c_str(), "user.note", "d", 1, 0), 0);
	// The destination hands a default ACL to what is made in it.
	std::string inherit = Acl({{kUserObj, 7, kNoId}, {kGroupObj, 7, kNoId}, {kGroup, 7, 100},
		{kMask, 7, kNoId}, {kOther, 7, kNoId}});
	ASSERT_EQ(setxattr(into.c_str(), "system.posix_acl_default", inherit.data(), inherit.size(), 0),
		0);

	for (const char* name : {"f", "d", "plain"})
		EXPECT_EQ(Told(Copy(from, name, into)), "done") << name;
	const char* names[] = {"system.posix_acl_access", "system.posix_acl_default",
		"security.capability", "trusted.note", "user.note"};
	for (const char* entry : {"f", "d", "d/inner", "plain"}) {
		for (const char* name : names)
			EXPECT_EQ(Xattr(into + "/" + entry, name), Xattr(fDir.Path("from/") + entry, name))
				<< entry << " " << name;
		EXPECT_EQ(Stat(into + "/" + entry).st_mode & 07777,
			Stat(fDir.Path("from/") + entry).st_mode & 07777)
			<< entry;
	}

	// A volume without ACLs (ramfs): the file whose ACL is lost is owner-only.
	std::string bare = fDir.MakeDir("bare");
	if (mount("ramfs", bare.c_str(), "ramfs", 0, "mode=755") != 0)
		GTEST_SKIP() << "cannot mount a ramfs";
	for (const char* name : {"f", "plain"})
		Copy(from, name, bare);
	EXPECT_EQ(Stat(bare + "/f").st_mode & 07777, 0600u);
	EXPECT_EQ(Stat(bare + "/plain").st_mode & 07777, 0644u);
	umount2(bare.c_str(), MNT_DETACH);
}

// Sizes at the block edges: nothing, one byte, one block exactly, a block
// and a byte, two blocks and a byte.
TEST_F(CopyEngine, FilesAtTheBlockEdgesCopyByteExact)
{
	const size_t sizes[] = {0, 1, 65535, 65536, 65537, 131073};
	for (size_t size : sizes) {
		std::string name = "f" + std::to_string(size);
		std::string data = Random(size, (unsigned)size);
		fDir.Write("from/" + name, data);
		Copy(from, name, into);
		EXPECT_TRUE(Exists(into + "/" + name)) << size;
		EXPECT_EQ(Slurp(into + "/" + name), data) << size;
	}
}

// What the progress window is told of one file: its name and size, then
// one step per 65,536-byte block, the last of its true size, whether the
// kernel copies the data (source on the same disk) or the read-and-write
// loop does (source on a tmpfs).
TEST_F(CopyEngine, EachBlockIsOneStepOfItsTrueSize)
{
	TempDir tmpfs(TempDir::OnTmpfs());
	const size_t sizes[] = {0, 1, 65536, 65537, (3 << 20) + 5};
	for (int onTmpfs : {0, 1}) {
		std::string source = onTmpfs ? tmpfs.Path() : from;
		for (size_t size : sizes) {
			SCOPED_TRACE(source + " " + std::to_string(size));
			std::string name = "f" + std::to_string(size);
			std::ofstream(source + "/" + name, std::ios::binary) << Random(size);
			std::string target = fDir.MakeDir("into/" + std::to_string(onTmpfs) + name);
			RecordingProgress progress;
			EXPECT_EQ(Told(Copy(&progress, source, name, target)), "done");
			ASSERT_GE(progress.steps.size(), 3u);
			EXPECT_EQ(progress.steps[0].call, "Reset");
			EXPECT_EQ(progress.steps[0].text, "Copy File: ");
			EXPECT_EQ(progress.steps[1].call, "MaxValue");
			EXPECT_EQ(progress.steps[1].value, (float)size);
			EXPECT_EQ(progress.steps[1].text, name);
			EXPECT_EQ(progress.steps.back().call, "Flush");
			std::vector<float> expected(size / 65536, 65536.0f);
			if (size % 65536 != 0)
				expected.push_back((float)(size % 65536));
			EXPECT_EQ(progress.Updates(), expected);
			EXPECT_EQ(Stat(target + "/" + name).st_size, (off_t)size);
		}
	}
}

// "Cancel" pressed as the n-th block is reported: no block after it, the
// partial copy removed, no further entry copied, and the outcome says so;
// in a tree, what was copied before stays whole and nothing comes after.
TEST_F(CopyEngine, CancelStopsAfterTheCurrentBlock)
{
	TempDir tmpfs(TempDir::OnTmpfs());
	const size_t size = 8 << 20;   // 128 blocks
	for (int onTmpfs : {0, 1}) {
		std::string source = onTmpfs ? tmpfs.Path() : from;
		std::ofstream(source + "/big", std::ios::binary) << Random(size);
		std::ofstream(source + "/next", std::ios::binary) << "next";
		for (int block : {1, 40}) {
			SCOPED_TRACE(source + " block " + std::to_string(block));
			std::string target = fDir.MakeDir(
				"into/" + std::to_string(onTmpfs) + "-" + std::to_string(block));
			RecordingProgress progress;
			progress.hook = [&](const RecordingProgress::Step& step) {
				if (step.call == "Update" && progress.Count("Update") == block)
					progress.cancelled = true;
			};
			EXPECT_EQ(Told(Copy(&progress, source, "big", target)), "cancelled");
			EXPECT_EQ(progress.Count("Update"), block);
			EXPECT_EQ(Told(Copy(&progress, source, "next", target)), "cancelled");
			EXPECT_TRUE(Tree(target).empty());
		}
	}

	for (int i = 0; i < 10; i++)
		fDir.Write("from/tree/f" + std::to_string(i), Random(100000, i));
	RecordingProgress progress;
	progress.hook = [&](const RecordingProgress::Step& step) {
		if (step.call == "Reset" && progress.Count("Reset") == 4)   // the tree, then 3 files
			progress.cancelled = true;
	};
	EXPECT_EQ(Told(Copy(&progress, from, "tree", into)), "cancelled");
	std::vector<std::string> copied = Tree(into + "/tree");
	EXPECT_EQ(copied.size(), 2u);
	for (const std::string& name : copied)
		EXPECT_EQ(Slurp(into + "/tree/" + name), Slurp(fDir.Path("from/tree/" + name))) << name;
}

// A directory that does not open as its copy is made (another put in its
// place after it was listed), with "Cancel" pressed then or not: its copy
// is owner-only, and every directory around it gets its own source's mode,
// never that of the one below it.
TEST_F(CopyEngine, ADirectoryThatDoesNotOpenLeavesItsParentsModesAlone)
{
	for (bool cancel : {false, true}) {
		SCOPED_TRACE(cancel ? "cancelled" : "not cancelled");
		std::string top = "top" + std::to_string(cancel);
		std::string sub = fDir.MakeDir("from/" + top + "/mid/sub");
		ASSERT_EQ(chmod(sub.c_str(), 0711), 0);
		ASSERT_EQ(chmod(fDir.Path("from/" + top + "/mid").c_str(), 0750), 0);
		ASSERT_EQ(chmod(fDir.Path("from/" + top).c_str(), 0755), 0);
		RecordingProgress progress;
		progress.hook = [&](const RecordingProgress::Step& step) {
			// The copy's Reset, mid's, then sub's: listed already, not yet entered.
			if (step.call == "Reset" && progress.Count("Reset") == 3) {
				ASSERT_EQ(rename(sub.c_str(), (sub + ".gone").c_str()), 0);
				ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
				if (cancel)
					progress.cancelled = true;
			}
		};
		VantoOutcome outcome = Copy(&progress, from, top, into);
		EXPECT_EQ(outcome.cancelled, cancel);
		EXPECT_EQ(Told(outcome).rfind("failed sub: Stale file handle", 0), 0u) << Told(outcome);
		std::string copy = into + "/" + top;
		EXPECT_EQ(Stat(copy).st_mode & 07777, 0755u);
		EXPECT_EQ(Stat(copy + "/mid").st_mode & 07777, 0750u);
		EXPECT_EQ(Stat(copy + "/mid/sub").st_mode & 07777, 0700u);
	}
}

// An existing name, or a copy into the directory that holds the entry,
// changes nothing: no clobbering, no merging, and a link at the name (one
// that leads nowhere yet) is not written through.
TEST_F(CopyEngine, ANameThatExistsIsLeftAsItIs)
{
	fDir.Write("from/file", "new");
	fDir.Write("into/file", "old");
	fDir.Write("from/dir/inner", "x");
	fDir.Write("into/dir/other", "y");
	fDir.Write("from/linked", "new");
	fDir.Write("from/linkeddir/inner", "x");
	fDir.MakeDir("outside");
	ASSERT_EQ(symlink(fDir.Path("outside/made").c_str(), (into + "/linked").c_str()), 0);
	ASSERT_EQ(symlink(fDir.Path("outside/madedir").c_str(), (into + "/linkeddir").c_str()), 0);
	for (const char* name : {"file", "dir", "linked", "linkeddir"}) {
		Copy(from, name, into);
		Copy(from, name, from);
	}
	EXPECT_EQ(Slurp(into + "/file"), "old");
	EXPECT_EQ(Tree(into), (std::vector<std::string>{"dir", "dir/other", "file", "linked",
							  "linkeddir"}));
	EXPECT_TRUE(S_ISLNK(Stat(into + "/linked").st_mode));
	EXPECT_TRUE(Tree(fDir.Path("outside")).empty());
	EXPECT_EQ(Tree(from), (std::vector<std::string>{"dir", "dir/inner", "file", "linked",
							  "linkeddir", "linkeddir/inner"}));
}

// A tree comes over with its files and subdirectories; links, FIFOs,
// sockets and devices stay behind, and a link selected at the top copies
// nothing. New directories get the default bits, never more than the
// source had.
TEST_F(CopyEngine, ATreeComesOverWithoutLinksAndSpecialFiles)
{
	fDir.Write("from/top/a", "a");
	fDir.Write("from/top/sub/b", Random(70000));
	fDir.MakeDir("from/top/empty");
	fDir.MakeDir("from/top/private");
	ASSERT_EQ(chmod(fDir.Path("from/top/private").c_str(), 0700), 0);
	ASSERT_EQ(symlink("a", fDir.Path("from/top/link").c_str()), 0);
	ASSERT_EQ(symlink("top", fDir.Path("from/toplink").c_str()), 0);
	ASSERT_EQ(mkfifo(fDir.Path("from/top/fifo").c_str(), 0644), 0);
	bool devices = mknod(fDir.Path("from/top/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
	int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::string socketPath = fDir.Path("from/top/socket");
	ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, socketPath.c_str());
	ASSERT_EQ(bind(sock, (struct sockaddr*)&address, sizeof(address)), 0);

	Copy(from, "top", into);
	Copy(from, "toplink", into);
	close(sock);

	EXPECT_EQ(Tree(into), (std::vector<std::string>{"top", "top/a", "top/empty", "top/private",
							  "top/sub", "top/sub/b"}));
	EXPECT_EQ(Slurp(into + "/top/sub/b"), Slurp(fDir.Path("from/top/sub/b")));
	mode_t mask = umask(022);
	umask(mask);
	EXPECT_EQ(Stat(into + "/top/empty").st_mode & 07777, 0777 & ~mask & 0755);
	EXPECT_EQ(Stat(into + "/top/private").st_mode & 07777, 0700u);
	(void)devices;
}

// A directory copied into its own subtree ends, and never descends into
// the copy it is making: the copy holds the tree as it was.
TEST_F(CopyEngine, ADirectoryCopiedIntoItselfEnds)
{
	fDir.Write("from/a/f", "f");
	fDir.Write("from/a/b/g", "g");
	Copy(from, "a", fDir.Path("from/a/b"));
	EXPECT_EQ(Tree(fDir.Path("from/a")), (std::vector<std::string>{"b", "b/a", "b/a/b",
											 "b/a/b/g", "b/a/f", "b/g", "f"}));
}

// Names of 255 bytes and names that are not UTF-8 copy like any other.
TEST_F(CopyEngine, LongAndNonUtf8NamesCopy)
{
	const std::string names[] = {std::string(255, 'n'), "caf\xe9", "\xff\xfe", "line\nbreak",
		"\xc3\x28"};
	for (const std::string& name : names) {
		fDir.Write("from/" + name, name);
		fDir.Write("from/d" + name.substr(0, 254) + "/" + name, name);
	}
	for (const std::string& name : names) {
		Copy(from, name, into);
		Copy(from, "d" + name.substr(0, 254), into);
		EXPECT_EQ(Slurp(into + "/" + name), name);
		EXPECT_EQ(Slurp(into + "/d" + name.substr(0, 254) + "/" + name), name);
	}
}

// 1,000 levels, far past the longest path the platform takes, with few
// descriptors: the whole tree comes over, and no descriptor is left open.
TEST_F(CopyEngine, AThousandLevelsCopyWithFewDescriptors)
{
	const int depth = 1000;
	std::string name(200, 'd');
	{
		Dir top(from);
		int fd = fcntl(top.fd, F_DUPFD_CLOEXEC, 0);
		for (int i = 0; i < depth; i++) {
			ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
			int inner = openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
			close(fd);
			fd = inner;
			int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
			ASSERT_EQ(write(file, &i, sizeof(i)), (ssize_t)sizeof(i));
			close(file);
		}
		close(fd);
	}
	struct rlimit old;
	getrlimit(RLIMIT_NOFILE, &old);
	struct rlimit few = {256, old.rlim_max};
	setrlimit(RLIMIT_NOFILE, &few);
	int before = OpenDescriptors();
	Copy(from, name, into);
	int after = OpenDescriptors();
	setrlimit(RLIMIT_NOFILE, &old);
	EXPECT_EQ(after, before);

	Dir top(into);
	int fd = fcntl(top.fd, F_DUPFD_CLOEXEC, 0);
	int levels = 0;
	for (;; levels++) {
		int inner = openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
		if (inner < 0)
			break;
		close(fd);
		fd = inner;
		int file = openat(fd, "f", O_RDONLY);
		int value = -1;
		ASSERT_EQ(read(file, &value, sizeof(value)), (ssize_t)sizeof(value));
		close(file);
		ASSERT_EQ(value, levels);
	}
	close(fd);
	EXPECT_EQ(levels, depth);
	std::string rm = "rm -rf " + fDir.Path();
	EXPECT_EQ(system(rm.c_str()), 0);   // deeper than TempDir's own removal reaches
}

// A copy that runs out of room or hits the file-size limit leaves no
// partial file; the next entry of the batch is still copied.
class CopyFaults : public CopyEngine {};

// From the disk the data goes through the read-and-write loop (the kernel
// does not copy across volumes); from the full volume itself it goes
// through copy_file_range, which fails there in the kernel.
TEST_F(CopyFaults, AFullDiskLeavesNoPartialCopy)
{
	struct Case {
		const char* what;
		const char* options;
		bool sourceOnVolume;
	} cases[] = {
		{"from the disk", "size=1m", false},
		{"within the full volume", "size=6m", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		kit_test::PrivateVolume volume(into, "tmpfs", c.options);
		if (!volume.IsMounted())
			GTEST_SKIP() << volume.Error();
		std::string source = c.sourceOnVolume ? volume.Path("source") : fDir.MakeDir("from/source");
		std::string target = volume.Path("target");
		std::filesystem::create_directories(source);
		std::filesystem::create_directories(target);
		std::ofstream(source + "/big", std::ios::binary) << Random(4 << 20);
		std::filesystem::create_directories(source + "/tree");
		std::string inTree = source + "/tree/big";
		if (c.sourceOnVolume)
			ASSERT_EQ(link((source + "/big").c_str(), inTree.c_str()), 0);   // no room for two
		else
			std::ofstream(inTree, std::ios::binary) << Random(4 << 20, 2);
		std::ofstream(source + "/small", std::ios::binary) << "small";
		Copy(source, "big", target);
		Copy(source, "tree", target);
		Copy(source, "small", target);
		EXPECT_EQ(Tree(target), (std::vector<std::string>{"small", "tree"}));
		EXPECT_EQ(Slurp(target + "/small"), "small");
	}
}

// Each entry tells whether it came over whole, and if not, the first name
// that failed inside it and why; the trace says why too.
TEST_F(CopyFaults, EachEntryTellsWhatHappenedToIt)
{
	fDir.Write("from/file", "file");
	fDir.Write("from/big", Random(4 << 20));
	fDir.Write("from/tree/a", "a");
	fDir.Write("from/tree/sub/big", Random(4 << 20, 3));
	fDir.Write("from/tree/z", "z");
	fDir.Write("into/file", "there");
	ASSERT_EQ(symlink("file", fDir.Path("from/link").c_str()), 0);
	struct Case {
		const char* name;
		const char* volume;   // mounted on into first; nullptr: the disk
		std::string told;
		const char* traced;
	} cases[] = {
		{"tree", nullptr, "done", nullptr},
		{"file", nullptr, "failed file: File exists", "File exists"},
		{"link", nullptr, "failed link: Operation not supported", "left out"},
		{"gone", nullptr, "failed gone: No such file or directory", "No such file"},
		{"big", "size=1m", "failed big: No space left on device", "No space left on device"},
		{"tree", "size=1m", "failed big: No space left on device", "No space left on device"},
		{"file", "ro", "failed file: Read-only file system", "Read-only file system"},
		{"tree", "ro", "failed tree: Read-only file system", "Read-only file system"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + (c.volume ? c.volume : "disk"));
		std::optional<kit_test::PrivateVolume> volume;
		std::string target = into;
		if (c.volume != nullptr) {
			volume.emplace(into, "tmpfs", c.volume);
			if (!volume->IsMounted())
				GTEST_SKIP() << volume->Error();
			target = volume->Path();
		}
		VantoOutcome outcome;
		std::string trace = TraceOf([&] { outcome = Copy(from, c.name, target); });
		EXPECT_EQ(Told(outcome), c.told);
		if (c.traced != nullptr) {
			EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
		}
		if (c.volume != nullptr) {
			if (strcmp(c.name, "tree") == 0 && strcmp(c.volume, "ro") != 0) {
				// What fit came over whole; nothing of the file that did not.
				EXPECT_EQ(Slurp(target + "/tree/a"), "a");
				EXPECT_EQ(Slurp(target + "/tree/z"), "z");
				EXPECT_FALSE(Exists(target + "/tree/sub/big"));
			}
		}
	}
}

// The other pane's directory removed after the command took it: a file and
// a tree each fail with the directory's loss, and nothing is made anywhere
// (the copy never looks the destination up again by its path).
TEST_F(CopyFaults, ADestinationThatVanishedTakesNothing)
{
	fDir.Write("from/file", "file");
	fDir.Write("from/tree/a", "a");
	for (const char* name : {"file", "tree"}) {
		SCOPED_TRACE(name);
		std::string gone = fDir.MakeDir(std::string("gone-") + name);
		Dir source(from), target(gone);
		ASSERT_GE(target.fd, 0);
		ASSERT_EQ(rmdir(gone.c_str()), 0);
		// A new directory under the old name must not receive the copy.
		ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
		VantoOutcome outcome;
		VantoCopyEngine(nullptr).Copy(source.fd, name, target.fd, &outcome);
		EXPECT_EQ(Told(outcome), std::string("failed ") + name + ": No such file or directory");
		EXPECT_FALSE(Exists(gone + "/" + name));
	}
}

// As an ordinary user: a tree with an unreadable file and an unreadable
// directory is one failed entry that names the first of them, and the
// unreadable directory is traced, not silently left empty.
TEST_F(CopyEngine, UnreadableEntriesFailTheirTree)
{
	fDir.Write("from/top/open", "open");
	fDir.Write("from/top/secret", "secret");
	fDir.Write("from/locked/inner", "inner");
	fDir.Write("from/fine/file", "file");
	// Modes that bar the owner too: the same run by root or not.
	ASSERT_EQ(chmod(fDir.Path("from/top/secret").c_str(), 0200), 0);
	ASSERT_EQ(chmod(fDir.Path("from/locked").c_str(), 0311), 0);
	ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
	ASSERT_EQ(chmod(into.c_str(), 0777), 0);
	VantoOutcome top, locked, fine;
	std::string trace;
	bool other = AsOrdinaryUser([&] {
		trace = TraceOf([&] {
			top = Copy(from, "top", into);
			locked = Copy(from, "locked", into);
			fine = Copy(from, "fine", into);
		});
	});
	if (!other)
		GTEST_SKIP() << "cannot take another file-system user id";
	EXPECT_EQ(Told(top), "failed secret: Permission denied");
	EXPECT_EQ(Told(locked), "failed locked: Permission denied");
	EXPECT_EQ(Told(fine), "done");
	EXPECT_NE(trace.find("locked cannot be read (Permission denied)"), std::string::npos) << trace;
	EXPECT_EQ(Tree(into),
		(std::vector<std::string>{"fine", "fine/file", "locked", "top", "top/open"}));
}

// A 2 GiB file holding 1 MiB of data copies with its holes: about 1 MiB
// allocated, the data where it was, the size whole, and the bar counts all
// 2 GiB. A 1 GiB one fits a 4 MiB tmpfs.
TEST_F(CopyFaults, SparseFilesKeepTheirHoles)
{
	struct Case {
		const char* what;
		off_t size;
		const char* volume;
	} cases[] = {
		{"on the disk", (off_t)2 << 30, nullptr},
		{"into a small tmpfs", (off_t)1 << 30, "size=4m"},
	};
	std::string data = Random(512 << 10);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = fDir.Path("from/sparse");
		{
			int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			ASSERT_EQ(pwrite(fd, data.data(), data.size(), c.size / 2), (ssize_t)data.size());
			ASSERT_EQ(pwrite(fd, data.data(), data.size(), c.size - (off_t)data.size() - 4096),
				(ssize_t)data.size());
			ASSERT_EQ(ftruncate(fd, c.size), 0);   // a hole at the end too
			close(fd);
		}
		std::optional<kit_test::PrivateVolume> volume;
		std::string target = into;
		if (c.volume != nullptr) {
			volume.emplace(into, "tmpfs", c.volume);
			if (!volume->IsMounted())
				GTEST_SKIP() << volume->Error();
			target = volume->Path();
		}
		RecordingProgress progress;
		EXPECT_EQ(Told(Copy(&progress, from, "sparse", target)), "done");
		std::string copy = target + "/sparse";
		struct stat st = Stat(copy);
		EXPECT_EQ(st.st_size, c.size);
		EXPECT_LT((off_t)st.st_blocks * 512, (off_t)4 << 20);
		int fd = open(copy.c_str(), O_RDONLY);
		std::string back(data.size(), '\0');
		EXPECT_EQ(pread(fd, back.data(), back.size(), c.size / 2), (ssize_t)back.size());
		EXPECT_EQ(back, data);
		EXPECT_EQ(pread(fd, back.data(), back.size(), c.size - (off_t)data.size() - 4096),
			(ssize_t)back.size());
		EXPECT_EQ(back, data);
		EXPECT_EQ(lseek(fd, 0, SEEK_DATA), c.size / 2);   // the first hole is a hole
		close(fd);
		double counted = 0;
		for (float step : progress.Updates()) {
			ASSERT_LE(step, 65536.0f);
			counted += step;
		}
		EXPECT_EQ(counted, (double)c.size);
		unlink(copy.c_str());
	}
}

// A source truncated, rewritten or grown by another thread while the n-th
// block is copied: the copy does not keep its name, the entry fails, and
// the next entry is copied.
TEST_F(CopyEngine, ASourceChangedDuringItsCopyIsNotKept)
{
	const size_t size = 8 << 20;
	struct Case {
		const char* what;
		std::function<void(const std::string&)> change;
	} cases[] = {
		{"truncated", [](const std::string& path) { truncate(path.c_str(), 1 << 20); }},
		{"rewritten",
			[](const std::string& path) {
				int fd = open(path.c_str(), O_WRONLY);
				EXPECT_EQ(pwrite(fd, "changed", 7, 0), 7);
				close(fd);
			}},
		{"grown",
			[](const std::string& path) {
				int fd = open(path.c_str(), O_WRONLY | O_APPEND);
				EXPECT_EQ(write(fd, "more", 4), 4);
				close(fd);
			}},
	};
	fDir.Write("from/next", "next");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = fDir.Write("from/big", Random(size));
		struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
		std::string target = fDir.MakeDir(std::string("into/") + c.what);
		RecordingProgress progress;
		progress.hook = [&](const RecordingProgress::Step& step) {
			if (step.call == "Update" && progress.Count("Update") == 20)
				std::thread([&] { c.change(path); }).join();
		};
		EXPECT_EQ(Told(Copy(&progress, from, "big", target)), "failed big: Stale file handle");
		EXPECT_EQ(Told(Copy(from, "next", target)), "done");
		EXPECT_EQ(Tree(target), (std::vector<std::string>{"next"}));
	}
}

// A copy killed (SIGKILL) at the first, a middle or the last block leaves
// nothing in the destination: the file was never named.
TEST_F(CopyEngine, AKilledCopyLeavesNothingUnderTheName)
{
	fDir.Write("from/big", Random(8 << 20));   // 128 blocks
	for (int block : {1, 64, 128}) {
		SCOPED_TRACE(block);
		std::string target = fDir.MakeDir("into/" + std::to_string(block));
		int ready[2];
		ASSERT_EQ(pipe(ready), 0);
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			RecordingProgress progress;
			progress.hook = [&](const RecordingProgress::Step& step) {
				if (step.call == "Update" && progress.Count("Update") == block) {
					char c = 1;
					if (write(ready[1], &c, 1) != 1)
						_exit(2);
					for (;;)
						pause();
				}
			};
			Copy(&progress, from, "big", target);
			_exit(1);   // never reached the block
		}
		close(ready[1]);
		char c;
		ASSERT_EQ(read(ready[0], &c, 1), 1);
		close(ready[0]);
		kill(child, SIGKILL);
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFSIGNALED(status));
		EXPECT_TRUE(Tree(target).empty());
	}
}

// A close that fails once the copy is named takes the name back from the
// copy, and only from it: a file another program put under that name
// meanwhile stays.
TEST_F(CopyEngine, AFailedCloseTakesTheNameBackOnlyFromTheCopy)
{
	std::string mountPoint = fDir.MakeDir("fuse");
	MemoryFuse fuse(mountPoint);
	if (!fuse.Mounted())
		GTEST_SKIP() << "cannot mount a FUSE file system (needs root and /dev/fuse)";
	fDir.Write("from/file", Random(100000));
	for (bool replaced : {false, true}) {
		SCOPED_TRACE(replaced ? "replaced" : "not replaced");
		fuse.FailNextClose(EIO, replaced ? "file" : "", "aside", "theirs");
		EXPECT_EQ(Told(Copy(from, "file", mountPoint)), "failed file: Input/output error");
		std::vector<std::string> left;
		if (replaced)
			left = {"aside", "file"};
		EXPECT_EQ(Tree(mountPoint), left);
		if (replaced) {
			EXPECT_EQ(Slurp(mountPoint + "/file"), "theirs");
			ASSERT_EQ(unlink((mountPoint + "/file").c_str()), 0);
			ASSERT_EQ(unlink((mountPoint + "/aside").c_str()), 0);
		}
	}
}

// A file system that refuses unnamed files (a FUSE one without O_TMPFILE):
// the copy is written under a hidden name of fixed length and renamed into
// place without replacing, so names of 255 bytes copy too, an existing name
// is left alone, two copies under one name never replace each other, and
// a copy killed midway leaves nothing under the real name.
TEST_F(CopyEngine, WithoutUnnamedFilesAHiddenNameIsRenamedIntoPlace)
{
	std::string mountPoint = fDir.MakeDir("fuse");
	MemoryFuse fuse(mountPoint);
	if (!fuse.Mounted())
		GTEST_SKIP() << "cannot mount a FUSE file system (needs root and /dev/fuse)";
	std::string data = Random(300000);
	std::string path = fDir.Write("from/file", data);
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	struct timespec times[2] = {{1000000000, 5}, {1200000000, 7}};
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	std::string longName(255, 'n');
	fDir.Write("from/" + longName, "long");
	fDir.Write("from/taken", "mine");
	EXPECT_EQ(Told(Copy(from, "file", mountPoint)), "done");
	EXPECT_EQ(Told(Copy(from, longName, mountPoint)), "done");
	EXPECT_EQ(Told(Copy(from, "file", mountPoint)), "failed file: File exists");
	EXPECT_EQ(Slurp(mountPoint + "/file"), data);
	EXPECT_EQ(Slurp(mountPoint + "/" + longName), "long");
	struct stat st = Stat(mountPoint + "/file");
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
	std::vector<uint32_t> refused = fuse.Refused();
	EXPECT_NE(std::find(refused.begin(), refused.end(), (uint32_t)FUSE_TMPFILE), refused.end());

	// Two at once under one name: one wins whole, the other leaves nothing.
	fDir.Write("one/same", Random(1 << 20, 1));
	fDir.Write("two/same", Random(1 << 20, 2));
	for (int round = 0; round < 10; round++) {
		VantoOutcome first, second;
		std::thread other([&] { second = Copy(fDir.Path("two"), "same", mountPoint); });
		first = Copy(fDir.Path("one"), "same", mountPoint);
		other.join();
		EXPECT_EQ(first.done + second.done, 1) << round;
		std::string kept = Slurp(mountPoint + "/same");
		EXPECT_TRUE(kept == Slurp(fDir.Path("one/same")) || kept == Slurp(fDir.Path("two/same")));
		ASSERT_EQ(unlink((mountPoint + "/same").c_str()), 0);
	}
	EXPECT_EQ(Tree(mountPoint), (std::vector<std::string>{"file", longName}));

	// Killed at the 3rd block: at most the hidden name, never the real one.
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		RecordingProgress progress;
		progress.hook = [&](const RecordingProgress::Step& step) {
			if (step.call == "Update" && progress.Count("Update") == 3) {
				char c = 1;
				if (write(ready[1], &c, 1) != 1)
					_exit(2);
				for (;;)
					pause();
			}
		};
		Copy(&progress, fDir.Path("one"), "same", mountPoint);
		_exit(1);
	}
	close(ready[1]);
	char c;
	ASSERT_EQ(read(ready[0], &c, 1), 1);
	close(ready[0]);
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	std::vector<std::string> left = Tree(mountPoint);
	EXPECT_EQ(std::count(left.begin(), left.end(), "same"), 0);
	for (const std::string& name : left)
		EXPECT_TRUE(name == "file" || name == longName
			|| (name.size() == 13 && name.rfind(".vanto-", 0) == 0))
			<< name;
}

// Two copies at once into one directory: of two files under one name one
// wins whole and the other fails without touching it; different names
// both come over.
TEST_F(CopyEngine, TwoCopiesAtOnceNeverReplaceEachOther)
{
	std::string first = fDir.Write("one/same", Random(3 << 20, 1));
	std::string second = fDir.Write("two/same", Random(3 << 20, 2));
	fDir.Write("one/a", "a");
	fDir.Write("two/b", "b");
	for (int round = 0; round < 20; round++) {
		std::string target = fDir.MakeDir("into/" + std::to_string(round));
		VantoOutcome outcomes[2];
		std::thread other([&] {
			outcomes[1] = Copy(fDir.Path("two"), "same", target);
			outcomes[1].Add(Copy(fDir.Path("two"), "b", target));
		});
		outcomes[0] = Copy(fDir.Path("one"), "same", target);
		outcomes[0].Add(Copy(fDir.Path("one"), "a", target));
		other.join();
		EXPECT_EQ(outcomes[0].done + outcomes[1].done, 3) << round;
		EXPECT_EQ(outcomes[0].failed + outcomes[1].failed, 1) << round;
		std::string kept = Slurp(target + "/same");
		EXPECT_TRUE(kept == Slurp(first) || kept == Slurp(second)) << round;
		ASSERT_EQ(Tree(target), (std::vector<std::string>{"a", "b", "same"})) << round;
	}
}

TEST_F(CopyFaults, TheFileSizeLimitLeavesNoPartialCopy)
{
	fDir.Write("from/big", Random(1 << 20));
	fDir.Write("from/small", "small");
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = {100000, 100000};
		setrlimit(RLIMIT_FSIZE, &limit);
		Copy(from, "big", into);
		Copy(from, "small", into);
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(Tree(into), (std::vector<std::string>{"small"}));
}

// A read error (the process's own memory file reads EIO at offset 0):
// the copy made for it is removed, and the batch goes on.
TEST_F(CopyFaults, AReadErrorLeavesNoPartialCopy)
{
	fDir.Write("from/small", "small");
	char probe;
	int mem = open("/proc/self/mem", O_RDONLY);
	bool fails = mem >= 0 && read(mem, &probe, 1) < 0 && errno == EIO;
	if (mem >= 0)
		close(mem);
	if (!fails)
		GTEST_SKIP() << "/proc/self/mem does not fail to read here";
	Copy("/proc/self", "mem", into);
	Copy(from, "small", into);
	EXPECT_EQ(Tree(into), (std::vector<std::string>{"small"}));
}

// Copying as an ordinary user: what it cannot read is left out, an
// unreadable directory comes over empty, the rest comes over. The modes bar
// the owner too, so that the test means the same run by root or not.
TEST_F(CopyEngine, AnOrdinaryUserCopiesWhatItMayRead)
{
	fDir.Write("from/top/secret", "secret");
	fDir.Write("from/top/open", "open");
	fDir.Write("from/top/locked/inner", "inner");
	ASSERT_EQ(chmod(fDir.Path("from/top/secret").c_str(), 0200), 0);
	ASSERT_EQ(chmod(fDir.Path("from/top/locked").c_str(), 0311), 0);
	ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
	ASSERT_EQ(chmod(into.c_str(), 0777), 0);
	if (!AsOrdinaryUser([&] { Copy(from, "top", into); }))
		GTEST_SKIP() << "cannot take another file-system user id";
	chmod((into + "/top/locked").c_str(), 0755);   // for Tree, not root's either
	EXPECT_EQ(Tree(into), (std::vector<std::string>{"top", "top/locked", "top/open"}));
	EXPECT_EQ(Slurp(into + "/top/open"), "open");
}

// Another user's set-user-ID and set-group-ID file: the copy is the
// copier's, who cannot give it away, so those bits stay behind. Root makes
// one; anyone else finds one of the system's.
TEST_F(CopyEngine, ACopyOfAnotherUsersSetIdFileLeavesTheBitsBehind)
{
	std::string directory = from, name = "setid";
	if (geteuid() == 0) {
		fDir.Write("from/setid", "setid");
		ASSERT_EQ(chmod(fDir.Path("from/setid").c_str(), 06755), 0);
		ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
		ASSERT_EQ(chmod(into.c_str(), 0777), 0);
	} else {
		directory.clear();
		for (const char* path : {"/usr/bin/passwd", "/usr/bin/su", "/bin/su", "/usr/bin/mount"}) {
			struct stat st;
			if (stat(path, &st) == 0 && (st.st_mode & S_ISUID) != 0 && st.st_uid != geteuid()
				&& access(path, R_OK) == 0) {
				std::string p = path;
				directory = p.substr(0, p.rfind('/'));
				name = p.substr(p.rfind('/') + 1);
				break;
			}
		}
		if (directory.empty())
			GTEST_SKIP() << "no readable set-user-ID file of another user here";
	}
	struct stat source = Stat(directory + "/" + name);
	if (!AsOrdinaryUser([&] { Copy(directory, name, into); }))
		GTEST_SKIP() << "cannot take another file-system user id";
	struct stat st = Stat(into + "/" + name);
	EXPECT_NE(st.st_uid, source.st_uid);
	EXPECT_EQ(st.st_mode & 07000, 0u);
	EXPECT_EQ(st.st_mode & 0777, source.st_mode & 0777);
	EXPECT_EQ(Slurp(into + "/" + name), Slurp(directory + "/" + name));
}

// While the copy runs, a thread keeps swapping an entry of the tree (a
// directory, a file) for a link to one outside it: the copy never reads
// outside the tree. A FIFO swapped in for the file is never opened to wait
// for a writer that does not come: the copy ends.
TEST_F(CopyEngine, ALinkSwappedInIsNeverFollowed)
{
	fDir.Write("outside/secret", "secret");
	struct Case {
		const char* what;
		std::string swapped;   // in from/top
		std::string target;    // what the link points at; empty: a FIFO in its place
		std::string copied;    // in from: the tree, or the file alone
		int rounds;
	} cases[] = {
		{"a directory", "d", fDir.Path("outside"), "top", 200},
		{"a file", "f", fDir.Path("outside/secret"), "top/f", 3000},
		{"a FIFO for a file", "f", "", "top/f", 3000},
	};
	for (int i = 0; i < 50; i++)
		fDir.Write("from/top/d/f" + std::to_string(i), "x");
	fDir.Write("from/top/f", "x");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string real = fDir.Path("from/top/" + c.swapped);
		std::string aside = real + ".aside";
		std::atomic<bool> stop{false};
		std::thread swapper([&] {
			while (!stop) {
				rename(real.c_str(), aside.c_str());
				if (c.target.empty())
					mkfifo(real.c_str(), 0644);
				else
					symlink(c.target.c_str(), real.c_str());
				unlink(real.c_str());
				rename(aside.c_str(), real.c_str());
			}
		});
		std::string into = fDir.MakeDir("into-" + std::to_string(&c - cases));
		std::filesystem::path copied = fDir.Path("from/" + c.copied);
		for (int round = 0; round < c.rounds; round++) {
			std::string target = into + "/" + std::to_string(round);
			ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
			Copy(copied.parent_path().string(), copied.filename().string(), target);
		}
		stop = true;
		swapper.join();
		for (const std::string& name : Tree(into)) {
			ASSERT_EQ(name.find("secret"), std::string::npos) << name;
			std::string path = into + "/" + name;
			if (S_ISREG(Stat(path).st_mode)) {
				ASSERT_EQ(Slurp(path), "x") << name;
			}
		}
		EXPECT_EQ(Tree(fDir.Path("outside")), (std::vector<std::string>{"secret"}));
	}
}

// The copy stays owner-only until it is complete: whoever looks at it while
// it is written never sees the final bits on a file that is not whole.
TEST_F(CopyEngine, APartialCopyIsNeverOpenToOthers)
{
	const size_t size = 64 << 20;
	std::string path = fDir.Write("from/big", Random(size));
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);
	std::atomic<bool> done{false};
	std::thread copier([&] {
		Copy(from, "big", into);
		done = true;
	});
	std::string copy = into + "/big";
	int looks = 0;
	while (!done) {
		struct stat st;
		if (lstat(copy.c_str(), &st) != 0)
			continue;
		looks++;
		if ((st.st_mode & 07777) != 0600) {
			ASSERT_EQ(st.st_size, (off_t)size) << "final bits on a partial copy";
		}
	}
	copier.join();
	EXPECT_EQ(Stat(copy).st_mode & 07777, 0644u);
	EXPECT_EQ(Stat(copy).st_size, (off_t)size);
}

}  // namespace
