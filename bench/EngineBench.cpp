// The copy and delete engines against the command-line tools, measured in
// the same run, through the pane with its progress window shown (headless):
//
//   copy of one 1 GiB file              against cp
//   copy of a 10,000-file tree          against cp -a (sizes 0 to 256 KiB,
//     of mixed sizes, with attributes     two typed attributes per file)
//   delete of that tree                 against rm -rf
//   memory while deleting a directory   against the bytes its listing
//     of 200,000 entries                  needs (names, a type byte, a NUL)
//
// Each timed pair runs ROUNDS times (VANTO_BENCH_ROUNDS, default 5) in
// alternating order after a sync; the median of each side gives the ratio.
// VANTO_BENCH_DIR picks the disk (default: the temporary directory);
// VANTO_BENCH_GIB the size of the big file; VANTO_BENCH_ONLY a list of
// file, tree, delete, memory. The engines' trace lines go to
// /dev/null (the writing still counts), the figures to stderr.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TypeConstants.h>

#include "Rorivav.h"
#include "VantoDeleteEngine.h"

namespace {

std::string sTop;

double now()
{
	return system_time() / 1e6;
}

int run(const std::string& command)
{
	return system(command.c_str());
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

void write_file(const std::string& path, size_t size, std::mt19937_64& gen)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	std::vector<uint64_t> block(1 << 17);
	while (size > 0) {
		for (uint64_t& word : block)
			word = gen();
		size_t count = std::min(size, block.size() * sizeof(uint64_t));
		if (write(fd, block.data(), count) != (ssize_t)count)
			abort();
		size -= count;
	}
	close(fd);
}

entry_ref ref_of(const std::string& path)
{
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	return ref;
}

double cpu_seconds(int who)
{
	struct rusage usage;
	getrusage(who, &usage);
	return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
		+ (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times fn and peer, rounds times each, alternating, with a fresh target
// (prepare) and a sync before every run. Beside the wall time, the processor
// time each side spent (all of Vanto's threads, the progress window's too;
// the tool's shell and the tool): on a shared machine the wall time of one
// run scatters by more than the goals' margins, and what each side cost
// itself tells a slower engine from a busier machine.
void pair(const char* what, const char* peerName, const std::function<void()>& prepare,
	const std::function<void()>& ours, const std::function<void()>& peer, int rounds)
{
	std::vector<double> mine, theirs, mineCpu, theirsCpu;
	for (int round = 0; round < rounds; round++) {
		for (int side = 0; side < 2; side++) {
			bool first = (round + side) % 2 == 0;
			prepare();
			sync();
			int who = first ? RUSAGE_SELF : RUSAGE_CHILDREN;
			double cpu = cpu_seconds(who);
			double start = now();
			(first ? ours : peer)();
			double took = now() - start;
			(first ? mine : theirs).push_back(took);
			(first ? mineCpu : theirsCpu).push_back(cpu_seconds(who) - cpu);
		}
	}
	double a = median(mine), b = median(theirs);
	double ca = median(mineCpu), cb = median(theirsCpu);
	fprintf(stderr,
		"%-34s vanto %8.3f s   %-6s %8.3f s   ratio %.3f   processor %.3f / %.3f s = %.3f\n", what,
		a, peerName, b, a / b, ca, cb, ca / cb);
}

}  // namespace

static bool wanted(const char* part)
{
	const char* only = getenv("VANTO_BENCH_ONLY");
	return only == nullptr || strstr(only, part) != nullptr;
}

int main()
{
	kit_test::UseHeadless(1024, 768);
	const char* base = getenv("VANTO_BENCH_DIR");
	std::string templ
		= std::string(base != nullptr ? base : std::filesystem::temp_directory_path().c_str())
		+ "/vanto-engine-bench-XXXXXX";
	if (mkdtemp(templ.data()) == nullptr)
		return 1;
	sTop = templ;
	int rounds = getenv("VANTO_BENCH_ROUNDS") != nullptr ? atoi(getenv("VANTO_BENCH_ROUNDS")) : 5;
	double gib = getenv("VANTO_BENCH_GIB") != nullptr ? atof(getenv("VANTO_BENCH_GIB")) : 1.0;
	fflush(stdout);
	int console = dup(1);
	freopen("/dev/null", "w", stdout);

	// Memory first, while the process has no other thread: a child that does
	// nothing but the delete, so that its high-water mark is the engine's;
	// the listing's bytes are the floor.
	std::string wide = sTop + "/wide";
	std::string warm = sTop + "/warm";
	if (wanted("memory")) {
		mkdir(wide.c_str(), 0755);
		size_t listing = 0;
		{
			int dir = open(wide.c_str(), O_PATH | O_DIRECTORY);
			for (int i = 0; i < 200000; i++) {
				std::string name = "entry-" + std::to_string(i);
				close(openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644));
				listing += name.size() + 2;
			}
			close(dir);
		}
		auto peak_kib = [&](const std::function<void()>& body) {
			int pipeFds[2];
			if (pipe(pipeFds) != 0)
				return -1L;
			pid_t child = fork();
			if (child == 0) {
				// The code the delete runs, paged in first: only its data counts.
				mkdir(warm.c_str(), 0755);
				for (int i = 0; i < 100; i++)
					close(open((warm + "/" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644));
				int top = open(sTop.c_str(), O_PATH | O_DIRECTORY);
				VantoDeleteEngine(nullptr, nullptr).Delete(top, "warm", 1000, false, 0);
				close(top);
				struct rusage before;
				getrusage(RUSAGE_SELF, &before);
				body();
				struct rusage after;
				getrusage(RUSAGE_SELF, &after);
				long grown = after.ru_maxrss - before.ru_maxrss;
				ssize_t sent = write(pipeFds[1], &grown, sizeof(grown));
				_exit(sent == sizeof(grown) ? 0 : 1);
			}
			close(pipeFds[1]);
			long grown = -1;
			if (read(pipeFds[0], &grown, sizeof(grown)) != sizeof(grown))
				grown = -1;
			close(pipeFds[0]);
			waitpid(child, nullptr, 0);
			return grown;
		};
		run("cp -a '" + wide + "' '" + wide + ".peer'");
		long ours = peak_kib([&] {
			int dir = open(sTop.c_str(), O_PATH | O_DIRECTORY);
			VantoDeleteEngine(nullptr, nullptr).Delete(dir, "wide", 1000, false, 0);
		});
		struct rusage children;
		pid_t rm = fork();
		if (rm == 0) {
			execlp("rm", "rm", "-rf", (wide + ".peer").c_str(), (char*)nullptr);
			_exit(127);
		}
		int status = 0;
		wait4(rm, &status, 0, &children);
		fprintf(stderr,
			"%-34s vanto %6ld KiB more at peak   listing %6zu KiB   ratio %.2f   "
			"(rm -rf peak %ld KiB in all)\n",
			"delete of 200,000 entries", ours, listing / 1024, (double)ours / (listing / 1024.0),
			children.ru_maxrss);
	}

	BetterScrollView* container = nullptr;
	Rorivav* pane
		= new Rorivav(BRect(0, 0, 400, 300), &container, BMessage('MLFS'), BMessage('MLFI'));
	pane->Status_Window();
	kit_test::WaitForWindow("Vanto");

	std::mt19937_64 gen(1);
	std::string from = sTop + "/from", into = sTop + "/into", peer = sTop + "/peer";
	mkdir(from.c_str(), 0755);
	mkdir(into.c_str(), 0755);
	mkdir(peer.c_str(), 0755);
	BDirectory intoDir(into.c_str());

	// One big file.
	if (wanted("file")) {
		write_file(from + "/big", (size_t)(gib * (1 << 30)), gen);
		entry_ref big = ref_of(from + "/big");
		pair(
			"copy of one 1 GiB file", "cp",
			[&] { run("rm -f '" + into + "/big' '" + peer + "/big'"); },
			[&] { pane->CopyEntry(&big, &intoDir, 1); },
			[&] { run("cp '" + from + "/big' '" + peer + "/big'"); }, rounds);
		run("rm -f '" + from + "/big' '" + into + "/big' '" + peer + "/big'");
	}

	// A tree of 10,000 files in 100 directories, sizes spread over 0 to 256 KiB.
	std::string tree = from + "/tree";
	if (wanted("tree") || wanted("delete")) {
		mkdir(tree.c_str(), 0755);
		for (int d = 0; d < 100; d++) {
			std::string dir = tree + "/d" + std::to_string(d);
			mkdir(dir.c_str(), 0755);
			for (int f = 0; f < 100; f++) {
				std::string path = dir + "/f" + std::to_string(f);
				size_t size = (size_t)std::exp2((double)(gen() % 1900) / 100.0) - 1;
				write_file(path, std::min(size, (size_t)262144), gen);
				BNode node(path.c_str());
				int32 number = f;
				node.WriteAttr("count", B_INT32_TYPE, 0, &number, sizeof(number));
				node.WriteAttr("note", B_STRING_TYPE, 0, "a note", 7);
			}
		}
		entry_ref treeRef = ref_of(tree);
		if (wanted("tree"))
			pair(
				"copy of a 10,000-file tree", "cp -a",
				[&] { run("rm -rf '" + into + "/tree' '" + peer + "/tree'"); },
				[&] { pane->CopyEntry(&treeRef, &intoDir, 1); },
				[&] { run("cp -a '" + tree + "' '" + peer + "/tree'"); }, rounds);

		entry_ref doomed = ref_of(into + "/tree");
		if (wanted("delete"))
			pair(
				"delete of that tree", "rm -rf",
				[&] {
					run("rm -rf '" + into + "/tree' '" + peer + "/tree'");
					run("cp -a '" + tree + "' '" + into + "/tree'");
					run("cp -a '" + tree + "' '" + peer + "/tree'");
				},
				[&] {
					// A delete that stopped early would look quick.
					pane->DeleteEntry(&doomed, 1000, 0, 0);
					struct stat st;
					if (lstat((into + "/tree").c_str(), &st) == 0) {
						fprintf(stderr, "the delete left the tree\n");
						exit(1);
					}
				},
				[&] { run("rm -rf '" + peer + "/tree'"); }, rounds);
		run("rm -rf '" + tree + "' '" + into + "/tree' '" + peer + "/tree'");
	}

	pane->CloseStatusWindow();
	run("rm -rf '" + sTop + "'");
	fflush(stdout);
	dup2(console, 1);
	return 0;
}
