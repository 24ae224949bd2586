// Placeholder, replaced by the storage kit.
#pragma once
#include <sys/stat.h>
#include "SupportDefs.h"
