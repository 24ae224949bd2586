// globs2 lines read "weight:type:pattern[:flags]", heaviest first. Literal
// names win over "*.ext" patterns, a longer extension over a shorter one, and
// those over the few patterns with other wildcards (matched by fnmatch in
// weight order). Matching ignores ASCII case unless a pattern has the "cs"
// flag.
#include "MimeDatabase.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace kit_private {

namespace {

// Changes A to Z only, byte for byte, so UTF-8 sequences pass through untouched and the result has
// the same length as s. Lookup relies on that equal length.
std::string lower(const std::string& s)
{
	std::string out = s;
	for (char& c : out) {
		if (c >= 'A' && c <= 'Z')
			c = (char)(c - 'A' + 'a');
	}
	return out;
}

// A file that cannot be opened reads as empty text, so an absent globs2 simply adds no patterns.
std::string read_all(const char* path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::string();
	std::string text;
	char buffer[16384];
	ssize_t n;
	while ((n = read(fd, buffer, sizeof(buffer))) > 0)
		text.append(buffer, n);
	close(fd);
	return text;
}

}  // namespace

// Patterns sorted by shape: literal names and plain extensions go into hash maps, the rest into a
// list that is scanned. The two Exact maps hold the case-sensitive ones with their case kept; the
// other two hold lowercased keys.
class MimeGlobs {
public:
	struct Pattern {
		std::string glob;
		std::string type;
		bool caseSensitive;
	};

	void Add(int weight, const std::string& type, const std::string& glob, bool caseSensitive)
	{
		(void)weight;   // lines come heaviest first: the first one added wins
		bool wild = glob.find_first_of("*?[") != std::string::npos;
		if (!wild) {
			auto& map = caseSensitive ? fLiteralExact : fLiteral;
			// emplace leaves an existing key alone, which is what makes the first line added win.
			map.emplace(caseSensitive ? glob : lower(glob), type);
			return;
		}
		// Takes only "*." followed by text without wildcards: "*.tar.gz" is stored as "tar.gz",
		// while "*.[ch]" falls through to fPatterns.
		if (glob.size() > 2 && glob[0] == '*' && glob[1] == '.'
			&& glob.find_first_of("*?[", 2) == std::string::npos) {
			auto& map = caseSensitive ? fSuffixExact : fSuffix;
			std::string ext = glob.substr(2);
			map.emplace(caseSensitive ? ext : lower(ext), type);
			return;
		}
		fPatterns.push_back(Pattern{glob, type, caseSensitive});
	}

	std::string Lookup(const char* name) const
	{
		if (name == nullptr || name[0] == '\0')
			return std::string();
		// A dot found in n has the same index in l, so one position serves both the exact and the
		// lowercased lookup.
		std::string n = name, l = lower(n);
		auto it = fLiteralExact.find(n);
		if (it != fLiteralExact.end())
			return it->second;
		it = fLiteral.find(l);
		if (it != fLiteral.end())
			return it->second;
		// Every extension, longest first: "a.tar.gz" tries "tar.gz", then "gz".
		for (size_t dot = n.find('.'); dot != std::string::npos; dot = n.find('.', dot + 1)) {
			// At each extension the case-sensitive map is asked first, so a "*.C" pattern flagged
			// "cs" beats a plain "*.c" for "a.C", while "a.c" still finds the latter.
			it = fSuffixExact.find(n.substr(dot + 1));
			if (it != fSuffixExact.end())
				return it->second;
			it = fSuffix.find(l.substr(dot + 1));
			if (it != fSuffix.end())
				return it->second;
		}
		for (const Pattern& p : fPatterns) {
			if (fnmatch(p.glob.c_str(), name, p.caseSensitive ? 0 : FNM_CASEFOLD) == 0)
				return p.type;
		}
		return std::string();
	}

private:
	std::unordered_map<std::string, std::string> fLiteral, fLiteralExact, fSuffix, fSuffixExact;
	std::vector<Pattern> fPatterns;
};

// The caller owns the result and releases it with free_mime_globs. Lines with fewer than two
// colons are skipped, as are comments and empty lines.
MimeGlobs* parse_mime_globs(const std::string& text)
{
	MimeGlobs* globs = new MimeGlobs;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		// For "50:text/x-c++src:*.C:cs", a and b are the first two colons, giving weight 50 and
		// the type between them; rest is "*.C:cs", which the third colon splits into the glob and
		// its flags.
		size_t a = line.find(':');
		size_t b = a == std::string::npos ? a : line.find(':', a + 1);
		if (b == std::string::npos)
			continue;
		int weight = atoi(line.substr(0, a).c_str());
		std::string type = line.substr(a + 1, b - a - 1);
		std::string rest = line.substr(b + 1);
		size_t c = rest.find(':');
		// Without a third colon c is npos and substr takes all of rest.
		std::string glob = rest.substr(0, c);
		bool caseSensitive = c != std::string::npos && rest.find("cs", c) != std::string::npos;
		if (type.empty() || glob.empty() || type == "__NOGLOBS__")
			continue;
		globs->Add(weight, type, glob, caseSensitive);
	}
	return globs;
}

std::string mime_globs_lookup(const MimeGlobs* globs, const char* name)
{
	return globs != nullptr ? globs->Lookup(name) : std::string();
}

void free_mime_globs(MimeGlobs* globs)
{
	delete globs;
}

// The tables are read once, on the first call, and kept for the life of the process; later changes
// to the files are not seen. Concurrent first callers wait in call_once until the table is ready.
// The empty string means no pattern matched.
std::string mime_type_for_name(const char* name)
{
	static std::once_flag once;
	static MimeGlobs* system;
	std::call_once(once, [] {
		std::string text;
		const char* home = getenv("HOME");
		// The user's own additions first: the first pattern added wins.
		if (home != nullptr)
			text += read_all((std::string(home) + "/.local/share/mime/globs2").c_str());
		text += read_all("/usr/local/share/mime/globs2");
		text += read_all("/usr/share/mime/globs2");
		system = parse_mime_globs(text);
	});
	return system->Lookup(name);
}

}  // namespace kit_private
