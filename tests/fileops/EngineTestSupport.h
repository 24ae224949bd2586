// Helpers for the engine tests: real files in a TempDir, their bytes,
// attributes and status, and the engines run on descriptors of real
// directories.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Node.h>

#include "TempDir.h"
#include "VantoCopyEngine.h"
#include "VantoDeleteEngine.h"
#include "VantoOutcome.h"
#include "VantoProgress.h"

namespace engine_test {

inline std::string Random(size_t size, unsigned stream = 1)
{
	std::mt19937 gen(stream);
	std::string bytes(size, '\0');
	for (char& c : bytes)
		c = (char)gen();
	return bytes;
}

inline std::string Slurp(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

inline bool Exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

inline struct stat Stat(const std::string& path)
{
	struct stat st = {};
	lstat(path.c_str(), &st);
	return st;
}

// A descriptor of the directory at path, as the panes' directory objects give.
class Dir {
public:
	explicit Dir(const std::string& path) : fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
	~Dir()
	{
		if (fd >= 0)
			close(fd);
	}
	const int fd;
};

inline VantoOutcome Copy(const std::string& from, const std::string& name, const std::string& into)
{
	Dir source(from), target(into);
	VantoOutcome outcome;
	VantoCopyEngine(nullptr).Copy(source.fd, name.c_str(), target.fd, &outcome);
	return outcome;
}

// Answers the question with answer and counts how often it was asked.
inline VantoOutcome Delete(const std::string& in, const std::string& name, bool ask = false,
	bool answer = true, int* asked = nullptr)
{
	Dir dir(in);
	VantoDeleteEngine engine(nullptr, [=] {
		if (asked != nullptr)
			(*asked)++;
		return answer;
	});
	VantoOutcome outcome;
	engine.Delete(dir.fd, name.c_str(), 1000, ask, 0, &outcome);
	return outcome;
}

// What an outcome says, for comparing in one line: "done", "failed NAME: ERROR",
// "cancelled", or "nothing".
inline std::string Told(const VantoOutcome& outcome)
{
	std::string told;
	if (outcome.done > 0)
		told += "done" + (outcome.done > 1 ? " " + std::to_string(outcome.done) : "");
	if (outcome.failed > 0) {
		told += told.empty() ? "" : ", ";
		told += "failed " + outcome.firstName + ": " + strerror(outcome.firstError);
	}
	if (outcome.cancelled)
		told += told.empty() ? "cancelled" : ", cancelled";
	return told.empty() ? "nothing" : told;
}

// The trace (standard output) written while fn runs.
inline std::string TraceOf(const std::function<void()>& fn)
{
	char path[] = "/tmp/vanto-engine-trace-XXXXXX";
	int file = mkstemp(path);
	unlink(path);
	fflush(stdout);
	int saved = dup(1);
	dup2(file, 1);
	fn();
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	std::string trace(lseek(file, 0, SEEK_END), '\0');
	if (pread(file, trace.data(), trace.size(), 0) != (ssize_t)trace.size())
		trace.clear();
	close(file);
	return trace;
}

// A progress sink that records every call, in order, and runs hook (which
// may press "Cancel") after each: what the progress window would be told.
class RecordingProgress : public VantoProgress {
public:
	struct Step {
		std::string call;   // "Reset", "MaxValue", "SetText", "Update", "Flush"
		float value;        // MaxValue's maximum, Update's delta
		std::string text;   // Reset's label, MaxValue's and SetText's text
	};

	void Reset(const char* label) override { _Add("Reset", 0, label); }
	void MaxValue(float max, const char* text) override { _Add("MaxValue", max, text); }
	void SetText(const char* text) override { _Add("SetText", 0, text); }
	void Update(float delta) override { _Add("Update", delta, nullptr); }
	void Flush() override { _Add("Flush", 0, nullptr); }
	bool Cancelled() override { return cancelled.load(); }

	// The deltas of the updates, in order.
	std::vector<float> Updates() const
	{
		std::vector<float> deltas;
		for (const Step& step : steps)
			if (step.call == "Update")
				deltas.push_back(step.value);
		return deltas;
	}
	int Count(const std::string& call) const
	{
		int count = 0;
		for (const Step& step : steps)
			count += step.call == call;
		return count;
	}

	std::vector<Step> steps;
	std::function<void(const Step&)> hook;
	std::atomic<bool> cancelled{false};

private:
	void _Add(const char* call, float value, const char* text)
	{
		steps.push_back({call, value, text != nullptr ? text : ""});
		if (hook)
			hook(steps.back());
	}
};

inline VantoOutcome Copy(VantoProgress* progress, const std::string& from, const std::string& name,
	const std::string& into)
{
	Dir source(from), target(into);
	VantoOutcome outcome;
	VantoCopyEngine(progress).Copy(source.fd, name.c_str(), target.fd, &outcome);
	return outcome;
}

// Attributes as the kit reads them: name to (type, value).
inline std::map<std::string, std::pair<type_code, std::string>> Attributes(const std::string& path)
{
	std::map<std::string, std::pair<type_code, std::string>> attributes;
	BNode node(path.c_str());
	char name[B_ATTR_NAME_LENGTH];
	node.RewindAttrs();
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK)
			continue;
		std::string value(info.size, '\0');
		node.ReadAttr(name, info.type, 0, value.data(), value.size());
		attributes[name] = {info.type, value};
	}
	return attributes;
}

// Runs fn on a thread as an ordinary user: when root, with the file-system
// identity of user (which drops the override capabilities for that thread
// only); else as this process is. False when root cannot take that identity.
inline bool AsOrdinaryUser(const std::function<void()>& fn, uid_t user = 65534)
{
	bool ordinary = false;
	std::thread([&] {
		if (geteuid() == 0) {
			setfsuid(user);
			setfsgid(user);
			ordinary = (uid_t)setfsuid((uid_t)-1) == user;
		} else {
			ordinary = true;
		}
		if (ordinary)
			fn();
	}).join();
	return ordinary;
}

// The names in a directory tree, relative to its top, sorted: what a copy
// or a delete left.
inline std::vector<std::string> Tree(const std::string& top)
{
	std::vector<std::string> names;
	std::error_code ec;
	// A directory this process may not read is listed, not what is in it.
	for (auto it = std::filesystem::recursive_directory_iterator(top,
			 std::filesystem::directory_options::skip_permission_denied, ec);
		 it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
		names.push_back(it->path().lexically_relative(top).string());
	std::sort(names.begin(), names.end());
	return names;
}

inline int OpenDescriptors()
{
	int count = 0;
	std::error_code ec;
	for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
		 it != std::filesystem::directory_iterator(); it.increment(ec))
		count++;
	return count;
}

}  // namespace engine_test
