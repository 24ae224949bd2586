// Limits and flags of the storage kit.
#pragma once

#include <fcntl.h>
#include <limits.h>

#include "SupportDefs.h"

const int32 B_FILE_NAME_LENGTH = 256;     // a name of 255 bytes and its terminator
const int32 B_PATH_NAME_LENGTH = 4096;    // PATH_MAX on Linux
const int32 B_ATTR_NAME_LENGTH = 256;
const int32 B_MAX_SYMLINKS = 40;

enum {
	B_READ_ONLY = O_RDONLY,
	B_WRITE_ONLY = O_WRONLY,
	B_READ_WRITE = O_RDWR,
	B_FAIL_IF_EXISTS = O_EXCL,
	B_CREATE_FILE = O_CREAT,
	B_ERASE_FILE = O_TRUNC,
	B_OPEN_AT_END = O_APPEND,
};

enum node_flavor {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};
