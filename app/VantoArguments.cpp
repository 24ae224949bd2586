/*
 * Turns the command line into an action, two start directories and messages, and leaves printing
 * and exiting to the caller. The constructor walks the arguments and hands those that are no
 * option to _AddPath, which gives them to the panes by position.
 */
#include "VantoArguments.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <TraceName.h>

static const char* const kPaneNames[] = {"left", "right"};

VantoArguments::VantoArguments(int argc, const char* const* argv)
	:
	action(kRun),
	fPaths(0)
{
	bool options = true;
	// The first option that settles the action ends the loop: "--help --bad" shows the help,
	// "--bad --help" is a usage error.
	for (int i = 1; i < argc && action == kRun; i++) {
		const char* argument = argv[i];
		if (options && strcmp(argument, "--") == 0) {
			options = false;
		} else if (options && (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0)) {
			action = kHelp;
		} else if (options && strcmp(argument, "--version") == 0) {
			action = kVersion;
		} else if (options && argument[0] == '-' && argument[1] != '\0') {
			// A lone "-" doesn't get here; it counts as a path.
			action = kUsageError;
			error = std::string("Vanto: unknown option ") + TraceName(argument);
		} else {
			_AddPath(argument);
		}
	}
	// Drops what paths before the option left behind, as in "Vanto /tmp --help".
	if (action != kRun) {
		leftStart.clear();
		rightStart.clear();
		warnings.clear();
	}
}

// A desktop hands over every selected folder (Exec=Vanto %F): the first two
// are shown, the rest named once and left.
void VantoArguments::_AddPath(const char* path)
{
	// Counted before any check, so a bad path still uses up its pane: in "Vanto /missing /tmp",
	// /tmp goes to the right.
	int pane = fPaths++;
	if (pane >= 2) {
		if (pane == 2)
			warnings.push_back("Vanto: two panes, two directories; the rest is left out");
		return;
	}
	struct stat st;
	if (stat(path, &st) != 0) {
		warnings.push_back(std::string("Vanto: ") + TraceName(path) + ": " + strerror(errno)
			+ "; the " + kPaneNames[pane] + " pane starts on the root");
		return;
	}
	// stat() follows symbolic links, so a link to a directory passes.
	if (!S_ISDIR(st.st_mode)) {
		warnings.push_back(std::string("Vanto: ") + TraceName(path)
			+ " is not a directory; the " + kPaneNames[pane] + " pane starts on the root");
		return;
	}
	(pane == 0 ? leftStart : rightStart) = path;
}

const char* VantoArguments::Usage()
{
	return "Usage: Vanto [LEFT [RIGHT]]\n"
		"A dual-pane file manager. The left pane starts in the directory LEFT, the\n"
		"right one in RIGHT; without them, on the root of the boot volume.\n"
		"\n"
		"  --help     show this help and exit\n"
		"  --version  show the version and exit\n";
}

const char* VantoArguments::Version()
{
	return "Vanto Beta 1.0";
}
