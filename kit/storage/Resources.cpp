/*
 * Loads the resource container at the end of an open file into memory and answers lookups from
 * that copy. SetTo works backwards: it reads the trailer, then the data block just before it, and
 * parses the block into fEntries only once its checksum matches. Lookups scan fEntries and hand
 * out pointers into it, so Unset ends their life as well.
 */
#include "Resources.h"

#include <cstring>

#include "File.h"
#include "ResourceFormat.h"

using kit_private::ResourceEntry;

BResources::BResources() : fInit(B_NO_INIT) {}

BResources::BResources(const BFile* file) : BResources()
{
	SetTo(file);
}

BResources::~BResources() {}

status_t BResources::SetTo(const BFile* file)
{
	Unset();
	if (file == nullptr || file->InitCheck() != B_OK)
		return fInit = file == nullptr ? B_BAD_VALUE : file->InitCheck();
	if (!file->IsReadable())
		return fInit = B_PERMISSION_DENIED;
	BFile* reader = const_cast<BFile*>(file);   // ReadAt leaves the position alone
	off_t fileSize;
	status_t status = file->GetSize(&fileSize);
	if (status != B_OK)
		return fInit = status;
	// Too short to hold even a trailer, so the file counts as having no container, not a damaged
	// one.
	if (fileSize < (off_t)kit_private::kResourceTrailerSize)
		return fInit = B_ENTRY_NOT_FOUND;
	char trailer[kit_private::kResourceTrailerSize];
	off_t trailerAt = fileSize - (off_t)sizeof(trailer);
	if (reader->ReadAt(trailerAt, trailer, sizeof(trailer)) != (ssize_t)sizeof(trailer))
		return fInit = B_IO_ERROR;
	if (memcmp(trailer + 8, kit_private::kResourceTrailerMagic, 8) != 0)
		return fInit = B_ENTRY_NOT_FOUND;
	// The trailer starts with the block's size, then its checksum at byte 4 and the magic at byte
	// 8.
	uint32 size = kit_private::resource_get32(trailer);
	uint32 crc = kit_private::resource_get32(trailer + 4);
	// Tested before the allocation, so a garbage size cannot demand a huge string. It also keeps
	// trailerAt - size from going negative: with trailerAt at 984, a size of 985 is refused.
	if (size > kit_private::kResourceMaxSize || (off_t)size > trailerAt)
		return fInit = B_BAD_DATA;
	std::string data(size, '\0');
	if (reader->ReadAt(trailerAt - size, data.data(), size) != (ssize_t)size)
		return fInit = B_BAD_DATA;
	if (kit_private::resource_crc32(data.data(), size) != crc)
		return fInit = B_BAD_DATA;
	status = kit_private::parse_resources(data.data(), size, &fEntries);
	if (status != B_OK)
		fEntries.clear();
	return fInit = status;
}

void BResources::Unset()
{
	fEntries.clear();
	fInit = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
	return fInit;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* size) const
{
	for (const ResourceEntry& e : fEntries) {
		if (e.type == type && e.id == id) {
			if (size != nullptr)
				*size = e.data.size();
			return e.data.data();
		}
	}
	return nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* size) const
{
	if (name == nullptr)
		return nullptr;
	// With duplicates the first entry in list order wins.
	for (const ResourceEntry& e : fEntries) {
		if (e.type == type && e.name == name) {
			if (size != nullptr)
				*size = e.data.size();
			return e.data.data();
		}
	}
	return nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const
{
	return LoadResource(type, id, nullptr) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name) const
{
	return LoadResource(type, name, nullptr) != nullptr;
}

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
	size_t* size) const
{
	if (index < 0 || index >= (int32)fEntries.size())
		return false;
	const ResourceEntry& e = fEntries[index];
	if (type != nullptr)
		*type = e.type;
	if (id != nullptr)
		*id = e.id;
	if (name != nullptr)
		*name = e.name.c_str();
	if (size != nullptr)
		*size = e.data.size();
	return true;
}

int32 BResources::CountResources() const
{
	return (int32)fEntries.size();
}
