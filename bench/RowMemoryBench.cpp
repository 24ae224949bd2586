// Resident memory per listed row in the running application (headless):
// both panes on an empty directory, then both on a mixed directory (files,
// directories, symbolic links) of 100,000 and of 1,000,000 entries, each
// size in a process of its own so that one does not inherit the other's
// heap. The figure is (RSS with the directory - RSS with the empty one) /
// rows of both panes, watch included; beside it the heap the same change
// took (mallinfo2) and, as the floor, the bytes of the names alone.
//
//   VANTO_BENCH_ROWS=100000,1000000    the sizes (default)
//   TMPDIR=/dev/shm                    builds the fixture quicker
#include <malloc.h>
#include <string.h>
#include <sys/wait.h>

#include <sstream>

#include "BenchFixture.h"

namespace {

long resident_bytes()
{
	FILE* statm = fopen("/proc/self/statm", "r");
	long size = 0, resident = 0;
	if (statm != nullptr) {
		if (fscanf(statm, "%ld %ld", &size, &resident) != 2)
			resident = 0;
		fclose(statm);
	}
	return resident * sysconf(_SC_PAGESIZE);
}

struct Figures {
	long rows = 0;
	long resident = 0;
	long heap = 0;
	long nameBytes = 0;
};

// In the child: the application, both panes empty, then both on path.
Figures measure(const std::string& path, const std::string& empty, long nameBytes)
{
	kit_test::UseHeadless(1024, 768);
	bench::quiet_stdout();
	Figures figures;
	bench::RunningVanto vanto;
	vanto.Show(3, empty);
	malloc_trim(0);
	long residentBefore = resident_bytes();
	long heapBefore = (long)mallinfo2().uordblks;
	vanto.Show(3, path);
	// The icons of the rows on screen are looked up as they are drawn.
	kit_test::WaitForIdle(600000000);
	figures.resident = resident_bytes() - residentBefore;
	figures.heap = (long)mallinfo2().uordblks - heapBefore;
	figures.rows = vanto.Rows(1) + vanto.Rows(2) - 2;
	figures.nameBytes = nameBytes * 2;
	return figures;
}

long name_bytes(const std::string& path)
{
	long bytes = 0;
	for (const auto& entry : std::filesystem::directory_iterator(path))
		bytes += (long)entry.path().filename().string().size() + 1;
	return bytes;
}

}  // namespace

int main()
{
	std::vector<int> sizes;
	std::stringstream list(getenv("VANTO_BENCH_ROWS") != nullptr ? getenv("VANTO_BENCH_ROWS")
		: "100000,1000000");
	for (std::string item; std::getline(list, item, ',');) {
		if (atoi(item.c_str()) > 0)
			sizes.push_back(atoi(item.c_str()));
	}

	int status = 0;
	for (int size : sizes) {
		fprintf(stderr, "making %d mixed entries\n", size);
		std::string path = bench::make_mixed_directory(size);
		std::string empty = bench::make_empty_directory();
		long names = name_bytes(path);

		int pipeFds[2];
		if (pipe(pipeFds) != 0)
			return 1;
		pid_t child = fork();
		if (child == 0) {
			close(pipeFds[0]);
			Figures figures = measure(path, empty, names);
			(void)!write(pipeFds[1], &figures, sizeof(figures));
			_exit(0);
		}
		close(pipeFds[1]);
		Figures figures;
		bool read = child > 0
			&& ::read(pipeFds[0], &figures, sizeof(figures)) == (ssize_t)sizeof(figures);
		close(pipeFds[0]);
		if (child > 0)
			waitpid(child, nullptr, 0);
		bench::remove_directory(path);
		bench::remove_directory(empty);
		if (!read || figures.rows <= 0) {
			fprintf(stderr, "%d entries: no figures\n", size);
			status = 1;
			continue;
		}
		double perRow = double(figures.resident) / figures.rows;
		double floor = double(figures.nameBytes) / figures.rows;
		fprintf(stderr,
			"%d entries, both panes, %ld rows: %.1f resident bytes per row (%.1fx the names' "
			"%.1f bytes), %.1f heap bytes per row\n",
			size, figures.rows, perRow, perRow / floor, floor, double(figures.heap) / figures.rows);
	}
	return status;
}
