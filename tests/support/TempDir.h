// A real temporary directory for a test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

class TempDir {
public:
	TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
	// In base, for a test that needs a file system of its own kind there.
	explicit TempDir(const std::string& base)
	{
		std::string templ = (std::filesystem::path(base) / "vanto-test-XXXXXX").string();
		char* made = mkdtemp(templ.data());
		fPath = made ? made : "";
	}
	~TempDir()
	{
		std::error_code ec;
		// Make everything writable again so that a test that took rights away
		// still leaves nothing behind.
		for (auto it = std::filesystem::recursive_directory_iterator(fPath,
				 std::filesystem::directory_options::skip_permission_denied, ec);
			 it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
			if (!it->is_symlink(ec))
				std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
					std::filesystem::perm_options::add, ec);
		}
		std::filesystem::remove_all(fPath, ec);
	}
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	// Where a tmpfs is (/dev/shm), for tests of what only a memory file
	// system does; else the usual temporary directory.
	static std::string OnTmpfs()
	{
		struct statfs fs;
		if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC)
			return "/dev/shm";
		return std::filesystem::temp_directory_path().string();
	}

	const std::string& Path() const { return fPath; }
	std::string Path(const std::string& relative) const { return fPath + "/" + relative; }

	// Writes a file (creating its parent directories) and returns its path.
	std::string Write(const std::string& relative, const std::string& contents = "") const
	{
		std::string path = Path(relative);
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream(path, std::ios::binary) << contents;
		return path;
	}
	std::string MakeDir(const std::string& relative) const
	{
		std::string path = Path(relative);
		std::filesystem::create_directories(path);
		return path;
	}

private:
	std::string fPath;
};
