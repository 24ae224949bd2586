/*
 * Each getter here decodes one resource, picked by type and name, from the container appended to
 * the file. SetTo binds the node through BNodeInfo and then fResources, and has to come first.
 * After that every lookup goes through _Find, which tests the node, then the container, then the
 * resource itself, and the getter checks the length before it decodes. A damaged container
 * therefore shows up in the getters, not in SetTo. Only GetType has something to fall back on, the
 * type BNodeInfo gives.
 */
#include "AppFileInfo.h"

#include <cstdio>
#include <cstring>

#include "File.h"
#include "Message.h"
#include "ResourceFormat.h"
#include "TrackerIcons.h"
#include "TypeConstants.h"

namespace {

// Counts the terminator, so the longest text accepted has 255 bytes.
const size_t kMimeTypeLength = 256;

// A MIME string resource: the text with or without its terminator.
status_t copy_string(const void* data, size_t size, char* out)
{
	const char* text = (const char*)data;
	// The resource may lack a terminator, so the search for one stops at size.
	size_t length = strnlen(text, size);
	if (length >= kMimeTypeLength)
		return B_BAD_DATA;
	memcpy(out, text, length);
	out[length] = '\0';
	return B_OK;
}

}  // namespace

BAppFileInfo::BAppFileInfo() {}

BAppFileInfo::BAppFileInfo(BFile* file)
{
	SetTo(file);
}

BAppFileInfo::~BAppFileInfo() {}

status_t BAppFileInfo::SetTo(BFile* file)
{
	// Let go of first, so that a failure below cannot leave the previous file's resources
	// answering for the new one.
	fResources.Unset();
	status_t status = BNodeInfo::SetTo(file);
	if (status == B_OK)
		fResources.SetTo(file);
	return status;
}

status_t BAppFileInfo::_Find(type_code type, const char* name, const void** data, size_t* size) const
{
	if (fInit != B_OK)
		return fInit;
	if (fResources.InitCheck() != B_OK)
		return fResources.InitCheck();
	*data = fResources.LoadResource(type, name, size);
	return *data != nullptr ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t BAppFileInfo::GetType(char* type) const
{
	if (type == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	// Any failure of _Find leads to the node's type, but a resource that is found and too long
	// gives B_BAD_DATA.
	if (_Find(B_MIME_STRING_TYPE, "BEOS:TYPE", &data, &size) == B_OK)
		return copy_string(data, size, type);
	return BNodeInfo::GetType(type);
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_MIME_STRING_TYPE, "BEOS:APP_SIG", &data, &size);
	return status == B_OK ? copy_string(data, size, signature) : status;
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
	if (flags == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_APP_FLAGS_TYPE, "BEOS:APP_FLAGS", &data, &size);
	if (status != B_OK)
		return status;
	if (size != 4)
		return B_BAD_DATA;
	*flags = kit_private::resource_get32((const char*)data);
	return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
	if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_APP_VERSION_TYPE, "BEOS:APP_VERSION", &data, &size);
	if (status != B_OK)
		return status;
	// One record has 20 + 64 + 256 = 340 bytes, so only 340 (application) or 680 (application,
	// then system) is accepted.
	if (size != kVersionInfoSize && size != 2 * kVersionInfoSize)
		return B_BAD_DATA;
	if (kind == B_SYSTEM_VERSION_KIND && size < 2 * kVersionInfoSize)
		return B_ENTRY_NOT_FOUND;
	const char* p = (const char*)data + (kind == B_SYSTEM_VERSION_KIND ? kVersionInfoSize : 0);
	info->major = kit_private::resource_get32(p);
	info->middle = kit_private::resource_get32(p + 4);
	info->minor = kit_private::resource_get32(p + 8);
	info->variety = kit_private::resource_get32(p + 12);
	info->internal = kit_private::resource_get32(p + 16);
	memcpy(info->short_info, p + 20, sizeof(info->short_info));
	memcpy(info->long_info, p + 20 + sizeof(info->short_info), sizeof(info->long_info));
	// A stored text may fill its field to the last byte, which is given up for the terminator.
	info->short_info[sizeof(info->short_info) - 1] = '\0';
	info->long_info[sizeof(info->long_info) - 1] = '\0';
	return B_OK;
}

status_t BAppFileInfo::GetIcon(BBitmap* icon, icon_size which) const
{
	if (icon == nullptr || (which != B_MINI_ICON && which != B_LARGE_ICON))
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = which == B_MINI_ICON
		? _Find(B_MINI_ICON_TYPE, "BEOS:M:STD_ICON", &data, &size)
		: _Find(B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON", &data, &size);
	if (status != B_OK)
		return status;
	// CMAP8 takes one byte per pixel: a side of 16 needs exactly 256 bytes.
	if (size != (size_t)which * which)
		return B_BAD_DATA;
	return kit_private::copy_icon((const uint8*)data, which, icon);
}

status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const
{
	if (types == nullptr)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_MESSAGE_TYPE, "BEOS:FILE_TYPES", &data, &size);
	return status == B_OK ? types->Unflatten((const char*)data, (ssize_t)size) : status;
}
