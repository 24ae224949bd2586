// Kit-internal: file types from names, by the glob patterns of the shared
// MIME database (/usr/share/mime/globs2), read once.
#pragma once

#include <string>

namespace kit_private {

// The MIME type the database gives a file name; empty when none matches.
std::string mime_type_for_name(const char* name);

// Exposed for tests: a database from globs2 text instead of the system's.
class MimeGlobs;
MimeGlobs* parse_mime_globs(const std::string& text);
std::string mime_globs_lookup(const MimeGlobs* globs, const char* name);
void free_mime_globs(MimeGlobs* globs);

}  // namespace kit_private
