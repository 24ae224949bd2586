// Environment variables the kit sets for its own libraries' sake (the
// desktop display's "no session bus here") are the kit's business only:
// the programs it launches get the environment without them. Kit-internal.
#pragma once

#include <string>
#include <vector>

namespace kit_private {

// setenv(name, value, 1), remembered as the kit's own setting. name and value
// must live as long as the process (string literals); safe before main.
void SetOwnEnvironment(const char* name, const char* value);

// The process's environment ("NAME=value" strings) less each variable that
// still holds the value the kit gave it; one the user set, or changed
// since, is kept.
std::vector<std::string> LaunchEnvironment();

}   // namespace kit_private
