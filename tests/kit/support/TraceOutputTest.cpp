// Trace output: each test runs a child process whose standard output is a pipe
// to the test, read at once, late, never, or closed early.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TraceOutput.h"

namespace {

// A guard against a hang, not a measure: a child that works answers at once.
const int kPatienceMs = 60 * 1000;

struct Child {
	pid_t pid = -1;
	int out = -1;      // the child's standard output
	int said = -1;     // the child tells the test it got somewhere
	int go = -1;       // the test tells the child to go on
};

// body runs in the child with standard output on the pipe; the child then
// exit()s with body's result.
Child Spawn(const std::function<int(int said, int go)>& body)
{
	int out[2], said[2], go[2];
	if (pipe(out) != 0 || pipe(said) != 0 || pipe(go) != 0)
		abort();
	fflush(stdout);
	Child child;
	child.pid = fork();
	if (child.pid == 0) {
		dup2(out[1], STDOUT_FILENO);
		close(out[0]);
		close(out[1]);
		close(said[0]);
		close(go[1]);
		exit(body(said[1], go[0]));
	}
	close(out[1]);
	close(said[1]);
	close(go[0]);
	child.out = out[0];
	child.said = said[0];
	child.go = go[1];
	return child;
}

void Say(int fd)
{
	char c = 'x';
	if (write(fd, &c, 1) != 1)
		_exit(90);
}

bool Heard(int fd)
{
	pollfd p {fd, POLLIN, 0};
	char c;
	return poll(&p, 1, kPatienceMs) == 1 && read(fd, &c, 1) == 1;
}

// Everything up to end of file, or up to a pause longer than the patience.
std::string ReadAll(int fd)
{
	std::string all;
	char chunk[65536];
	for (;;) {
		pollfd p {fd, POLLIN, 0};
		if (poll(&p, 1, kPatienceMs) != 1)
			break;
		ssize_t got = read(fd, chunk, sizeof(chunk));
		if (got <= 0)
			break;
		all.append(chunk, got);
	}
	return all;
}

std::string ReadLine(int fd)
{
	std::string line;
	char c;
	pollfd p {fd, POLLIN, 0};
	while (poll(&p, 1, kPatienceMs) == 1 && read(fd, &c, 1) == 1) {
		line += c;
		if (c == '\n')
			break;
	}
	return line;
}

int Wait(const Child& child)
{
	int status = 0;
	waitpid(child.pid, &status, 0);
	close(child.out);
	close(child.said);
	close(child.go);
	return status;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

}

TEST(TraceOutput, LinesArriveAsTheyAreWrittenAndTheLastPartAtExit)
{
	Child child = Spawn([](int said, int go) {
		start_trace_output();
		printf("first line\n");
		Say(said);
		if (!Heard(go))
			return 3;
		printf("second line\nno newline");
		return 0;
	});
	ASSERT_TRUE(Heard(child.said));
	// The child waits for us now: the line must be here without an exit.
	EXPECT_EQ(ReadLine(child.out), "first line\n");
	Say(child.go);
	EXPECT_EQ(ReadAll(child.out), "second line\nno newline");
	int status = Wait(child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(TraceOutput, AnOutputNobodyReadsDropsLinesAndSaysHowMany)
{
	const int kLines = 200000;
	const size_t kLimit = 1024 * 1024;
	Child child = Spawn([&](int said, int go) {
		start_trace_output(kLimit);
		// A window's thread writing traces: it must get through them all.
		std::thread window([&] {
			for (int i = 0; i < kLines; i++)
				printf("trace line %d of the window's thread\n", i);
		});
		window.join();
		Say(said);
		return 0;
	});
	// Nobody reads until the child has written everything.
	ASSERT_TRUE(Heard(child.said)) << "writing traces blocked on an unread output";
	std::vector<std::string> lines = Lines(ReadAll(child.out));
	int status = Wait(child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

	int intact = 0, cut = 0, notes = 0, last = -1;
	unsigned long long dropped = 0;
	for (const std::string& line : lines) {
		int number;
		char tail[64];
		unsigned long long count;
		if (sscanf(line.c_str(), "Vanto: %llu trace lines dropped", &count) == 1) {
			dropped += count;
			notes++;
		} else if (sscanf(line.c_str(), "trace line %d of the %63[^\n]", &number, tail) == 2
			&& strcmp(tail, "window's thread") == 0) {
			EXPECT_GT(number, last) << "out of order";
			last = number;
			intact++;
		} else {
			cut++;   // the one a drop began in
		}
	}
	EXPECT_GE(notes, 1);
	EXPECT_LE(cut, notes);
	EXPECT_EQ(intact + dropped, (unsigned long long)kLines);
	EXPECT_LT(intact, kLines / 2) << "more waited than the limit allows";
}

TEST(TraceOutput, AClosedOutputEndsTracingNotTheProgram)
{
	// As with `Vanto | head -3`.
	Child child = Spawn([](int said, int go) {
		start_trace_output();
		for (int i = 0; i < 3; i++)
			printf("line %d\n", i);
		Say(said);
		if (!Heard(go))
			return 3;
		for (int i = 0; i < 100000; i++)
			printf("line after the reader left %d\n", i);
		return 0;
	});
	ASSERT_TRUE(Heard(child.said));
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(ReadLine(child.out), "line " + std::to_string(i) + "\n");
	close(child.out);
	child.out = -1;
	Say(child.go);
	int status = Wait(child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status")
		<< " " << status;
}

TEST(TraceOutput, AStopSignalLosesNoLineAndStillEndsTheProgram)
{
	for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
		const int kLines = 20000;
		Child child = Spawn([&](int said, int go) {
			start_trace_output();
			for (int i = 0; i < kLines; i++)
				printf("line %d\n", i);
			Say(said);
			for (;;)
				pause();
			return 0;
		});
		ASSERT_TRUE(Heard(child.said));
		kill(child.pid, sig);
		std::vector<std::string> lines = Lines(ReadAll(child.out));
		int status = Wait(child);
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
		ASSERT_EQ(lines.size(), (size_t)kLines) << strsignal(sig);
		EXPECT_EQ(lines.back(), "line " + std::to_string(kLines - 1));
	}
}

TEST(TraceOutput, AnIgnoredSignalStaysIgnored)
{
	// Started under nohup: a hangup must not end the program.
	Child child = Spawn([](int said, int go) {
		signal(SIGHUP, SIG_IGN);
		start_trace_output();
		raise(SIGHUP);
		printf("still here\n");
		return 0;
	});
	EXPECT_EQ(ReadAll(child.out), "still here\n");
	int status = Wait(child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
