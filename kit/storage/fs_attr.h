// What the storage kit tells about one attribute of a node.
#pragma once

#include <sys/types.h>

#include "SupportDefs.h"

struct attr_info {
	uint32 type;   // the type code it was written with; B_RAW_TYPE for foreign ones
	off_t size;    // bytes
};
