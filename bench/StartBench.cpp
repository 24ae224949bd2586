// From exec to both panes drawn, and the resident memory then, on the
// desktop display (under an X server: run with xvfb-run) against the
// headless display in the same run, rounds interleaved. Each round execs
// StartProbe (Vanto plus a watcher that reports when both panes, listing
// empty directories, are drawn, and quits). Reported as medians over the
// rounds (VANTO_BENCH_ROUNDS, 15 by default) and as desktop / headless
// ratios; every probe must also end with status 0.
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

std::string ProbePath()
{
	char self[4096];
	ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (n <= 0)
		return "StartProbe";
	self[n] = 0;
	return (std::filesystem::path(self).parent_path() / "probe" / "StartProbe").string();
}

Start RunProbe(const char* display, const std::string& left, const std::string& right)
{
	Start start;
	int report[2];
	if (pipe(report) != 0)
		return start;
	std::string probe = ProbePath();
	bigtime_t exec = system_time();
	pid_t pid = fork();
	if (pid == 0) {
		dup2(report[1], 3);
		int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, STDOUT_FILENO);
		dup2(quiet, STDERR_FILENO);
		setenv("KIT_DISPLAY", display, 1);
		execl(probe.c_str(), probe.c_str(), left.c_str(), right.c_str(), (char*)NULL);
		_exit(127);
	}
	close(report[1]);
	char line[128] = "";
	FILE* in = fdopen(report[0], "r");
	long long drawn = 0;
	long rss = -1;
	bool read = in != NULL && fgets(line, sizeof(line), in) != NULL
		&& sscanf(line, "%lld %ld", &drawn, &rss) == 2;
	if (in != NULL)
		fclose(in);
	int status = -1;
	if (pid > 0)
		waitpid(pid, &status, 0);
	start.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	if (!start.ok) {
		fprintf(stderr, "StartProbe on %s: %s, %s %d\n", display,
			read ? "reported" : "no report", WIFSIGNALED(status) ? "signal" : "status",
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

void BM_ExecToBothPanesDrawn(benchmark::State& state)
{
	std::string base = (std::filesystem::temp_directory_path() / "vanto-start-XXXXXX").string();
	if (mkdtemp(base.data()) == NULL) {
		state.SkipWithError("no temporary directory");
		return;
	}
	std::string left = base + "/left", right = base + "/right";
	std::filesystem::create_directory(left);
	std::filesystem::create_directory(right);
	int rounds = getenv("VANTO_BENCH_ROUNDS") ? atoi(getenv("VANTO_BENCH_ROUNDS")) : 15;
	bool desktop = getenv("DISPLAY") != NULL;

	std::vector<double> headlessMs, headlessMB, desktopMs, desktopMB;
	int failed = 0;
	for (auto _ : state) {
		for (int i = 0; i < rounds; i++) {
			Start h = RunProbe("headless", left, right);
			if (h.ok) {
				headlessMs.push_back(h.ms);
				headlessMB.push_back(h.rssMB);
			} else {
				failed++;
			}
			if (!desktop)
				continue;
			Start d = RunProbe("desktop", left, right);
			if (d.ok) {
				desktopMs.push_back(d.ms);
				desktopMB.push_back(d.rssMB);
			} else {
				failed++;
			}
		}
	}
	std::filesystem::remove_all(base);
	state.counters["headless_ms"] = Median(headlessMs);
	state.counters["headless_rss_MB"] = Median(headlessMB);
	state.counters["failed_runs"] = failed;
	if (desktop) {
		state.counters["desktop_ms"] = Median(desktopMs);
		state.counters["desktop_rss_MB"] = Median(desktopMB);
		state.counters["desktop_over_headless_ms"] = Median(desktopMs) / Median(headlessMs);
		state.counters["desktop_over_headless_rss"] = Median(desktopMB) / Median(headlessMB);
	} else {
		state.SetLabel("no DISPLAY: headless only (run under xvfb-run for the desktop)");
	}
}
BENCHMARK(BM_ExecToBothPanesDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
