#include "TraceOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

const size_t kChunk = 64 * 1024;
// Room a trace line may take in our own pipe before a writer waits for the
// reader; the reader never waits for anything but the pipe.
const int kPipeSize = 1024 * 1024;
// At stop, the real output taking nothing for this long gives the rest up.
const auto kGiveUp = std::chrono::seconds(2);

std::atomic<int> sOriginal {-1};

void WriteAll(int fd, const char* data, size_t size, bool* ok)
{
	while (size > 0) {
		ssize_t wrote = write(fd, data, size);
		if (wrote > 0) {
			data += wrote;
			size -= wrote;
		} else if (wrote < 0 && errno == EINTR) {
			continue;
		} else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			// Someone made the output non-blocking: wait for room.
			pollfd out {fd, POLLOUT, 0};
			poll(&out, 1, -1);
		} else {
			*ok = false;
			return;
		}
	}
}

struct Output {
	size_t limit = kTraceOutputLimit;
	int real = -1;      // the real standard output
	int readEnd = -1;   // our pipe; its write end is descriptor 1
	int wake = -1;      // tells the reader to drain what is there and end

	std::mutex lock;
	std::condition_variable changed;
	std::string buffer;
	size_t head = 0;    // buffer[head..] waits to be written
	bool atLineStart = true;
	bool dropping = false;
	uint64 dropped = 0;
	bool closed = false;   // the real output is gone: tracing has ended
	bool readerDone = false;
	bool writerDone = false;
	uint64 progress = 0;

	std::thread reader;
	std::thread writer;

	size_t Waiting() const { return buffer.size() - head; }
	void Append(const char* data, size_t size);
	void AppendDropNote();
	void Read();
	void Write();
};

void Output::AppendDropNote()
{
	char note[96];
	int length = snprintf(note, sizeof(note),
		"Vanto: %llu trace lines dropped, the output did not keep up\n",
		(unsigned long long)dropped);
	buffer.append(note, length);
	dropped = 0;
	dropping = false;
}

// Whole lines go in while they fit; past the limit lines are counted, not
// kept, until the writer has caught up to half the limit.
void Output::Append(const char* data, size_t size)
{
	if (closed)
		return;
	size_t i = 0;
	while (i < size) {
		const char* newline = static_cast<const char*>(memchr(data + i, '\n', size - i));
		size_t end = newline != nullptr ? newline - data + 1 : size;
		size_t length = end - i;
		bool startsLine = atLineStart;
		atLineStart = newline != nullptr;
		if (dropping && startsLine && Waiting() + length + 96 <= limit / 2)
			AppendDropNote();
		if (!dropping && Waiting() + length <= limit) {
			buffer.append(data + i, length);
		} else if (!dropping) {
			dropping = true;
			dropped++;
			if (!startsLine)
				buffer += '\n';   // what went in of this line ends here
		} else if (startsLine) {
			dropped++;
		}
		i = end;
	}
}

void Output::Read()
{
	char chunk[kChunk];
	pollfd fds[2] = {{readEnd, POLLIN, 0}, {wake, POLLIN, 0}};
	bool stopping = false;
	for (;;) {
		if (!stopping) {
			if (poll(fds, 2, -1) < 0) {
				if (errno == EINTR)
					continue;
				break;
			}
			if ((fds[1].revents & POLLIN) != 0) {
				stopping = true;
				fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
			} else if (fds[0].revents == 0) {
				continue;
			}
		}
		ssize_t got = read(readEnd, chunk, sizeof(chunk));
		if (got > 0) {
			std::lock_guard<std::mutex> guard(lock);
			Append(chunk, got);
			changed.notify_all();
			continue;
		}
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0 && errno == EAGAIN && !stopping)
			continue;
		break;   // end of file, drained at stop, or an error
	}
	std::lock_guard<std::mutex> guard(lock);
	if (dropping && !closed) {
		if (!atLineStart)
			buffer += '\n';
		AppendDropNote();
	}
	readerDone = true;
	changed.notify_all();
}

void Output::Write()
{
	char chunk[kChunk];
	std::unique_lock<std::mutex> guard(lock);
	for (;;) {
		changed.wait(guard, [this] { return Waiting() > 0 || readerDone; });
		if (Waiting() == 0)
			break;
		size_t size = std::min(Waiting(), kChunk);
		memcpy(chunk, buffer.data() + head, size);
		guard.unlock();
		bool ok = true;
		WriteAll(real, chunk, size, &ok);
		guard.lock();
		head += size;
		if (head == buffer.size()) {
			buffer.clear();
			head = 0;
		} else if (head >= limit / 4) {
			buffer.erase(0, head);
			head = 0;
		}
		if (!ok) {
			// EPIPE and the like: nobody will read what follows.
			closed = true;
			buffer.clear();
			buffer.shrink_to_fit();
			head = 0;
		}
		progress++;
		changed.notify_all();
	}
	writerDone = true;
	changed.notify_all();
}

// Serialises start and stop, which may come from main, exit() and the signal
// thread at once.
std::mutex sControl;
Output* sOutput = nullptr;

// The signal thread: SIGTERM, SIGINT and SIGHUP, blocked everywhere else,
// stop the tracing and then end the program as the signal would have.
struct Signals {
	int fd = -1;
	int wake = -1;
	sigset_t caught;
	sigset_t previousMask;
	std::thread thread;
};
std::mutex sSignalControl;
Signals* sSignals = nullptr;

void StopOutput();

