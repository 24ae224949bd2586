#include "PathTrace.h"

#include <stdio.h>

#include "TraceName.h"

namespace {

const size_t kWriteAbove = 32768;

// Whether TraceName() might change text: a control byte, or a byte that
// can be part of a C1 control (most of them are continuation bytes of
// ordinary characters, which then take the slow way unchanged).
bool may_need_escapes(std::string_view text)
{
	for (unsigned char byte : text) {
		if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte < 0xa0))
			return true;
	}
	return false;
}

void append_escaped(std::string& out, std::string_view text)
{
	if (may_need_escapes(text))
		out += TraceName(std::string(text).c_str());
	else
		out += text;
}

}  // namespace

void PathTrace::Add(std::string_view dir, const char* name)
{
	// Lines mostly share their directory: its escaped text is kept (never
	// empty once made: it ends in '/').
	if (fDirText.empty() || dir != fDir) {
		fDir.assign(dir);
		fDirText.clear();
		append_escaped(fDirText, dir);
		if (dir.empty() || dir.back() != '/')
			fDirText += '/';
	}
	fLines += fDirText;
	append_escaped(fLines, name != nullptr ? name : "");
	fLines += '\n';
	if (fLines.size() >= kWriteAbove)
		Flush();
}

void PathTrace::Flush()
{
	if (fLines.empty())
		return;
	fwrite(fLines.data(), 1, fLines.size(), stdout);
	fLines.clear();
}
