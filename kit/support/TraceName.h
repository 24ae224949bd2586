// Names in trace lines: a file name can hold any byte but '/' and NUL, and
// written raw it can move the terminal's cursor, set its title or forge a
// trace line with a newline.
#pragma once

#include <string>

// The name with its control characters written escaped ("\n", "\t", "\x1b",
// and the two-byte UTF-8 forms of U+0080-U+009F as "\xc2\x9b"), every other
// byte as it is. A null name gives "(null)". Use as
// printf("%s\n", TraceName(name).c_str()).
std::string TraceName(const char* name);
