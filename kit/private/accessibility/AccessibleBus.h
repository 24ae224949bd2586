// Whether an accessibility bus runs for this session, found without
// starting one: AT_SPI_BUS_ADDRESS, a session bus that answers a connect
// (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus), or the AT_SPI_BUS
// property of the X screen. NO_AT_BRIDGE=1 says no.
#pragma once

#include <string>

namespace kit_private {

bool AccessibilityBusRunning();
// Whether a unix socket of a D-Bus address takes a connection.
bool DBusAddressConnects(const std::string& address);

}   // namespace kit_private
