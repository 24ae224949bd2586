// Vanto's trace lines seen from outside, with standard output on a pipe as
// in `Vanto | tee log`: they arrive as they are written, stopping Vanto with
// a signal loses none of them, a reader that goes (`Vanto | head -3`) ends
// the tracing but not Vanto, a pipe nobody reads never holds up a window, and
// names in them cannot drive the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <TraceOutput.h>

#include "TempDir.h"
#include "VantoHarness.h"
#include "WaitUntil.h"

extern char** environ;

namespace {

// A guard against a hang, not a measure.
const int kPatienceMs = 60 * 1000;

std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& enough)
{
	std::string text;
	char chunk[4096];
	while (!enough(text)) {
		pollfd p {fd, POLLIN, 0};
		if (poll(&p, 1, kPatienceMs) != 1)
			break;
		ssize_t got = read(fd, chunk, sizeof(chunk));
		if (got <= 0)
			break;
		text.append(chunk, got);
	}
	return text;
}

bool HasLine(const std::string& text)
{
	return text.find('\n') != std::string::npos;
}

// The real program on the headless display, its standard output on a pipe
// whose read end is out.
struct RunningVanto {
	explicit RunningVanto(const std::vector<std::string>& args = {})
	{
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
		setenv("KIT_DISPLAY", "headless", 1);
		std::string program = TEST_BINARY_DIR "/Vanto";
		std::vector<char*> argv {program.data()};
		std::vector<std::string> copies(args);
		for (std::string& arg : copies)
			argv.push_back(arg.data());
		argv.push_back(nullptr);
		if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(ends[1]);
		out = ends[0];
	}
	~RunningVanto()
	{
		if (out >= 0)
			close(out);
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}
	// Ends it with sig (0: waits for it to end); the wait status.
	int Stop(int sig)
	{
		if (sig != 0)
			kill(pid, sig);
		int status = 0;
		pid_t waited = waitpid(pid, &status, 0);
		pid = -1;
		return waited > 0 ? status : -1;
	}
	// The wait status if it has ended by itself, else 0.
	int Ended()
	{
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) != pid)
			return 0;
		pid = -1;
		return status != 0 ? status : -1;
	}

	pid_t pid = -1;
	int out = -1;
};

}  // namespace

TEST(TraceLines, ArriveWhileVantoRunsAndAllReachTheEndOnSigterm)
{
	for (int sig : {SIGTERM, SIGINT}) {
		RunningVanto vanto;
		ASSERT_GT(vanto.pid, 0);

		// Vanto keeps running: a line is here only if it was sent as written.
		std::string early = ReadUntil(vanto.out, HasLine);
		EXPECT_NE(early.find('\n'), std::string::npos) << strsignal(sig);

		kill(vanto.pid, sig);
		std::string rest = ReadUntil(vanto.out, [](const std::string&) { return false; });
		int status = vanto.Stop(0);
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
			<< strsignal(sig) << ": status " << status;
		std::string all = early + rest;
		EXPECT_TRUE(all.empty() || all.back() == '\n') << "a line was cut: " << all;
	}
}