void WatchSignals(Signals* signals)
{
	pollfd fds[2] = {{signals->fd, POLLIN, 0}, {signals->wake, POLLIN, 0}};
	for (;;) {
		if (poll(fds, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if ((fds[1].revents & POLLIN) != 0)
			return;
		signalfd_siginfo info;
		if (read(signals->fd, &info, sizeof(info)) != sizeof(info))
			continue;
		int sig = static_cast<int>(info.ssi_signo);
		StopOutput();
		signal(sig, SIG_DFL);
		sigset_t one;
		sigemptyset(&one);
		sigaddset(&one, sig);
		pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
		raise(sig);
		_exit(128 + sig);
	}
}

void StartSignals()
{
	std::lock_guard<std::mutex> guard(sSignalControl);
	if (sSignals != nullptr)
		return;
	Signals* signals = new Signals;
	sigemptyset(&signals->caught);
	for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
		// One that is ignored (nohup, a background job) stays ignored.
		struct sigaction current;
		if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
			sigaddset(&signals->caught, sig);
	}
	pthread_sigmask(SIG_BLOCK, &signals->caught, &signals->previousMask);
	signals->fd = signalfd(-1, &signals->caught, SFD_CLOEXEC);
	signals->wake = eventfd(0, EFD_CLOEXEC);
	if (signals->fd >= 0 && signals->wake >= 0) {
		try {
			signals->thread = std::thread(WatchSignals, signals);
			sSignals = signals;
			return;
		} catch (const std::system_error&) {
		}
	}
	pthread_sigmask(SIG_SETMASK, &signals->previousMask, nullptr);
	if (signals->fd >= 0)
		close(signals->fd);
	if (signals->wake >= 0)
		close(signals->wake);
	delete signals;
}

void StopSignals()
{
	std::lock_guard<std::mutex> guard(sSignalControl);
	Signals* signals = sSignals;
	if (signals == nullptr || signals->thread.get_id() == std::this_thread::get_id())
		return;
	uint64_t one = 1;
	ssize_t ignored = write(signals->wake, &one, sizeof(one));
	(void)ignored;
	signals->thread.join();
	sSignals = nullptr;
	// A signal that came meanwhile is delivered now, as it would have been.
	pthread_sigmask(SIG_SETMASK, &signals->previousMask, nullptr);
	close(signals->fd);
	close(signals->wake);
	delete signals;
}

void StopOutput()
{
	std::lock_guard<std::mutex> control(sControl);
	Output* output = sOutput;
	if (output == nullptr)
		return;
	fflush(stdout);
	// From here on lines go straight to the real output; this also closes
	// our pipe's write end, so the reader sees its end.
	dup2(output->real, STDOUT_FILENO);
	sOriginal = -1;
	uint64_t one = 1;
	ssize_t ignored = write(output->wake, &one, sizeof(one));
	(void)ignored;
	output->reader.join();

	bool finished;
	{
		std::unique_lock<std::mutex> guard(output->lock);
		uint64 seen = output->progress;
		while (!output->writerDone) {
			if (output->changed.wait_for(guard, kGiveUp) == std::cv_status::timeout) {
				if (output->progress == seen)
					break;
			}
			seen = output->progress;
		}
		finished = output->writerDone;
	}
	sOutput = nullptr;
	if (!finished) {
		// The writer is stuck in a write nobody takes: leave it, and what it
		// uses, to the end of the process.
		output->writer.detach();
		return;
	}
	output->writer.join();
	close(output->readEnd);
	close(output->wake);
	close(output->real);
	delete output;
}

}

status_t start_trace_output(size_t limit)
{
	// First: the threads made below must leave the signals to the signal thread.
	StartSignals();
	std::unique_lock<std::mutex> control(sControl);
	if (sOutput != nullptr)
		return B_OK;
	Output* output = new Output;
	output->limit = limit;
	output->real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
	if (output->real < 0) {
		delete output;
		return status_from_errno(errno);
	}
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0) {
		status_t status = status_from_errno(errno);
		close(output->real);
		delete output;
		return status;
	}
	output->readEnd = ends[0];
	output->wake = eventfd(0, EFD_CLOEXEC);
	fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);   // a smaller pipe only waits sooner
	if (output->wake < 0) {
		status_t status = status_from_errno(errno);
		close(ends[0]);
		close(ends[1]);
		close(output->real);
		delete output;
		return status;
	}

	signal(SIGPIPE, SIG_IGN);
	try {
		output->reader = std::thread(&Output::Read, output);
		output->writer = std::thread(&Output::Write, output);
	} catch (const std::system_error&) {
		if (output->reader.joinable()) {
			uint64_t one = 1;
			ssize_t ignored = write(output->wake, &one, sizeof(one));
			(void)ignored;
			close(ends[1]);
			output->reader.join();
		} else {
			close(ends[1]);
		}
		close(ends[0]);
		close(output->wake);
		close(output->real);
		delete output;
		return B_NO_MEMORY;
	}

	fflush(stdout);
	dup2(ends[1], STDOUT_FILENO);
	close(ends[1]);
	// A buffer of our own: glibc keeps a used stream's full buffering for the
	// buffer it has, whatever mode is set without one.
	static char lineBuffer[BUFSIZ];
	setvbuf(stdout, lineBuffer, _IOLBF, sizeof(lineBuffer));
	sOriginal = output->real;
	sOutput = output;

	static bool registered = false;
	if (!registered) {
		registered = true;
		atexit(stop_trace_output);
	}
	return B_OK;
}

void stop_trace_output()
{
	StopOutput();
	StopSignals();
}

int trace_original_output()
{
	return sOriginal;
}
