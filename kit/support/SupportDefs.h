// Basic integer types, status codes and helpers shared by every kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "Errors.h"

// Short names for the fixed-width integers, with status, time and id types as plain aliases that
// the compiler won't tell apart.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;   // microseconds
typedef uint32 type_code;
typedef uint32 perform_code;

typedef int32 thread_id;
typedef int32 team_id;
typedef int32 port_id;

#ifndef NULL
#define NULL nullptr
#endif

// The largest bigtime_t: adding any positive time to it overflows.
const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Both arguments must share one type: min_c(1, 2L) does not compile.
template <typename T>
inline T min_c(T a, T b) { return a < b ? a : b; }
template <typename T>
inline T max_c(T a, T b) { return a > b ? a : b; }
