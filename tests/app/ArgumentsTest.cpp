// Vanto's command line: what it asks for, the lines it leaves on standard
// error, the exit statuses of the real program, and panes that start where
// they are told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "VantoArguments.h"
#include "VantoHarness.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

VantoArguments Parse(std::vector<std::string> args)
{
	// Takes the place of the program's name, which the parser gets as argv[0].
	std::vector<const char*> argv{"Vanto"};
	for (const std::string& a : args)
		argv.push_back(a.c_str());
	// There is no closing null pointer, so the count alone bounds the array. The pointers borrow
	// from args, which ends with this call, so the result has to keep copies.
	return VantoArguments((int)argv.size(), argv.data());
}

TEST(Arguments, SayWhatToDo)
{
	TempDir dir;
	std::string a = dir.MakeDir("a"), b = dir.MakeDir("b"), file = dir.Write("file");
	std::string missing = dir.Path("missing");
	// An empty left or right means that no start directory was accepted for that pane.
	struct Case {
		std::vector<std::string> args;
		VantoArguments::Action action;
		std::string left, right;
		std::vector<std::string> warnings;   // each a part of one line, in order
	};
	// The cases fix these rules: an argument that is no directory costs only its own pane, with
	// one warning. Arguments past the second share a single warning, whatever they name. After
	// "--" everything is a path, even "--help". An unknown option wins over a --help that follows
	// it.
	const Case cases[] = {
		{{}, VantoArguments::kRun, "", "", {}},
		{{a}, VantoArguments::kRun, a, "", {}},
		{{a, b}, VantoArguments::kRun, a, b, {}},
		{{file, b}, VantoArguments::kRun, "", b,
			{file + " is not a directory; the left pane starts on the root"}},
		{{a, missing}, VantoArguments::kRun, a, "",
			{missing + ": No such file or directory; the right pane starts on the root"}},
		{{a, b, file, missing}, VantoArguments::kRun, a, b, {"the rest is left out"}},
		{{"--", "--help"}, VantoArguments::kRun, "", "", {"--help: No such file"}},
		{{"--help"}, VantoArguments::kHelp, "", "", {}},
		{{"-h"}, VantoArguments::kHelp, "", "", {}},
		{{a, "--version"}, VantoArguments::kVersion, "", "", {}},
		{{"--bogus", "--help"}, VantoArguments::kUsageError, "", "", {}},
		{{"-x"}, VantoArguments::kUsageError, "", "", {}},
	};
	for (const Case& c : cases) {
		std::string label = "args:";
		for (const std::string& arg : c.args)
			label += " " + arg;
		VantoArguments parsed = Parse(c.args);
		EXPECT_EQ(parsed.action, c.action) << label;
		EXPECT_EQ(parsed.leftStart, c.left) << label;
		EXPECT_EQ(parsed.rightStart, c.right) << label;
		// The number must match exactly, and the loop below indexes both lists by it.
		ASSERT_EQ(parsed.warnings.size(), c.warnings.size()) << label;
		for (size_t i = 0; i < c.warnings.size(); i++) {
			EXPECT_NE(parsed.warnings[i].find(c.warnings[i]), std::string::npos)
				<< label << ": " << parsed.warnings[i];
			// However odd the name in it, a warning stays a single line.
			EXPECT_EQ(parsed.warnings[i].find('\n'), std::string::npos) << label;
		}
	}
	// The text carries no line end; the program's output further down has one added.
	EXPECT_EQ(Parse({"--bogus"}).error, "Vanto: unknown option --bogus");
}

TEST(Arguments, NamesWithControlCharactersReachStandardErrorEscaped)
{
	TempDir dir;
	// The file exists but is no directory, so its name ends up in a warning. The bracket is no hex
	// digit, so it ends the \x1b escape.
	std::string odd = dir.Write("evil\x1b]0;title\a\nname");
	VantoArguments parsed = Parse({odd});
	ASSERT_EQ(parsed.warnings.size(), 1u);
	EXPECT_EQ(parsed.warnings[0].find('\x1b'), std::string::npos);
	EXPECT_EQ(parsed.warnings[0].find('\n'), std::string::npos);
	// The doubled backslash stands for one: the warning shows the four plain characters \x1b in
	// place of the escape byte.
	EXPECT_NE(parsed.warnings[0].find("evil\\x1b]0;title"), std::string::npos)
		<< parsed.warnings[0];
}

