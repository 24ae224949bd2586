/*
 * Reads a directory's whole listing into memory, then hands it out entry by entry, so later
 * changes to the directory cannot disturb the walk. Read packs each entry as a type byte, the name
 * and a NUL, one block per kernel buffer, dropping repeats. Next steps through those blocks and
 * frees each as it is passed, so a listing can be walked once per Read. The two open helpers
 * return a descriptor the caller must close, or -1 with errno set.
 */
#include "VantoDirListing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

VantoDirListing::VantoDirListing() : fBlock(0), fPos(0)
{
}

status_t VantoDirListing::Read(int fd)
{
	if (lseek(fd, 0, SEEK_SET) < 0) {
		fBlocks.clear();
		fBlock = 0;
		fPos = 0;
		return status_from_errno();
	}
	return Read([fd](char* buffer, size_t size) { return getdents64(fd, buffer, size); });
}

status_t VantoDirListing::Read(const std::function<ssize_t(char* buffer, size_t size)>& next)
{
	fBlocks.clear();
	fNodes.clear();
	fNames.clear();
	fByName = false;
	fBlock = 0;
	fPos = 0;
	alignas(8) char buffer[32768];
	std::string packed;
	for (;;) {
		ssize_t got = next(buffer, sizeof(buffer));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			status_t status = status_from_errno();
			// A partial listing is dropped, so Next then yields nothing.
			fBlocks.clear();
			return status;
		}
		if (got == 0)
			break;
		packed.clear();
		for (ssize_t at = 0; at < got;) {
			const struct dirent64* entry = (const struct dirent64*)(buffer + at);
			at += entry->d_reclen;
			const char* name = entry->d_name;
			if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
				continue;
			if (!_FirstTime(entry->d_ino, name, packed))
				continue;
			packed.push_back((char)entry->d_type);
			packed.append(name, strlen(name) + 1);
		}
		if (packed.empty())
			continue;
		Block block = {std::unique_ptr<char[]>(new char[packed.size()]), packed.size()};
		memcpy(block.data.get(), packed.data(), packed.size());
		fBlocks.push_back(std::move(block));
	}
	fBlocks.shrink_to_fit();
	fNodes.clear();
	fNames.clear();
	return B_OK;
}

// Nodes are kept as bits, 64 to a word: node 130 is bit 2 of word 2. A bit already set may mean a
// repeated entry or another hard link, so only names can decide.
bool VantoDirListing::_FirstTime(ino_t node, const char* name, const std::string& packed)
{
	if (!fByName) {
		uint64& bits = fNodes[(uint64)node / 64];
		uint64 bit = (uint64)1 << (node % 64);
		if ((bits & bit) == 0) {
			bits |= bit;
			return true;
		}
		// Rare: every name read so far, then names from here on.
		fByName = true;
		auto add = [this](const char* at, size_t size) {
			for (const char* end = at + size; at < end; at += 2 + strlen(at + 1))
				fNames.insert(at + 1);
		};
		for (const Block& block : fBlocks)
			add(block.data.get(), block.size);
		// Names from the current buffer are not in a block yet.
		add(packed.data(), packed.size());
	}
	return fNames.insert(name).second;
}

// The name points into its block and is valid only until a later call leaves that block.
bool VantoDirListing::Next(const char** name, unsigned char* type)
{
	while (fBlock < fBlocks.size() && fPos >= fBlocks[fBlock].size) {
		fBlocks[fBlock].data.reset();   // visited: given back at once
		fBlock++;
		fPos = 0;
	}
	if (fBlock >= fBlocks.size())
		return false;
	const char* at = fBlocks[fBlock].data.get() + fPos;
	*type = (unsigned char)at[0];
	*name = at + 1;
	fPos += 2 + strlen(*name);
	return true;
}

int VantoDirListing::OpenChecked(int dirFd, const char* name, dev_t device, ino_t node)
{
	int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return -1;
	struct stat st;
	if (fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != node) {
		close(fd);
		// Set after close, which could overwrite errno.
		errno = ESTALE;   // not the directory that was meant
		return -1;
	}
	return fd;
}

int VantoDirListing::ReopenParent(int childFd, dev_t device, ino_t node)
{
	// The child may have been moved, so ".." must match the recorded device and node.
	return OpenChecked(childFd, "..", device, node);
}
