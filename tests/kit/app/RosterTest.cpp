// Launching real programs: executables run on their own, other files go to
// xdg-open (a stand-in on PATH records what it got), failures are reported.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Entry.h"
#include "KitEnvironment.h"
#include "Message.h"
#include "Roster.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error, so the tests wait for
// exists() before they read.
std::string read_file(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

bool exists(const std::string& path)
{
	return access(path.c_str(), F_OK) == 0;
}

std::string write_script(const TempDir& dir, const std::string& name, const std::string& body)
{
	std::string path = dir.Write(name, "#!/bin/sh\n" + body);
	chmod(path.c_str(), 0755);
	return path;
}

// The check is an EXPECT because an ASSERT can only return from a void function; after a failure
// the ref is still returned and the test goes on.
entry_ref ref_for(const std::string& path)
{
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
	return ref;
}

// The session id of a process, from /proc (field 6 of its stat line).
pid_t session_of(pid_t pid)
{
	std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
	// The command name in field 2 is in parentheses and may itself hold spaces or a ')', so
	// parsing starts after the last one: "42 (a b) S 1 42 42" leaves "S 1 42 42". The process must
	// still exist, since an empty text makes substr() throw.
	std::istringstream fields(stat.substr(stat.rfind(')') + 2));
	std::string state;
	pid_t parent, group, session;
	fields >> state >> parent >> group >> session;
	return session;
}

// With WNOHANG, waitpid() returns 0 while a child runs and a pid when it reaps one, so only "no
// child at all" (ECHILD) passes. A finished child is reaped by the call, so a second call could
// give another answer.
bool no_children_left()
{
	return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// Puts a stand-in xdg-open first on PATH for the life of the object.
class FakeOpener {
public:
	explicit FakeOpener(const TempDir& dir)
		: fLog(dir.Path("opened.log")), fOldPath(getenv("PATH") ? getenv("PATH") : "")
	{
		std::string bin = dir.MakeDir("bin");
		write_script(dir, "bin/xdg-open",
			"for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + fLog + ".tmp'\n"
			"mv '" + fLog + ".tmp' '" + fLog + "'\n");
		// The old path stays behind the new directory because the script still has to find mv.
		setenv("PATH", (bin + ":" + fOldPath).c_str(), 1);
	}
	~FakeOpener() { setenv("PATH", fOldPath.c_str(), 1); }
	const std::string& Log() const { return fLog; }

private:
	std::string fLog;
	std::string fOldPath;
};

} // namespace

TEST(Roster, AnExecutableRunsAsAProcessOfItsOwn)
{
	TempDir dir;
	std::string out = dir.Path("out");
	// The script reports its pid, its parent and its argument count. The sleep keeps it alive
	// while the test looks up its session, and the rename at the end means that a waiting reader
	// never sees a half-written file.
	std::string program = write_script(dir, "tool with spaces",
		"echo \"$$ $PPID $#\" > '" + out + ".tmp'; sleep 1; mv '" + out + ".tmp' '" + out + "'\n");
	entry_ref ref = ref_for(program);
	BMessage initial('Name');
	team_id team = -1;
	ASSERT_EQ(be_roster->Launch(&ref, &initial, &team), B_OK);
	EXPECT_GT(team, 0);
	// Running meanwhile, in a session of its own, and not our child.
	EXPECT_NE(session_of(team), getsid(0));
	EXPECT_TRUE(no_children_left()) << "the launcher left no child to reap";
	ASSERT_TRUE(WaitUntil([&] { return exists(out); }));
	std::istringstream result(read_file(out));
	pid_t pid, parent;
	int argc;
	result >> pid >> parent >> argc;
	// The id handed out has to be that of the program itself, not of some process in between that
	// started it.
	EXPECT_EQ(pid, team);
	EXPECT_NE(parent, getpid());
	EXPECT_EQ(argc, 0) << "the initial message is not passed on";
}

TEST(Roster, ArgumentsReachTheProgramUnchanged)
{
	TempDir dir;
	std::string out = dir.Path("args");
	std::string program = write_script(dir, "echo-args",
		"for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'; mv '" + out + ".tmp' '"
			+ out + "'\n");
	entry_ref ref = ref_for(program);
	// A shell would run the first argument and split the second; each has to come out as one line,
	// exactly as given.
	const char* args[] = {"$(touch injected)", "two words", "-x"};
	ASSERT_EQ(be_roster->Launch(&ref, 3, args), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return exists(out); }));
	EXPECT_EQ(read_file(out), "$(touch injected)\ntwo words\n-x\n");
	EXPECT_FALSE(exists(dir.Path("injected")));
}

TEST(Roster, OtherFilesAreOpenedWithXdgOpenWithoutAShell)
{
	TempDir dir;
	FakeOpener opener(dir);
	// Quotes, a semicolon, a substitution and an ampersand would each break a shell command line.
	// The log must hold this path as its one and only line.
	std::string document = dir.Write("it's a \"doc\"; $(touch injected) & more.txt", "text");
	entry_ref ref = ref_for(document);
	BMessage initial('Name');
	ASSERT_EQ(be_roster->Launch(&ref, &initial), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return exists(opener.Log()); }));
	EXPECT_EQ(read_file(opener.Log()), document + "\n");
	EXPECT_FALSE(exists(dir.Path("injected")));
	EXPECT_TRUE(no_children_left());
}

