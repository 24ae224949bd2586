// From exec to both panes drawn, and the resident memory then, on the
// desktop display (under an X server: run with xvfb-run) against the
// headless display and against a trivial SDL program that shows one
// software-drawn frame (SdlFloorProbe), all in the same run, rounds
// interleaved. Each Vanto round execs StartProbe (Vanto plus a watcher that
// reports when both panes, listing empty directories, are drawn, and
// quits). The desktop runs twice: as Vanto shows its frames (the window
// surface, no GL) and with SDL_FRAMEBUFFER_ACCELERATION=1 in the
// environment, which overrides Vanto's choice and backs the surface with
// SDL's GL renderer as before; the floor likewise runs with and without.
// Medians over the rounds (VANTO_BENCH_ROUNDS, 15 by default) and ratios;
// every probe must also end with status 0.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <OS.h>

namespace {

struct Start {
	double ms = -1;    // exec to both panes drawn
	double rssMB = -1;
	bool ok = false;   // reported, and ended with status 0
};

// A program beside this one: probe/NAME.
std::string ProbePath(const char* name)
{
	char self[4096];
	ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (n <= 0)
		return name;
	self[n] = 0;
	return (std::filesystem::path(self).parent_path() / "probe" / name).string();
}

struct Probe {
	const char* label;
	const char* program;      // in probe/
	const char* display;      // KIT_DISPLAY
	const char* accelerate;   // SDL_FRAMEBUFFER_ACCELERATION, or null to leave it unset
	bool desktop;             // needs an X server
};

Start RunProbe(const Probe& probe, const std::string& left, const std::string& right)
{
	Start start;
	int report[2];
	if (pipe(report) != 0)
		return start;
	std::string program = ProbePath(probe.program);
	bigtime_t exec = system_time();
	pid_t pid = fork();
	if (pid == 0) {
		dup2(report[1], 3);
		int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, STDOUT_FILENO);
		dup2(quiet, STDERR_FILENO);
		setenv("KIT_DISPLAY", probe.display, 1);
		if (probe.accelerate != nullptr)
			setenv("SDL_FRAMEBUFFER_ACCELERATION", probe.accelerate, 1);
		else
			unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
		execl(program.c_str(), program.c_str(), left.c_str(), right.c_str(), (char*)nullptr);
		_exit(127);
	}
	close(report[1]);
	char line[128] = "";
	FILE* in = fdopen(report[0], "r");
	long long drawn = 0;
	long rss = -1;
	bool read = in != nullptr && fgets(line, sizeof(line), in) != nullptr
		&& sscanf(line, "%lld %ld", &drawn, &rss) == 2;
	if (in != nullptr)
		fclose(in);
	int status = -1;
	if (pid > 0)
		waitpid(pid, &status, 0);
	start.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	if (!start.ok) {
		fprintf(stderr, "%s: %s, %s %d\n", probe.label, read ? "reported" : "no report",
			WIFSIGNALED(status) ? "signal" : "status",
			WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
	}
	start.ms = (drawn - exec) / 1000.0;
	start.rssMB = rss / 1024.0;
	return start;
}

double Median(std::vector<double> values)
{
	if (values.empty())
		return -1;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

const Probe kProbes[] = {
	{"headless", "StartProbe", "headless", nullptr, false},
	{"desktop", "StartProbe", "desktop", nullptr, true},
	{"desktop_gl", "StartProbe", "desktop", "1", true},
	{"sdl_floor", "SdlFloorProbe", "desktop", "0", true},
	{"sdl_floor_gl", "SdlFloorProbe", "desktop", nullptr, true},
};

void BM_ExecToBothPanesDrawn(benchmark::State& state)
{
	std::string base = (std::filesystem::temp_directory_path() / "vanto-start-XXXXXX").string();
	if (mkdtemp(base.data()) == nullptr) {
		state.SkipWithError("no temporary directory");
		return;
	}
	std::string left = base + "/left", right = base + "/right";
	std::filesystem::create_directory(left);
	std::filesystem::create_directory(right);
	int rounds = getenv("VANTO_BENCH_ROUNDS") ? atoi(getenv("VANTO_BENCH_ROUNDS")) : 15;
	bool desktop = getenv("DISPLAY") != nullptr;

	const size_t count = sizeof(kProbes) / sizeof(kProbes[0]);
	std::vector<double> ms[count], mb[count];
	int failed = 0;
	for (auto _ : state) {
		for (int i = 0; i < rounds; i++) {
			for (size_t p = 0; p < count; p++) {
				if (kProbes[p].desktop && !desktop)
					continue;
				Start s = RunProbe(kProbes[p], left, right);
				if (s.ok) {
					ms[p].push_back(s.ms);
					mb[p].push_back(s.rssMB);
				} else {
					failed++;
				}
			}
		}
	}
	std::filesystem::remove_all(base);
	double medianMs[count], medianMB[count];
	for (size_t p = 0; p < count; p++) {
		medianMs[p] = Median(ms[p]);
		medianMB[p] = Median(mb[p]);
		if (kProbes[p].desktop && !desktop)
			continue;
		state.counters[std::string(kProbes[p].label) + "_ms"] = medianMs[p];
		state.counters[std::string(kProbes[p].label) + "_rss_MB"] = medianMB[p];
	}
	state.counters["failed_runs"] = failed;
	if (!desktop) {
		state.SetLabel("no DISPLAY: headless only (run under xvfb-run for the desktop)");
		return;
	}
	// 0 headless, 1 desktop, 2 desktop with GL, 3 floor, 4 floor with GL.
	state.counters["desktop_over_headless_ms"] = medianMs[1] / medianMs[0];
	state.counters["desktop_over_headless_rss"] = medianMB[1] / medianMB[0];
	state.counters["desktop_gl_over_headless_ms"] = medianMs[2] / medianMs[0];
	state.counters["desktop_gl_over_headless_rss"] = medianMB[2] / medianMB[0];
	state.counters["desktop_over_floor_ms"] = medianMs[1] / medianMs[3];
	state.counters["desktop_over_floor_rss"] = medianMB[1] / medianMB[3];
	state.counters["floor_gl_over_floor_rss"] = medianMB[4] / medianMB[3];
}
BENCHMARK(BM_ExecToBothPanesDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
