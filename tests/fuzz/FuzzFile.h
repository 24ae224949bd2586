// A scratch file for fuzz targets that read through the storage kit: one
// temporary directory per process, removed at exit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& fuzz_directory()
{
	static const std::string path = [] {
		std::string templ =
			(std::filesystem::temp_directory_path() / "vanto-fuzz-XXXXXX").string();
		if (mkdtemp(templ.data()) == nullptr) {
			perror("mkdtemp");
			abort();
		}
		static std::string removed;
		removed = templ;
		atexit([] {
			std::error_code ec;
			std::filesystem::remove_all(removed, ec);
		});
		return templ;
	}();
	return path;
}

// Replaces the file's contents with size bytes of data; returns its path.
inline std::string write_fuzz_file(const char* name, const void* data, size_t size)
{
	std::string path = fuzz_directory() + "/" + name;
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0 || write(fd, data, size) != (ssize_t)size) {
		perror(path.c_str());
		abort();
	}
	close(fd);
	return path;
}
