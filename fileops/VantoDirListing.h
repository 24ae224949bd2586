// VantoDirListing: the names of one directory, read whole before anything
// in it is created or removed, so that a walk visits every entry present at
// the start exactly once and never what it makes itself. Kept as one packed
// block (type byte, name, NUL), no more than the listing needs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/types.h>

#include <SupportDefs.h>

class VantoDirListing {
public:
	VantoDirListing();

	// Reads the directory open (for reading) at fd from its start.
	status_t Read(int fd);
	// The same from the buffers next gives, as getdents64 fills them: the
	// bytes read, 0 at the end, or -1 with errno set.
	status_t Read(const std::function<ssize_t(char* buffer, size_t size)>& next);
	// The next name and its type (a DT_ value; DT_UNKNOWN where the file
	// system gives none); false after the last.
	bool Next(const char** name, unsigned char* type);

	// Opens the directory at (dirFd, name) for reading without following a
	// link, only if it is still the node (device, node) whose status chose
	// it; -1 otherwise.
	static int OpenChecked(int dirFd, const char* name, dev_t device, ino_t node);
	// Reopens, through "..", the parent of the directory open at childFd,
	// only if that parent is still the node (device, node): a walk that
	// closed an ancestor to save descriptors never returns to another place.
	static int ReopenParent(int childFd, dev_t device, ino_t node);

private:
	// A directory read may give an entry again: tmpfs starts over from its
	// newest entry when every entry from the read's position on was removed
	// meanwhile. A bit per node until a node comes twice (a repeat, or a hard
	// link's other name); from then on names decide.
	bool _FirstTime(ino_t node, const char* name, const std::string& packed);

	struct Block {
		std::unique_ptr<char[]> data;
		size_t size;
	};

	std::vector<Block> fBlocks;
	std::unordered_map<uint64, uint64> fNodes;   // node / 64 -> bits
	std::unordered_set<std::string> fNames;      // once a node came twice
	bool fByName = false;
	size_t fBlock;
	size_t fPos;
};
