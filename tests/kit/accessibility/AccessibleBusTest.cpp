// The bridge starts only where an accessibility bus runs, and looking for
// one starts none: a D-Bus address counts when one of its unix sockets
// takes a connection (real sockets here, listening or not), and the
// environment decides which address is looked at.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "AccessibleBus.h"

namespace {

// A listening unix socket at a path (or in the abstract namespace).
class Listener {
public:
	Listener(const std::string& name, bool abstract)
	{
		fFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		size_t offset = abstract ? 1 : 0;
		memcpy(address.sun_path + offset, name.data(), name.size());
		socklen_t length = (socklen_t)(offsetof(sockaddr_un, sun_path) + offset + name.size()
			+ (abstract ? 0 : 1));
		EXPECT_EQ(bind(fFd, reinterpret_cast<sockaddr*>(&address), length), 0);
		EXPECT_EQ(listen(fFd, 4), 0);
	}
	~Listener() { close(fFd); }

private:
	int fFd;
};

class AccessibleBusTest : public testing::Test {
protected:
	void SetUp() override
	{
		char dir[] = "/tmp/a11y-bus-XXXXXX";
		ASSERT_NE(mkdtemp(dir), nullptr);
		fDir = dir;
		for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
				 "XDG_RUNTIME_DIR", "DISPLAY", "NO_AT_BRIDGE"})
			unsetenv(name);
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fDir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	std::string fDir;
};

TEST_F(AccessibleBusTest, AnAddressCountsWhenOneOfItsUnixSocketsAnswers)
{
	std::string live = fDir + "/live";
	std::string dead = fDir + "/dead";   // a socket no one listens on any more
	std::string abstractName = "a11y-bus-test-" + std::to_string(getpid());
	Listener listening(live, false);
	{
		Listener gone(dead, false);
	}
	Listener abstractListening(abstractName, true);
	struct Case {
		std::string address;
		bool connects;
	} cases[] = {
		{"unix:path=" + live, true},
		{"unix:path=" + live + ",guid=0123456789abcdef", true},
		{"unix:guid=00,path=" + live, true},
		{"unix:abstract=" + abstractName, true},
		{"unix:path=" + dead, false},
		{"unix:path=" + fDir + "/never", false},
		{"unix:path=" + dead + ";unix:path=" + live, true},   // the first that answers
		{"tcp:host=localhost,port=1;unix:path=" + live, true},
		{"tcp:host=localhost,port=1", false},   // not looked at
		{"disabled:", false},
		{"autolaunch:", false},
		{"", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(kit_private::DBusAddressConnects(c.address), c.connects) << c.address;

	// An escaped byte in the path.
	std::string odd = fDir + "/a-b";
	Listener oddListening(odd, false);
	EXPECT_TRUE(kit_private::DBusAddressConnects("unix:path=" + fDir + "/a%2db"));
}

TEST_F(AccessibleBusTest, TheEnvironmentSaysWhichBusIsLookedFor)
{
	std::string bus = fDir + "/bus";
	Listener listening(bus, false);
	std::string address = "unix:path=" + bus;

	EXPECT_FALSE(kit_private::AccessibilityBusRunning());   // nothing given, no display

	setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
	EXPECT_TRUE(kit_private::AccessibilityBusRunning());
	setenv("NO_AT_BRIDGE", "1", 1);
	EXPECT_FALSE(kit_private::AccessibilityBusRunning());
	unsetenv("NO_AT_BRIDGE");

	// What the display sets where no session bus runs.
	setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
	EXPECT_FALSE(kit_private::AccessibilityBusRunning());
	unsetenv("DBUS_SESSION_BUS_ADDRESS");

	// libdbus's own default: the user's runtime folder.
	setenv("XDG_RUNTIME_DIR", fDir.c_str(), 1);
	EXPECT_TRUE(kit_private::AccessibilityBusRunning());
	setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
	EXPECT_FALSE(kit_private::AccessibilityBusRunning());

	// The accessibility bus given directly wins over the session's.
	setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
	EXPECT_TRUE(kit_private::AccessibilityBusRunning());
	setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + fDir + "/never").c_str(), 1);
	setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
	EXPECT_FALSE(kit_private::AccessibilityBusRunning());
}

}   // namespace
