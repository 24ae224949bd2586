// Trace lines (printf to standard output) that never stall the thread that
// writes them. Started, standard output is a pipe of our own: a thread drains
// it into memory and another writes that to the real output, so a terminal
// that scrolls slowly, or a pipe or file nobody reads, holds up only the
// writer. At most `limit` bytes wait; the lines past that are dropped and one
// line says how many. A closed output (EPIPE) ends the tracing, never the
// program: SIGPIPE is ignored. Standard output is line-buffered, so each line
// reaches the output as it is written, also when that is a pipe or a file.
//
// Stopping (at exit, or on SIGTERM, SIGINT or SIGHUP before the program dies
// of that signal) writes out every line written so far; when the real output
// takes nothing for a while, the rest is given up rather than hanging.
//
// Start before any other thread exists: the signals above are blocked in the
// starting thread, so that every thread created later leaves them to ours.
#pragma once

#include <cstddef>

#include "SupportDefs.h"

const size_t kTraceOutputLimit = 8 * 1024 * 1024;

// B_OK, or an error when standard output is not open or no pipe or thread can
// be had (then standard output stays as it was). Also B_OK when running.
status_t start_trace_output(size_t limit = kTraceOutputLimit);

// Writes out what waits and gives standard output back its real descriptor.
// Safe to call when not started and more than once; also runs at exit().
void stop_trace_output();

// The real standard output while tracing runs (for launched programs), else -1.
// Async-signal-safe.
int trace_original_output();

// Starts on construction, stops on destruction: the first thing in main.
class TraceOutput {
public:
	explicit TraceOutput(size_t limit = kTraceOutputLimit) { start_trace_output(limit); }
	~TraceOutput() { stop_trace_output(); }
	TraceOutput(const TraceOutput&) = delete;
	TraceOutput& operator=(const TraceOutput&) = delete;
};
