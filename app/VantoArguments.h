// Vanto's command line: `Vanto [LEFT [RIGHT]]`, `--help`, `--version`.
// Reading it touches nothing but stat() of the given paths, so main can
// answer --help and --version without opening a window.
#pragma once

#include <string>
#include <vector>

class VantoArguments {
public:
	enum Action {
		kRun,          // open the window, the panes on leftStart and rightStart
		kHelp,         // print Usage() on standard output, exit 0
		kVersion,      // print Version() on standard output, exit 0
		kUsageError    // print error and Usage() on standard error, exit 2
	};

	VantoArguments(int argc, const char* const* argv);

	static const char* Usage();
	static const char* Version();

	Action action;
	// Directories the panes start in; empty: the boot volume's root.
	std::string leftStart;
	std::string rightStart;
	// Lines for standard error (a path that is no directory, paths beyond
	// the second), without the newline.
	std::vector<std::string> warnings;
	// With kUsageError: what was wrong, without the newline.
	std::string error;

private:
	void _AddPath(const char* path);
	int fPaths;
};
