// An application file whose large icon cannot be read: the about window
// shows only its two bands. Each case copies this test program, spoils the
// resources appended to the copy, and runs the copy as a child that opens
// Vanto and reads the about window's pixels.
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

#include <ResourceFormat.h>
#include <TestDisplay.h>

#include "AboutPixels.h"
#include "TempDir.h"
#include "VantoHarness.h"

extern char** environ;

using namespace vanto_test;
using kit_private::ResourceEntry;

namespace {

const char kChildVariable[] = "VANTO_ABOUT_CHILD";

bool in_child()
{
	return getenv(kChildVariable) != NULL;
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

// This program split into the executable and its resources.
bool split_self(std::string* program, std::vector<ResourceEntry>* entries, std::string* container)
{
	std::string self = read_file("/proc/self/exe");
	size_t trailer = kit_private::kResourceTrailerSize;
	if (self.size() < trailer
		|| self.compare(self.size() - 8, 8, kit_private::kResourceTrailerMagic, 8) != 0)
		return false;
	uint32 size = kit_private::resource_get32(self.data() + self.size() - trailer);
	if (size > self.size() - trailer)
		return false;
	size_t start = self.size() - trailer - size;
	*program = self.substr(0, start);
	*container = self.substr(start);
	return kit_private::parse_resources(self.data() + start, size, entries) == B_OK;
}

bool is_large_icon(const ResourceEntry& e)
{
	return e.type == 'ICON' && e.name == "BEOS:L:STD_ICON";
}

struct Spoil {
	const char* name;
	// Makes the resources to append from the good ones ("" for none).
	std::string (*make)(const std::vector<ResourceEntry>& entries, const std::string& container);
};

const Spoil kSpoils[] = {
	{"NoResources", [](const std::vector<ResourceEntry>&, const std::string&) {
		return std::string();
	}},
	{"NoLargeIcon", [](const std::vector<ResourceEntry>& entries, const std::string&) {
		std::vector<ResourceEntry> kept;
		for (const ResourceEntry& e : entries) {
			if (!is_large_icon(e))
				kept.push_back(e);
		}
		return kit_private::write_resources(kept);
	}},
	{"LargeIconCutShort", [](const std::vector<ResourceEntry>& entries, const std::string&) {
		std::vector<ResourceEntry> cut = entries;
		for (ResourceEntry& e : cut) {
			if (is_large_icon(e))
				e.data.resize(1000);
		}
		return kit_private::write_resources(cut);
	}},
	{"DamagedContainer", [](const std::vector<ResourceEntry>&, const std::string& container) {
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
	std::vector<ResourceEntry> entries;
	ASSERT_TRUE(split_self(&program, &entries, &container))
		<< "this test program carries no resources";
	ASSERT_TRUE(std::any_of(entries.begin(), entries.end(), is_large_icon));
	std::string spoilt = GetParam().make(entries, container);
	ASSERT_NE(spoilt, container);

	TempDir dir;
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
	char* argv[] = {copy.data(), filter.data(), NULL};
	std::vector<std::string> env;
	for (char** e = environ; *e != NULL; e++)
		env.push_back(*e);
	env.push_back(std::string(kChildVariable) + "=1");
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(NULL);
	pid_t pid;
	int spawned = posix_spawn(&pid, copy.c_str(), &actions, NULL, argv, envp.data());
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
