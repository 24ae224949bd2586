// The resources of a file: typed, numbered, named blobs in the container
// appended to it (ResourceFormat.h). Read-only.
#pragma once

#include <sys/types.h>

#include <vector>

#include "SupportDefs.h"

class BFile;

namespace kit_private { struct ResourceEntry; }

class BResources {
public:
	BResources();
	explicit BResources(const BFile* file);
	~BResources();

	// B_ENTRY_NOT_FOUND when the file carries no container, B_BAD_DATA when
	// it is damaged (truncated, garbage, checksum mismatch).
	status_t SetTo(const BFile* file);
	void Unset();
	status_t InitCheck() const;

	// The data stays valid until the next SetTo; nullptr when there is none.
	const void* LoadResource(type_code type, int32 id, size_t* size) const;
	const void* LoadResource(type_code type, const char* name, size_t* size) const;
	bool HasResource(type_code type, int32 id) const;
	bool HasResource(type_code type, const char* name) const;
	bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
		size_t* size) const;
	int32 CountResources() const;

private:
	std::vector<kit_private::ResourceEntry> fEntries;
	status_t fInit;
};
