// An absolute path as a string. Relative paths are made absolute from the
// working directory; "//", "/./" and trailing slashes are tidied away; a
// path with ".." components (or normalize) is resolved through the file
// system, which needs its directory to exist.
#pragma once

#include <string>

#include "StorageDefs.h"
#include "SupportDefs.h"

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
public:
	BPath();
	BPath(const BPath& other);
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	~BPath();

	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);
	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }
	bool operator!=(const char* path) const { return !(*this == path); }

	status_t InitCheck() const;
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	// leaf, if given, must be relative; it is appended to path.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
	void Unset();

	status_t Append(const char* path, bool normalize = false);

	const char* Path() const;   // nullptr when not set
	const char* Leaf() const;   // "" for "/", nullptr when not set
	// B_ENTRY_NOT_FOUND for "/".
	status_t GetParent(BPath* path) const;

	// Kit-internal: takes an absolute, tidy path as it is.
	void _SetRaw(const std::string& path);

private:
	std::string fPath;
	status_t fInit;
};
