/*
 * Keeps an absolute path as text beside a status, and the text counts only while the status is
 * B_OK. Refs and entries get their path from BEntry, while strings are joined, tidied and stored
 * directly unless ".." or normalize calls for the file system. A directory is first turned into
 * its own path and then treated as a string. Constructors start out unset and leave the rest to
 * SetTo, so InitCheck tells how they went.
 */
#include "Path.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "DirectoryRegistry.h"
#include "Directory.h"
#include "Entry.h"

namespace {

// Makes path absolute and drops empty and "." components and a trailing
// slash. Sets dotDot when a ".." component is left.
status_t tidy(const std::string& path, std::string* out, bool* dotDot)
{
	// From the working directory /home/u, "a//./b/" becomes "/home/u/a/b". An empty path is
	// refused rather than taken as the working directory.
	std::string full;
	if (path.empty())
		return B_BAD_VALUE;
	if (path[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == nullptr)
			return status_from_errno();
		full = std::string(cwd) + "/" + path;
	} else
		full = path;
	std::string result;
	*dotDot = false;
	size_t start = 0;
	while (start <= full.size()) {
		size_t end = full.find('/', start);
		if (end == std::string::npos)
			end = full.size();
		std::string part = full.substr(start, end - start);
		start = end + 1;
		if (part.empty() || part == ".")
			continue;
		// The component stays in the result: "/a/../b" comes out unchanged with dotDot set, for
		// the caller to resolve.
		if (part == "..")
			*dotDot = true;
		result += "/" + part;
	}
	*out = result.empty() ? "/" : result;
	return B_OK;
}

}  // namespace

BPath::BPath() : fInit(B_NO_INIT) {}

BPath::BPath(const BPath& other) : fPath(other.fPath), fInit(other.fInit) {}

BPath::BPath(const entry_ref* ref) : BPath()
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry) : BPath()
{
	SetTo(entry);
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : BPath()
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize) : BPath()
{
	SetTo(dir, leaf, normalize);
}

BPath::~BPath() {}

BPath& BPath::operator=(const BPath& other)
{
	fPath = other.fPath;
	fInit = other.fInit;
	return *this;
}

BPath& BPath::operator=(const char* path)
{
	if (path == nullptr)
		Unset();
	else
		SetTo(path);
	return *this;
}

bool BPath::operator==(const BPath& other) const
{
	// Two unset paths are equal, whatever their errors. Set paths are compared as text, so two
	// links to one file differ.
	if (fInit != B_OK || other.fInit != B_OK)
		return fInit != B_OK && other.fInit != B_OK;
	return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
	if (fInit != B_OK || path == nullptr)
		return fInit != B_OK && path == nullptr;
	// The argument is not tidied: "/a/" does not equal a stored "/a".
	return fPath == path;
}

status_t BPath::InitCheck() const
{
	return fInit;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	BEntry entry;
	status_t status = entry.SetTo(ref);
	if (status != B_OK) {
		// Unset sets B_NO_INIT, so the error has to be stored after it.
		Unset();
		return fInit = status;
	}
	return SetTo(&entry);
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == nullptr) {
		Unset();
		return fInit = B_BAD_VALUE;
	}
	status_t status = entry->GetPath(this);
	if (status != B_OK)
		fInit = status;
	return status;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	if (path == nullptr || (leaf != nullptr && leaf[0] == '/')) {
		Unset();
		return fInit = B_BAD_VALUE;
	}
	std::string full = path;
	if (leaf != nullptr && leaf[0] != '\0')
		full += std::string("/") + leaf;
	std::string tidied;
	bool dotDot = false;
	status_t status = tidy(full, &tidied, &dotDot);
	if (status == B_OK && (dotDot || normalize)) {
		// ".." depends on where links lead: ask the file system.
		BEntry entry;
		status = entry.SetTo(tidied.c_str());
		if (status == B_OK)
			status = entry.GetPath(this);
		// GetPath has already filled in this object; tidied is not used.
		if (status == B_OK)
			return B_OK;
	}
	if (status != B_OK) {
		Unset();
		return fInit = status;
	}
	_SetRaw(tidied);
	return B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	if (dir == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fInit = dir == nullptr ? B_BAD_VALUE : dir->InitCheck();
	}
	BEntry entry;
	status_t status = dir->GetEntry(&entry);
	BPath dirPath;
	if (status == B_OK)
		status = entry.GetPath(&dirPath);
	if (status != B_OK) {
		Unset();
		return fInit = status;
	}
	return SetTo(dirPath.Path(), leaf, normalize);
}

void BPath::Unset()
{
	fPath.clear();
	fInit = B_NO_INIT;
}

void BPath::_SetRaw(const std::string& path)
{
	fPath = path;
	fInit = B_OK;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fInit != B_OK)
		return fInit;
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	// A failing SetTo leaves this path unset, whereas the refusals above keep it. Appending "a" to
	// "/" gives "//a", which is tidied to "/a".
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fInit == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fInit != B_OK)
		return nullptr;
	// A set path holds at least the leading slash. "/a/b" gives "b"; for "/" the pointer lands on
	// the terminating zero.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	size_t slash = fPath.rfind('/');
	// "/a/b" gives "/a"; for "/a" the slash is at 0 and must itself be kept. The new string is
	// built before _SetRaw runs, so path may be this object.
	path->_SetRaw(slash == 0 ? std::string("/") : fPath.substr(0, slash));
	return B_OK;
}
