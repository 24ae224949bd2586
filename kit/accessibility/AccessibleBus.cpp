/*
 * Decides whether an accessibility bus can be reached by connecting to the Unix sockets that the
 * environment or the X display names. AccessibilityBusRunning picks the sources in order,
 * DBusAddressConnects splits a D-Bus address list into socket names, and Connects tries one of
 * them. A successful connection is closed at once, since just the answer matters. Nothing is
 * cached, so a later call may give a different result.
 */
#include "AccessibleBus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kit_private {

namespace {

bool IsSet(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] != '\0';
}

// D-Bus escapes bytes in values as %XX.
std::string Unescape(const std::string& value)
{
	// "/tmp/a%2db" becomes "/tmp/a-b": the two hex digits are skipped here and the percent sign by
	// the loop. A percent sign with fewer than two characters after it is copied as it stands.
	std::string out;
	for (size_t i = 0; i < value.size(); i++) {
		if (value[i] == '%' && i + 2 < value.size()) {
			out += (char)strtol(value.substr(i + 1, 2).c_str(), nullptr, 16);
			i += 2;
		} else {
			out += value[i];
		}
	}
	return out;
}

bool Connects(const std::string& path, bool abstract)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	size_t offset = abstract ? 1 : 0;
	if (path.empty() || path.size() + offset >= sizeof(address.sun_path))
		return false;
	memcpy(address.sun_path + offset, path.data(), path.size());
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	// An abstract name starts after a zero byte and ends where the length says; a file path counts
	// its terminating zero instead. For "/tmp/x" both forms add 7 to the offset: 0 + 6 + 1 or 1 +
	// 6 + 0.
	socklen_t length = (socklen_t)(offsetof(sockaddr_un, sun_path) + offset + path.size()
		+ (abstract ? 0 : 1));
	bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
	close(fd);
	return connected;
}

bool ScreenHasBus()
{
	if (!IsSet("DISPLAY"))
		return false;
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		return false;
	// True asks for an existing atom, so a display where nobody has used this name yields None and
	// no atom is created.
	Atom property = XInternAtom(display, "AT_SPI_BUS", True);
	bool found = false;
	if (property != None) {
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False,
				XA_STRING, &type, &format, &items, &after, &data)
				== Success
			&& data != nullptr) {
			found = items > 0 && DBusAddressConnects(reinterpret_cast<char*>(data));
		}
		if (data != nullptr)
			XFree(data);
	}
	XCloseDisplay(display);
	return found;
}

}   // namespace

bool DBusAddressConnects(const std::string& address)
{
	size_t start = 0;
	while (start < address.size()) {
		size_t end = address.find(';', start);
		if (end == std::string::npos)
			end = address.size();
		std::string entry = address.substr(start, end - start);
		start = end + 1;
		if (entry.rfind("unix:", 0) != 0)
			continue;
		std::string keys = entry.substr(5);
		size_t at = 0;
		while (at < keys.size()) {
			size_t comma = keys.find(',', at);
			if (comma == std::string::npos)
				comma = keys.size();
			std::string pair = keys.substr(at, comma - at);
			at = comma + 1;
			if (pair.rfind("path=", 0) == 0 && Connects(Unescape(pair.substr(5)), false))
				return true;
			if (pair.rfind("abstract=", 0) == 0 && Connects(Unescape(pair.substr(9)), true))
				return true;
		}
	}
	return false;
}

bool AccessibilityBusRunning()
{
	const char* off = getenv("NO_AT_BRIDGE");
	if (off != nullptr && strcmp(off, "1") == 0)
		return false;
	// This address is final when set: if it does not connect, neither the session bus nor the
	// display is tried.
	if (IsSet("AT_SPI_BUS_ADDRESS"))
		return DBusAddressConnects(getenv("AT_SPI_BUS_ADDRESS"));
	// The session bus that libdbus would take: the address given (the
	// display sets "disabled:" where none runs), else the user's socket.
	if (IsSet("DBUS_SESSION_BUS_ADDRESS")) {
		if (DBusAddressConnects(getenv("DBUS_SESSION_BUS_ADDRESS")))
			return true;
	} else if (IsSet("XDG_RUNTIME_DIR")) {
		std::string socket = std::string(getenv("XDG_RUNTIME_DIR")) + "/bus";
		if (Connects(socket, false))
			return true;
	}
	return ScreenHasBus();
}

}   // namespace kit_private