struct Outcome {
	// Stays -1 if the program could not be started or did not exit by itself, for instance when a
	// signal ended it.
	int status = -1;
	std::string out, err;
};

std::string Slurp(const std::string& path)
{
	// A file that cannot be opened reads as an empty string, just like an empty one.
	std::ifstream in(path);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

// The real program, with no display at all: had it tried to open a window,
// it would have ended with status 1 and "no display".
Outcome RunVanto(const std::vector<std::string>& args)
{
	TempDir dir;
	std::string outPath = dir.Path("out"), errPath = dir.Path("err");
	// Held in a variable because argv keeps a pointer into it until the program has been started.
	std::string binary = std::string(TEST_BINARY_DIR) + "/Vanto";
	std::vector<char*> argv{(char*)binary.c_str()};
	for (const std::string& a : args)
		argv.push_back((char*)a.c_str());
	argv.push_back(nullptr);
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; e++) {
		std::string entry = *e;
		// rfind from position 0 matches only at the start of the entry, so "DISPLAY=" does not
		// cover "WAYLAND_DISPLAY=" and each variable needs its own test.
		if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0
			&& entry.rfind("KIT_DISPLAY=", 0) != 0)
			env.push_back(entry);
	}
	// Pointers are taken only once env is complete: adding an entry can move the strings and leave
	// earlier pointers dangling.
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// Files and not pipes: the child cannot stall on a full pipe, so the parent may simply wait
	// for its end and read afterwards.
	posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
	posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
	Outcome run;
	pid_t pid;
	// posix_spawn returns 0 or an error number, and pid is set only on success.
	if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
		int status;
		if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
			run.status = WEXITSTATUS(status);
	}
	posix_spawn_file_actions_destroy(&actions);
	// Read after waitpid, when the child has written everything.
	run.out = Slurp(outPath);
	run.err = Slurp(errPath);
	return run;
}

TEST(Arguments, HelpVersionAndUnknownOptionsAnswerWithoutAWindow)
{
	Outcome help = RunVanto({"--help"});
	EXPECT_EQ(help.status, 0);
	// Requested help goes to standard output with status 0; after an unknown option the same text
	// goes to standard error with status 2.
	EXPECT_EQ(help.out, VantoArguments::Usage());
	EXPECT_EQ(help.err, "");

	Outcome version = RunVanto({"--version"});
	EXPECT_EQ(version.status, 0);
	EXPECT_EQ(version.out, "Vanto Beta 1.0\n");
	EXPECT_EQ(version.err, "");

	Outcome unknown = RunVanto({"--frobnicate"});
	EXPECT_EQ(unknown.status, 2);
	EXPECT_EQ(unknown.out, "");
	EXPECT_EQ(unknown.err,
		std::string("Vanto: unknown option --frobnicate\n") + VantoArguments::Usage());
}

TEST(Arguments, PanesStartInTheDirectoriesGiven)
{
	TempDir dir;
	std::string left = dir.MakeDir("left");
	// Written after MakeDir, as the file needs its directory. Each pane gets an entry of its own,
	// so swapped panes would be noticed.
	dir.Write("left/inside.txt", "x");
	std::string right = dir.MakeDir("right");
	dir.MakeDir("right/sub");
	vanto_test::VantoHarness vanto(left.c_str(), right.c_str());
	ASSERT_TRUE(vanto.Started());
	EXPECT_EQ(vanto.PathText(1), left);
	EXPECT_EQ(vanto.PathText(2), right);
	EXPECT_EQ(vanto.IndexOf(1, "inside.txt"), 1);
	EXPECT_EQ(vanto.IndexOf(2, "sub"), 1);
}

TEST(Arguments, APaneWhoseDirectoryDoesNotOpenStartsOnTheRoot)
{
	TempDir dir;
	std::string right = dir.MakeDir("right");
	// Passed the command line's check, gone before the pane opens it.
	vanto_test::VantoHarness vanto(dir.Path("gone").c_str(), right.c_str());
	ASSERT_TRUE(vanto.Started());
	// Only the failing pane falls back to the root; the other keeps its directory.
	EXPECT_EQ(vanto.PathText(1), "/");
	EXPECT_EQ(vanto.PathText(2), right);
}

} // namespace
