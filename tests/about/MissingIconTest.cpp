// An application file whose large icon cannot be read: the about window
// shows only its two bands. Each case copies this test program with its
// resources spoilt (left off, compiled by the resource compiler from a
// spoilt description, or damaged in place), and runs the copy as a child
// that opens Vanto and reads the about window's pixels.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <TestDisplay.h>

#include "AboutPixels.h"
#include "TempDir.h"
#include "VantoHarness.h"

extern char** environ;

using namespace vanto_test;

namespace {

const char kChildVariable[] = "VANTO_ABOUT_CHILD";

bool in_child()
{
	return getenv(kChildVariable) != nullptr;
}

// What the child checks: nothing but the bands over the view colour.
TEST(AboutWithoutIcon, ChildShowsOnlyTheBands)
{
	if (!in_child())
		GTEST_SKIP() << "runs as a child of the cases below";
	VantoHarness vanto(1024, 768, VantoHarness::kKeepAbout);
	ASSERT_TRUE(vanto.Usable());
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(kit_test::WaitForIdle());
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow(kAboutTitle, &info));
	std::vector<uint32> pixels = about_test::ReadWindow(info.window);
	ASSERT_EQ(pixels.size(), (size_t)about_test::kWidth * about_test::kHeight);
	about_test::ExpectBands(pixels);
	for (int32 y = 0; y < about_test::kHeight; y++) {
		for (int32 x = 0; x < about_test::kWidth; x++) {
			bool left = x <= 50, lower = y >= 150;
			rgb_color expected = left && lower ? about_test::BandsCrossing()
				: left ? about_test::LeftBand()
				: lower ? about_test::LowerBand()
				: about_test::kViewColour;
			rgb_color seen = about_test::At(pixels, x, y);
			ASSERT_TRUE(about_test::Near(seen, expected, 2))
				<< x << "," << y << ": " << about_test::Text(seen) << " instead of "
				<< about_test::Text(expected);
		}
	}
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32 little_endian(const char* p)
{
	const uint8* u = (const uint8*)p;
	return (uint32)u[0] | (uint32)u[1] << 8 | (uint32)u[2] << 16 | (uint32)u[3] << 24;
}

// This program split into the executable and the resource container
// appended to it. The container ends in a 16-byte trailer: its size, a
// checksum and "VRSCEND\0".
bool split_self(std::string* program, std::string* container)
{
	std::string self = read_file("/proc/self/exe");
	const size_t trailer = 16;
	if (self.size() < trailer || self.compare(self.size() - 8, 8, std::string("VRSCEND\0", 8)) != 0)
		return false;
	uint32 size = little_endian(self.data() + self.size() - trailer);
	if (size > self.size() - trailer)
		return false;
	*program = self.substr(0, self.size() - trailer - size);
	*container = self.substr(self.size() - trailer - size);
	return true;
}

// Vanto's resource description with its large icon passed through edit,
// compiled by the build's resource compiler.
std::string compile(const TempDir& dir, std::string (*edit)(const std::string& rdef))
{
	std::string rdef = read_file(std::string(TEST_SOURCE_DIR) + "/resources/Vanto.rdef");
	std::string source = dir.Write("spoilt.rdef", edit(rdef));
	std::string output = dir.Path() + "/spoilt.rsrc";
	std::string command = std::string(TEST_BINARY_DIR) + "/tools/rescomp '" + source + "' '"
		+ output + "'";
	if (system(command.c_str()) != 0)
		return "";
	return read_file(output);
}

const char kLargeIcon[] = "resource 'ICON' 101 \"BEOS:L:STD_ICON\" pixels 32 32 {\n";

// The large icon's resource: from its first line to the line after its rows.
void find_large_icon(const std::string& rdef, size_t* start, size_t* end)
{
	*start = rdef.find(kLargeIcon);
	*end = *start == std::string::npos ? *start : rdef.find("\n}\n", *start);
}

struct Spoil {
	const char* name;
	// The resources to append, made from the good container.
	std::string (*make)(const TempDir& dir, const std::string& container);
};

const Spoil kSpoils[] = {
	{"NoResources", [](const TempDir&, const std::string&) { return std::string(); }},
	{"NoLargeIcon", [](const TempDir& dir, const std::string&) {
		return compile(dir, [](const std::string& rdef) {
			size_t start, end;
			find_large_icon(rdef, &start, &end);
			return end == std::string::npos ? rdef : rdef.substr(0, start) + rdef.substr(end + 3);
		});
	}},
	{"LargeIconCutShort", [](const TempDir& dir, const std::string&) {
		// 32 by 31 pixels: a row short of the icon's size.
		return compile(dir, [](const std::string& rdef) {
			size_t start, end;
			find_large_icon(rdef, &start, &end);
			if (end == std::string::npos)
				return rdef;
			size_t lastRow = rdef.rfind('\n', end - 1);
			std::string cut = rdef.substr(0, lastRow) + rdef.substr(end);
			size_t size = cut.find("pixels 32 32", start);
			return cut.replace(size, 12, "pixels 32 31");
		});
	}},
	{"DamagedContainer", [](const TempDir&, const std::string& container) {
		// One byte of the icon's pixels changed: the checksum no longer fits.
		std::string damaged = container;
		size_t icon = damaged.find("BEOS:L:STD_ICON");
		if (icon != std::string::npos)
			damaged[icon + 40] ^= 0x5a;
		return damaged;
	}},
};

class SpoiltIcon : public ::testing::TestWithParam<Spoil> {};

TEST_P(SpoiltIcon, TheAboutWindowShowsOnlyTheBands)
{
	if (in_child())
		GTEST_SKIP();
	std::string program, container;
	ASSERT_TRUE(split_self(&program, &container)) << "this test program carries no resources";
	ASSERT_NE(container.find("BEOS:L:STD_ICON"), std::string::npos);
	TempDir dir;
	std::string spoilt = GetParam().make(dir, container);
	ASSERT_NE(spoilt, container);
	if (std::string(GetParam().name) != "NoResources") {
		ASSERT_FALSE(spoilt.empty()) << "the resource compiler failed";
	}

	std::string copy = dir.Write("vanto-test", program + spoilt);
	ASSERT_EQ(chmod(copy.c_str(), 0755), 0);

	int out[2];
	ASSERT_EQ(pipe(out), 0);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	posix_spawn_file_actions_adddup2(&actions, out[1], 2);
	posix_spawn_file_actions_addclose(&actions, out[0]);
	std::string filter = "--gtest_filter=AboutWithoutIcon.ChildShowsOnlyTheBands";
	char* argv[] = {copy.data(), filter.data(), nullptr};
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; e++)
		env.push_back(*e);
	env.push_back(std::string(kChildVariable) + "=1");
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(nullptr);
	pid_t pid;
	int spawned = posix_spawn(&pid, copy.c_str(), &actions, nullptr, argv, envp.data());
	posix_spawn_file_actions_destroy(&actions);
	close(out[1]);
	std::string output;
	char buffer[4096];
	ssize_t n;
	while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
		output.append(buffer, n);
	close(out[0]);
	ASSERT_EQ(spawned, 0);
	int status = -1;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
	EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Spoils, SpoiltIcon, ::testing::ValuesIn(kSpoils),
	[](const ::testing::TestParamInfo<Spoil>& info) { return std::string(info.param.name); });

} // namespace
