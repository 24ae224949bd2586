/*
 * Works out a node's MIME type and, from that, its icon. Reading goes through node_type, which
 * takes the stored attribute first and otherwise derives a type from a stat and the node's name.
 * Icon lookup feeds that type and the same stat to kind_for_type, then copies the matching picture
 * into the caller's bitmap. SetTo must succeed first: the node is borrowed, and the other calls
 * return the stored init status before they touch it.
 */
#include "NodeInfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "MimeDatabase.h"
#include "Node.h"
#include "TrackerIcons.h"
#include "TypeConstants.h"

namespace {

const char kTypeAttribute[] = "BEOS:TYPE";
const size_t kMimeTypeLength = 256;

bool starts_with(const std::string& s, const char* prefix)
{
	return s.compare(0, strlen(prefix), prefix) == 0;
}

// The file mode outranks the type for directories, links and special files, so a symbolic link
// whose attribute says "text/plain" still gets the link icon.
kit_private::IconKind kind_for_type(const std::string& type, const struct stat& st)
{
	using namespace kit_private;
	if (S_ISDIR(st.st_mode) || type == B_DIRECTORY_MIME_TYPE)
		return kIconDirectory;
	if (S_ISLNK(st.st_mode))
		return kIconSymlink;
	if (!S_ISREG(st.st_mode))
		return kIconGeneric;
	if (starts_with(type, "text/"))
		return kIconText;
	if (starts_with(type, "image/"))
		return kIconImage;
	if (starts_with(type, "audio/"))
		return kIconAudio;
	if (starts_with(type, "video/"))
		return kIconVideo;
	static const char* const archives[] = {"application/zip", "application/x-tar",
		"application/gzip", "application/x-gzip", "application/x-xz", "application/x-bzip",
		"application/x-bzip2", "application/x-7z-compressed", "application/vnd.rar",
		"application/x-rar", "application/x-rar-compressed", "application/zstd",
		"application/x-zstd-compressed-tar", "application/x-compressed-tar",
		"application/x-bzip-compressed-tar", "application/x-xz-compressed-tar",
		"application/x-lzma", "application/x-lzip", "application/x-cpio", "application/x-archive",
		"application/java-archive", "application/vnd.debian.binary-package",
		"application/x-rpm", "application/x-iso9660-image", nullptr};
	for (const char* const* a = archives; *a != nullptr; a++) {
		if (type == *a)
			return kIconArchive;
	}
	// The execute bit counts only after the type tests above: a "text/" script with mode 0755
	// stays text, and an executable zip stays an archive.
	if ((st.st_mode & 0111) != 0 || type == B_APP_MIME_TYPE)
		return kIconExecutable;
	return kIconGeneric;
}

// The type attribute, or what the node's kind and name suggest.
std::string node_type(BNode* node, const struct stat& st)
{
	char buffer[kMimeTypeLength];
	// One byte is held back for the terminator, so got is at most 255 and buffer[got] stays in
	// bounds.
	ssize_t got = node->ReadAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	if (got > 0) {
		buffer[got] = '\0';
		// An empty stored string, as SetType("") leaves, counts as no type and falls through to
		// the guesses.
		if (buffer[0] != '\0')
			return buffer;
	}
	if (S_ISDIR(st.st_mode))
		return B_DIRECTORY_MIME_TYPE;
	if (S_ISLNK(st.st_mode))
		return B_SYMLINK_MIME_TYPE;
	if (S_ISREG(st.st_mode)) {
		std::string byName = kit_private::mime_type_for_name(node->_Name());
		if (!byName.empty())
			return byName;
		if ((st.st_mode & 0111) != 0)
			return B_APP_MIME_TYPE;
	}
	return B_FILE_MIME_TYPE;
}

}  // namespace

BNodeInfo::BNodeInfo() : fNode(nullptr), fInit(B_NO_INIT) {}

BNodeInfo::BNodeInfo(BNode* node) : BNodeInfo()
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetTo(BNode* node)
{
	// Cleared first, so a failed SetTo doesn't leave the previous node in use.
	fNode = nullptr;
	if (node == nullptr)
		return fInit = B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return fInit = node->InitCheck();
	fNode = node;
	return fInit = B_OK;
}

status_t BNodeInfo::InitCheck() const
{
	return fInit;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (type == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	struct stat st;
	status_t status = fNode->GetStat(&st);
	if (status != B_OK)
		return status;
	snprintf(type, kMimeTypeLength, "%s", node_type(fNode, st).c_str());
	return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
	if (fInit != B_OK)
		return fInit;
	// Null drops the attribute, after which GetType goes back to guessing.
	if (type == nullptr)
		return fNode->RemoveAttr(kTypeAttribute);
	size_t length = strlen(type);
	if (length >= kMimeTypeLength)
		return B_BAD_VALUE;
	// The terminator is stored too: the longest type allowed, 255 characters, takes 256 bytes.
	ssize_t written = fNode->WriteAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, type, length + 1);
	return written < 0 ? (status_t)written : B_OK;
}

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const
{
	if (fInit != B_OK)
		return fInit;
	if (icon == nullptr || (which != B_MINI_ICON && which != B_LARGE_ICON))
		return B_BAD_VALUE;
	struct stat st;
	status_t status = fNode->GetStat(&st);
	if (status != B_OK)
		return status;
	kit_private::IconKind kind = kind_for_type(node_type(fNode, st), st);
	return kit_private::copy_icon(kit_private::tracker_icon(kind, which), which, icon);
}

status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size which)
{
	// Declared before info, which keeps a pointer to it; a ref that can't be opened shows up in
	// info.InitCheck().
	BNode node(ref);
	BNodeInfo info(&node);
	status_t status = info.InitCheck();
	return status == B_OK ? info.GetTrackerIcon(icon, which) : status;
}
