#include "KitEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kit_private {

namespace {

// Plain pointers in a fixed table, so it is usable from constructors that
// run before main, whatever the order of static initialisation.
struct OwnSetting {
	const char* name;
	const char* value;
};
constexpr int kMaxOwn = 4;
OwnSetting sOwn[kMaxOwn];
std::atomic<int> sOwnCount{0};

}   // namespace

void SetOwnEnvironment(const char* name, const char* value)
{
	if (setenv(name, value, 1) != 0)
		return;
	int slot = sOwnCount.load();
	if (slot >= kMaxOwn)
		return;
	sOwn[slot] = {name, value};
	sOwnCount.store(slot + 1);
}

std::vector<std::string> LaunchEnvironment()
{
	int own = sOwnCount.load();
	std::vector<std::string> env;
	for (char** e = environ; e != nullptr && *e != nullptr; e++) {
		bool ours = false;
		for (int i = 0; i < own && !ours; i++) {
			size_t length = strlen(sOwn[i].name);
			ours = strncmp(*e, sOwn[i].name, length) == 0 && (*e)[length] == '='
				&& strcmp(*e + length + 1, sOwn[i].value) == 0;
		}
		if (!ours)
			env.emplace_back(*e);
	}
	return env;
}

}   // namespace kit_private
