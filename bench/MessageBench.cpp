// Unflattening a message of many one-value fields, against the floor of
// copying its flattened bytes, at 10,000, 40,000 and 160,000 fields. Linear
// work keeps the ratio flat as the count grows; the ratios go to stderr at
// the end.
//
//   MessageBench [--benchmark_... flags]
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "Message.h"

namespace {

std::map<int64_t, std::string> sFlat;
std::map<std::string, std::map<int64_t, double>> sTimes;

const std::string& flat_of(int64_t fields)
{
	std::string& flat = sFlat[fields];
	if (flat.empty()) {
		// Written by hand: AddInt32 looks each name up among the fields
		// before it, and the build would take longer than the measurement.
		std::string body;
		auto u32 = [&](uint32 v) { body.append(reinterpret_cast<const char*>(&v), 4); };
		for (int64_t i = 0; i < fields; i++) {
			std::string name = "field " + std::to_string(i);
			u32(B_INT32_TYPE);
			u32(1);
			u32(static_cast<uint32>(name.size()));
			body += name;
			u32(1);
			u32(4);
			u32(static_cast<uint32>(i));
		}
		flat = "VMSG";
		auto head = [&](uint32 v) { flat.append(reinterpret_cast<const char*>(&v), 4); };
		head(1);
		head('MANY');
		head(static_cast<uint32>(20 + body.size()));
		head(static_cast<uint32>(fields));
		flat += body;
	}
	return flat;
}

void BM_Unflatten(benchmark::State& state)
{
	const std::string& flat = flat_of(state.range(0));
	for (auto _ : state) {
		BMessage message;
		if (message.Unflatten(flat.data(), flat.size()) != B_OK)
			state.SkipWithError("unflatten failed");
		benchmark::DoNotOptimize(message);
	}
}

void BM_CopyBytes(benchmark::State& state)
{
	const std::string& flat = flat_of(state.range(0));
	for (auto _ : state) {
		std::vector<char> copy(flat.begin(), flat.end());
		benchmark::DoNotOptimize(copy.data());
	}
}

BENCHMARK(BM_Unflatten)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBytes)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the ratios.
class Recorder : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			std::string name = run.benchmark_name();
			int64_t fields = std::stoll(name.substr(name.find('/') + 1));
			const char* what = name.rfind("BM_Unflatten", 0) == 0 ? "unflatten" : "copy";
			sTimes[what][fields] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}
};

}  // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	Recorder recorder;
	benchmark::RunSpecifiedBenchmarks(&recorder);
	for (const auto& [fields, unflatten] : sTimes["unflatten"]) {
		double copy = sTimes["copy"][fields];
		if (copy > 0)
			fprintf(stderr, "%lld fields: unflatten / copy of the bytes = %.1f\n",
				static_cast<long long>(fields), unflatten / copy);
	}
	benchmark::Shutdown();
	return 0;
}
