// Icon sizes and MIME helpers of the storage kit.
#pragma once

#include "SupportDefs.h"

enum icon_size {
	B_MINI_ICON = 16,
	B_LARGE_ICON = 32,
};

// Types the kit gives nodes that have no type attribute.
#define B_DIRECTORY_MIME_TYPE "application/x-vnd.Be-directory"
#define B_SYMLINK_MIME_TYPE "application/x-vnd.Be-symlink"
#define B_APP_MIME_TYPE "application/x-vnd.Be-elfexecutable"
#define B_FILE_MIME_TYPE "application/octet-stream"