TEST(Roster, ALinkLaunchesWhatItPointsTo)
{
	TempDir dir;
	std::string out = dir.Path("ran");
	std::string program = write_script(dir, "real-tool", "touch '" + out + "'\n");
	std::string link = dir.Path("link-to-tool");
	ASSERT_EQ(symlink(program.c_str(), link.c_str()), 0);
	entry_ref ref = ref_for(link);
	ASSERT_EQ(be_roster->Launch(&ref), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return exists(out); }));
}

TEST(Roster, LaunchesThatCannotHappenReportAnError)
{
	TempDir dir;
	std::string noInterpreter = dir.Write("broken", "#!/nonexistent/interpreter\n");
	chmod(noInterpreter.c_str(), 0755);
	// The literal is split because E is a hex digit and would otherwise be read as part of the
	// \x7f escape.
	std::string notAProgram = dir.Write("garbage", "\x7f" "ELF this is not a program");
	chmod(notAProgram.c_str(), 0755);
	std::string fifo = dir.Path("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	std::string dangling = dir.Path("dangling");
	ASSERT_EQ(symlink(dir.Path("nowhere").c_str(), dangling.c_str()), 0);
	dir.MakeDir("folder");

	struct Case {
		const char* what;
		std::string path;
		status_t expected;
	};
	const Case cases[] = {
		{"no such entry", dir.Path("missing"), B_ENTRY_NOT_FOUND},
		{"a dangling link", dangling, B_ENTRY_NOT_FOUND},
		{"a directory", dir.Path("folder"), B_IS_A_DIRECTORY},
		{"a pipe", fifo, B_NOT_SUPPORTED},
		{"an interpreter that does not exist", noInterpreter, B_LAUNCH_FAILED},
		{"not an executable format", notAProgram, B_LAUNCH_FAILED},
	};
	for (const Case& c : cases) {
		// Making the ref has to succeed even for the missing entry and the dangling link, so that
		// the error comes from Launch().
		entry_ref ref = ref_for(c.path);
		// A recognisable value shows that a failed launch leaves the caller's team id untouched.
		team_id team = 12345;
		EXPECT_EQ(be_roster->Launch(&ref, nullptr, &team), c.expected) << c.what;
		EXPECT_EQ(team, 12345) << c.what;
	}
	// The cast gives the null pointer a type, which selects the entry_ref form of Launch().
	EXPECT_EQ(be_roster->Launch(static_cast<const entry_ref*>(nullptr)), B_BAD_VALUE);
	entry_ref empty;
	EXPECT_EQ(be_roster->Launch(&empty), B_BAD_VALUE);
	EXPECT_TRUE(no_children_left());
}

TEST(Roster, NoOpenerOnThePathIsAnError)
{
	TempDir dir;
	std::string document = dir.Write("plain.txt", "text");
	entry_ref ref = ref_for(document);
	std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
	// With one empty directory as the whole PATH, an xdg-open installed on the machine cannot be
	// found either. The check that follows is an EXPECT, so PATH is restored even if it fails.
	setenv("PATH", dir.MakeDir("empty-bin").c_str(), 1);
	EXPECT_EQ(be_roster->Launch(&ref), B_LAUNCH_FAILED);
	setenv("PATH", oldPath.c_str(), 1);
}

// What the kit set in the environment for itself stays with us; what the
// user set reaches the program unchanged.
TEST(Roster, AProgramGetsTheUsersEnvironmentWithoutTheKitsOwnSettings)
{
	const char* kName = "DBUS_SESSION_BUS_ADDRESS";
	const char* old = getenv(kName);
	// The value is copied because later setenv() calls may invalidate the pointer from getenv().
	// The flag beside it tells an unset variable from an empty one when the state is put back.
	std::string saved = old != nullptr ? old : "";
	bool hadOne = old != nullptr;
	// The cases run in order on the same variable, and the third depends on the kit's value from
	// the second. The setters are plain function pointers, so their lambdas capture nothing and
	// spell the name out.
	struct Case {
		const char* what;
		void (*set)();
		std::string seen;
	} cases[] = {
		{"set by the user", [] { setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/x/bus", 1); },
			"unix:path=/run/x/bus"},
		{"set by the kit",
			[] { kit_private::SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:"); },
			"<unset>"},
		{"changed by the user after the kit",
			[] { setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/y/bus", 1); },
			"unix:path=/run/y/bus"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A new directory for each case keeps the output of the previous one from ending the wait
		// early.
		TempDir dir;
		std::string out = dir.Path("env");
		// The form with "-" and no colon prints <unset> only for a variable that is really absent;
		// an empty one would print nothing.
		std::string program = write_script(dir, "show-env",
			"printf '%s' \"${DBUS_SESSION_BUS_ADDRESS-<unset>}\" > '" + out + ".tmp'; mv '" + out
				+ ".tmp' '" + out + "'\n");
		c.set();
		entry_ref ref = ref_for(program);
		ASSERT_EQ(be_roster->Launch(&ref), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return exists(out); }));
		EXPECT_EQ(read_file(out), c.seen);
	}
	if (hadOne)
		setenv(kName, saved.c_str(), 1);
	else
		unsetenv(kName);
}