// `Vanto | head -3`: the reader takes the first lines and goes; the trace
// lines Vanto writes after that (the panes' live updates here) find the pipe
// closed.
TEST(TraceLines, AReaderThatGoesEndsTheTracingNotVanto)
{
	TempDir dir;
	RunningVanto vanto({dir.Path(), dir.Path()});
	ASSERT_GT(vanto.pid, 0);
	// Read until both panes show the directory, so that they watch it.
	std::string shown = "current directory " + dir.Path() + "\n";
	std::string head = ReadUntil(vanto.out, [&](const std::string& text) {
		size_t first = text.find(shown);
		return first != std::string::npos && text.find(shown, first + 1) != std::string::npos;
	});
	ASSERT_NE(head.find(shown), std::string::npos) << head;
	close(vanto.out);
	vanto.out = -1;

	for (int i = 0; i < 200; i++)
		dir.Write("after-head-" + std::to_string(i));
	// Each creation is a trace line in each pane: written to a closed pipe,
	// each one would have ended Vanto with SIGPIPE.
	EXPECT_FALSE(WaitUntil([&] { return vanto.Ended() != 0; }, 3000000, 10000));
	int status = vanto.Stop(SIGTERM);
	EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

// Control characters of a name reach the trace escaped: a name can neither
// drive the terminal (a title, the clipboard, the cursor) nor forge a line.
TEST(TraceLines, NamesCarryTheirControlCharactersEscaped)
{
	TempDir dir;
	// A start directory whose name holds a C1 CSI and an escape sequence.
	std::string start = dir.MakeDir("start\xc2\x9b" "2J\x1b[31m");
	// An entry there when Vanto starts: each listing writes its path.
	dir.Write("start\xc2\x9b" "2J\x1b[31m/listed\x1b]0;title\a\nGETENTRY: forged");
	RunningVanto vanto({start, start});
	ASSERT_GT(vanto.pid, 0);
	std::string text = ReadUntil(vanto.out, [](const std::string& text) {
		size_t listed = text.rfind("/listed");
		return text.find("current directory") != std::string::npos
			&& text.find('\n', text.find("current directory")) != std::string::npos
			&& listed != std::string::npos && text.find('\n', listed) != std::string::npos;
	});
	const std::string shownStart = dir.Path() + "/start\\xc2\\x9b2J\\x1b[31m";
	EXPECT_NE(text.find("current directory " + shownStart + "\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\n" + shownStart + "/listed\\x1b]0;title\\a\\nGETENTRY: forged\n"),
		std::string::npos) << text;
	EXPECT_EQ(text.find("\nGETENTRY: forged"), std::string::npos) << text;

	// A created entry, reported by the panes' live updates.
	dir.Write("start\xc2\x9b" "2J\x1b[31m/evil\x1b]52;c;cGFzdGU=\a\nAddEntry: forged\t\x7f");
	text += ReadUntil(vanto.out, [](const std::string& text) {
		return text.find("AddEntry: evil") != std::string::npos
			&& text.find('\n', text.find("AddEntry: evil")) != std::string::npos;
	});
	EXPECT_NE(text.find("AddEntry: evil\\x1b]52;c;cGFzdGU=\\a\\nAddEntry: forged\\t\\x7f\n"),
		std::string::npos) << text;
	EXPECT_EQ(text.find("\nAddEntry: forged"), std::string::npos) << text;
	for (char raw : {'\x1b', '\a', '\t', '\x7f', '\x9b'})
		EXPECT_EQ(text.find(raw), std::string::npos) << "raw byte " << (int)(unsigned char)raw;
	vanto.Stop(SIGTERM);
}

// With standard output on a pipe nobody reads, the panes and the window go
// on: three hundred live updates in each pane are listed and the window
// answers, while the lines past the limit are dropped and one line says how
// many. Vanto's main starts the same tracing; here it runs in this process
// so that the window can be asked. The limit is small, so that a few
// hundred lines pass it also where the sanitizers make each row slow.
TEST(TraceLines, APipeNobodyReadsHoldsUpNoWindow)
{
	const int kFiles = 300;
	int ends[2];
	ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
	fcntl(ends[1], F_SETPIPE_SZ, 4096);
	// Full from the start: with room left, the output caught up for a moment
	// whenever the first lines came faster than it wrote them, and dropped
	// lines a second time after.
	fcntl(ends[1], F_SETFL, O_NONBLOCK);
	while (write(ends[1], "-\n", 2) == 2) {
	}
	fcntl(ends[1], F_SETFL, 0);
	int saved = dup(STDOUT_FILENO);
	ASSERT_GE(saved, 0);
	fflush(stdout);
	dup2(ends[1], STDOUT_FILENO);
	close(ends[1]);
	ASSERT_EQ(start_trace_output(2 * 1024), B_OK);

	bool started = false, listed = false, answered = false;
	TempDir dir;   // removed after the reading: no notices of that meanwhile
	{
		vanto_test::VantoHarness vanto(dir.Path().c_str(), dir.Path().c_str());
		started = vanto.Started();
		if (started) {
			for (int i = 0; i < kFiles; i++)
				dir.Write("unread-" + std::to_string(i));
			// Each row costs tens of milliseconds under the thread sanitizer.
			listed = WaitUntil([&] {
				return vanto.Names(1).size() == kFiles + 1 && vanto.Names(2).size() == kFiles + 1;
			}, 3 * kWaitTimeout);
			answered = kit_test::WaitForIdle();
		}
	}
	// The pipe is read only once the application has quit (quitting is not
	// held up either). Lines still on their way to the tracing's buffer may
	// outrun this reader once more on a loaded machine, and be dropped and
	// told of a second time.
	std::string all;
	std::thread reader([&] { all = ReadUntil(ends[0], [](const std::string&) { return false; }); });
	stop_trace_output();
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);   // the pipe's last write end goes
	close(saved);
	reader.join();
	close(ends[0]);

	ASSERT_TRUE(started);
	EXPECT_TRUE(listed);
	EXPECT_TRUE(answered);
	// Each time lines are dropped one line says how many: never a note
	// without lines dropped, never two notes in a row.
	const std::string kNote = " trace lines dropped, the output did not keep up";
	int notes = 0;
	bool lastWasNote = false;
	std::istringstream lines(all);
	for (std::string line; std::getline(lines, line);) {
		bool isNote = line.rfind("Vanto: ", 0) == 0 && line.size() > kNote.size()
			&& line.compare(line.size() - kNote.size(), kNote.size(), kNote) == 0;
		if (isNote) {
			notes++;
			EXPECT_GT(std::stoll(line.substr(strlen("Vanto: "))), 0) << line;
			EXPECT_FALSE(lastWasNote) << line;
		}
		lastWasNote = isNote;
	}
	EXPECT_GE(notes, 1) << all.substr(0, 2000);
	EXPECT_LT(all.size(), (size_t)kFiles * 2 * strlen("AddEntry: unread-0000\n"));
	EXPECT_EQ(all.back(), '\n');
}
