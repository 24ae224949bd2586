// VantoCopyEngine: copies one entry, a regular file or a whole directory
// tree, into a destination directory, working relative to directory
// descriptors as the best command-line tools do.
//
// A file's copy is made unnamed in the destination (or under a hidden name
// where the file system takes no unnamed file), readable and writable by
// its owner only: data and attributes first, then owner and group, then the
// times, and the permission bits last (without set-user-ID and set-group-ID
// when the owner or group could not be given). Only then does it get its
// name, never replacing an entry: a copy killed at any moment leaves
// nothing or the whole file under the name. A copy that fails on the way (a
// read error, a write that fails or falls short, a source whose size, data
// or status time changed while it was copied) never gets the name. Holes
// stay holes. Symbolic links, devices, FIFOs and sockets are left out.
//
// A copy is never wider than its source: it carries every extended
// attribute the process may set (user., trusted., security.), the access
// ACL after the permission bits, a file's capabilities after its owner, and
// none inherited from the destination's default ACL that its source lacks;
// one whose ACL cannot be carried stays owner-only. A copied directory gets
// the default bits, never more than its source's, then its attributes and
// ACLs (the default one too) once everything inside it is made.
//
// Each call tells what happened in a VantoOutcome: the entry done whole,
// or failed (the first failing name inside a tree, and its error); links
// and special files inside a tree are left out by design and fail nothing.
// Once the progress window's "Cancel" is pressed the copy stops after the
// current block: that file's partial copy is removed as after a write
// error, nothing further is copied, and the outcome says cancelled.
//
// Trees are walked by VantoTreeWalk (without recursion, each directory's
// listing read when it is entered, links never followed, depth bounded only
// by the file system), the copy's own directories riding along as the
// walk's companions; a directory this copy made is never descended into, so
// a directory copied into its own subtree ends.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "VantoTreeWalk.h"

class VantoProgress;
struct VantoOutcome;

class VantoCopyEngine {
public:
	// status may be nullptr: no progress is shown.
	explicit VantoCopyEngine(VantoProgress* status);
	~VantoCopyEngine();

	// Copies the entry name of sourceDir into targetDir (both descriptors
	// stay the caller's); outcome (may be nullptr) gets what happened.
	void Copy(int sourceDir, const char* name, int targetDir, VantoOutcome* outcome = nullptr);

	// Descriptors a walk keeps open per side before it closes ancestors'.
	static const int kOpenLevels = VantoTreeWalk::kOpenLevels;

private:
	static const int kNoHoles = -1;
	struct SourceAttributes {
		std::vector<std::pair<std::string, std::string>> plain;
		std::string access, defaults, capability;
		bool hasAccess = false, hasDefaults = false, hasCapability = false;
	};
	// A directory whose copy is open in the walk.
	struct Frame {
		bool inherits = false;   // what is made in the copy takes a default ACL
	};

	void _Failed(const char* name, int error);
	bool _Cancelled();
	void _CopyFile(int sourceDir, const char* name, const struct stat& st, int targetDir,
		bool inherits);
	bool _ReadAttributes(int from, SourceAttributes* attributes);
	void _WritePlainAttributes(int to, const SourceAttributes& attributes);
	bool _WriteAccess(int to, const SourceAttributes& attributes, mode_t mode, const char* name,
		bool directory, bool inherited);
	int _CopyData(int from, int to, const struct stat& st);
	int _CopySegments(int from, int to, const struct stat& st, bool* inKernel);
	int _CopyRange(int from, int to, off_t start, off_t end, bool* inKernel);
	ssize_t _Move(int from, int to, off_t at, size_t want, bool* inKernel);
	ssize_t _ReadWrite(int from, int to, off_t at, size_t want);
	bool _Report(off_t count);
	void _CopyMetadata(int to, const struct stat& st, const SourceAttributes& attributes,
		const char* name, bool inherits);
	void _CopyTree(int sourceDir, const char* name, const struct stat& st, int targetDir);
	bool _MakeDirectory(VantoTreeWalk* walk, const VantoTreeWalk::Step& step, bool inherits);
	void _FinishDirectory(int source, const VantoTreeWalk::Step& step);

	VantoProgress* fStatus;
	std::unique_ptr<char[]> fBuffer;   // one block, for file systems that refuse copy_file_range
	std::set<std::pair<dev_t, ino_t>> fMade;   // directories this copy created
	std::vector<Frame> fFrames;
	mode_t fDirectoryMode;   // what a new directory gets by default (umask applied)
	int fError;              // the entry's first failure, 0 while none
	bool fCancelled;
	std::string fErrorName;
};
