// Status codes. Codes with a POSIX counterpart are the negated errno value, so
// that a failing system call maps onto its code directly (status_from_errno).
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>

enum : int32_t {
	B_OK = 0,
	B_NO_ERROR = 0,

	B_GENERAL_ERROR_BASE = INT32_MIN,
	B_ERROR = -1,
	B_NO_INIT = B_GENERAL_ERROR_BASE + 1,
	B_BAD_INDEX = B_GENERAL_ERROR_BASE + 2,
	B_BAD_TYPE = B_GENERAL_ERROR_BASE + 3,
	B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 4,
	B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 5,
	B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 6,
	B_BAD_THREAD_ID = B_GENERAL_ERROR_BASE + 7,
	B_BAD_THREAD_STATE = B_GENERAL_ERROR_BASE + 8,
	B_BAD_PORT_ID = B_GENERAL_ERROR_BASE + 9,
	B_BAD_HANDLER = B_GENERAL_ERROR_BASE + 10,
	B_BAD_DATA = B_GENERAL_ERROR_BASE + 11,
	B_DONT_DO_THAT = B_GENERAL_ERROR_BASE + 12,
	B_LAUNCH_FAILED = B_GENERAL_ERROR_BASE + 13,
	B_MESSAGE_TO_SELF = B_GENERAL_ERROR_BASE + 14,
	B_UNSUPPORTED = B_GENERAL_ERROR_BASE + 15,
	B_QUEUE_FULL = B_GENERAL_ERROR_BASE + 16,

	// POSIX counterparts
	B_NO_MEMORY = -ENOMEM,
	B_IO_ERROR = -EIO,
	B_PERMISSION_DENIED = -EACCES,
	B_NOT_ALLOWED = -EPERM,
	B_BAD_VALUE = -EINVAL,
	B_TIMED_OUT = -ETIMEDOUT,
	B_INTERRUPTED = -EINTR,
	B_WOULD_BLOCK = -EWOULDBLOCK,
	B_BUSY = -EBUSY,
	B_ENTRY_NOT_FOUND = -ENOENT,
	B_FILE_EXISTS = -EEXIST,
	B_NAME_TOO_LONG = -ENAMETOOLONG,
	B_NOT_A_DIRECTORY = -ENOTDIR,
	B_IS_A_DIRECTORY = -EISDIR,
	B_DIRECTORY_NOT_EMPTY = -ENOTEMPTY,
	B_DEVICE_FULL = -ENOSPC,
	B_READ_ONLY_DEVICE = -EROFS,
	B_CROSS_DEVICE_LINK = -EXDEV,
	B_LINK_LIMIT = -ELOOP,
	B_NO_MORE_FDS = -EMFILE,
	B_BAD_ADDRESS = -EFAULT,
	B_BUFFER_OVERFLOW = -EOVERFLOW,
	B_NOT_SUPPORTED = -EOPNOTSUPP,
	B_FILE_ERROR = -EBADF,
	B_NO_SPACE_FOR_WATCH = -ENOSPC,  // inotify's way of saying "out of watches"
	B_NOT_ATTRIBUTE = -ENODATA,
	B_RANGE_ERROR = -ERANGE,
};

// Maps an errno value onto its status code (B_ERROR for 0).
inline int32_t status_from_errno(int err)
{
	if (err <= 0)
		return B_ERROR;
	return -err;
}

// The status for the errno of the call that just failed.
inline int32_t status_from_errno() { return status_from_errno(errno); }

// The errno value of a status code, for strerror: the kit's own codes, which
// have no POSIX counterpart, read as EIO.
inline int errno_from_status(int32_t status)
{
	if (status < 0 && status > -4096)
		return -status;
	return EIO;
}
