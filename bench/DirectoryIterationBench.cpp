// Iterating a directory of 100,000 entries with BDirectory::GetNextEntry and
// BEntry::GetStat, against the floor of the same work in plain C
// (getdents64 and one statx per entry), in the same run. Each is repeated;
// the ratio of the medians goes to stderr at the end.
//
//   DirectoryIterationBench [--benchmark_... flags]
//
// VANTO_BENCH_DIR picks where the directory is made (default: the system's
// temporary directory); it should be a disk, not a memory file system.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Directory.h"
#include "Entry.h"

namespace {

const int kEntries = 100000;
std::string sDirectory;

struct linux_dirent64 {
	uint64_t d_ino;
	int64_t d_off;
	unsigned short d_reclen;
	unsigned char d_type;
	char d_name[];
};

void make_directory()
{
	const char* base = getenv("VANTO_BENCH_DIR");
	std::string templ = (base != nullptr ? std::string(base)
		: std::filesystem::temp_directory_path().string()) + "/vanto-bench-XXXXXX";
	if (mkdtemp(templ.data()) == nullptr) {
		perror("mkdtemp");
		exit(1);
	}
	sDirectory = templ;
	for (int i = 0; i < kEntries; i++) {
		char name[64];
		snprintf(name, sizeof(name), "%s/entry-%06d.txt", sDirectory.c_str(), i);
		int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd < 0) {
			perror(name);
			exit(1);
		}
		if (i % 7 == 0)
			(void)!write(fd, name, 20);
		close(fd);
	}
}

void BM_Floor_Getdents64Statx(benchmark::State& state)
{
	char buffer[32768];
	for (auto _ : state) {
		int fd = open(sDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		int64_t count = 0, bytes = 0;
		for (;;) {
			long got = syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
			if (got <= 0)
				break;
			for (long pos = 0; pos < got;) {
				linux_dirent64* d = (linux_dirent64*)(buffer + pos);
				pos += d->d_reclen;
				const char* n = d->d_name;
				if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
					continue;
				struct statx sx;
				if (statx(fd, n, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0)
					bytes += sx.stx_size;
				count++;
			}
		}
		close(fd);
		if (count != kEntries)
			state.SkipWithError("wrong count");
		benchmark::DoNotOptimize(bytes);
	}
	state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Kit_GetNextEntryGetStat(benchmark::State& state)
{
	for (auto _ : state) {
		BDirectory dir(sDirectory.c_str());
		BEntry entry;
		int64_t count = 0, bytes = 0;
		while (dir.GetNextEntry(&entry) == B_OK) {
			struct stat st;
			if (entry.GetStat(&st) == B_OK)
				bytes += st.st_size;
			count++;
		}
		if (count != kEntries)
			state.SkipWithError("wrong count");
		benchmark::DoNotOptimize(bytes);
	}
	state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(BM_Floor_Getdents64Statx)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Kit_GetNextEntryGetStat)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Prints as usual and keeps the medians.
class MedianReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
				medians[run.run_name.function_name] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}
	std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
	// Floor and kit runs take turns, so that a busy machine weighs on both.
	std::vector<char*> args(argv, argv + argc);
	std::string interleave = "--benchmark_enable_random_interleaving=true";
	args.insert(args.begin() + 1, interleave.data());
	int count = (int)args.size();
	benchmark::Initialize(&count, args.data());
	make_directory();
	MedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	double floor = reporter.medians["BM_Floor_Getdents64Statx"];
	double kit = reporter.medians["BM_Kit_GetNextEntryGetStat"];
	if (floor > 0 && kit > 0)
		fprintf(stderr, "GetNextEntry + GetStat over %d entries: %.3fx the getdents64 + statx floor\n",
			kEntries, kit / floor);
	std::error_code ec;
	std::filesystem::remove_all(sDirectory, ec);
	benchmark::Shutdown();
	return 0;
}
