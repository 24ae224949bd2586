// Trace lines of full paths (a directory and a name), gathered and written
// whole lines at a time. Through the trace output (TraceOutput.h) every write
// is a system call, and a listing or "All" writes a line for each of up to a
// million entries: one call per line held the window for seconds. Control
// characters of the directory and the name are escaped as TraceName() does,
// the rest is written byte for byte.
//
// Lines are written when enough wait, on Flush() and on destruction. Flush
// before printing any other trace line, so that the lines keep their order.
#pragma once

#include <string>
#include <string_view>

class PathTrace {
public:
	PathTrace() = default;
	~PathTrace() { Flush(); }
	PathTrace(const PathTrace&) = delete;
	PathTrace& operator=(const PathTrace&) = delete;

	// The line "dir/name"; no '/' is added when dir ends in one.
	void Add(std::string_view dir, const char* name);
	void Flush();

private:
	std::string fLines;
	std::string fDir;       // the last line's directory
	std::string fDirText;   // as written, with its '/'
};
