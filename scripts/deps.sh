# Installs the Debian packages the build and the tests need, when missing.
# Sourced by ./run and ./test.
# What building Vanto needs, and what it runs with (fonts, the MIME
# database and the opener are read or run, not linked).
vanto_build_packages=(cmake g++ make pkg-config libsdl2-dev libcairo2-dev libpango1.0-dev
	libfontconfig-dev)
vanto_run_packages=(fonts-dejavu-core shared-mime-info xdg-utils)
# What the tests, the benchmarks and the checks of ./test add.
vanto_test_packages=(libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation
	xvfb xauth xdotool x11-utils xclip openbox wmctrl
	weston libdecor-0-plugin-1-cairo x11-xserver-utils
	clang libclang-rt-14-dev clang-format clang-tidy
	desktop-file-utils appstream dpkg-dev
	at-spi2-core dbus python3-gi gir1.2-atspi-2.0)
# What screen readers need of the build: without them it leaves Vanto's
# accessibility out.
vanto_accessibility_packages=(libatk1.0-dev libatk-bridge2.0-dev)
vanto_packages=("${vanto_build_packages[@]}" "${vanto_accessibility_packages[@]}"
	"${vanto_run_packages[@]}" "${vanto_test_packages[@]}")

vanto_install_missing() {
	local missing=() p
	for p in "${vanto_packages[@]}"; do
		dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
	done
	[ ${#missing[@]} -eq 0 ] && return 0
	echo "Installing: ${missing[*]}"
	local sudo=""
	[ "$(id -u)" -ne 0 ] && sudo=sudo
	$sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# VANTO_JOBS caps the parallel jobs on a shared machine.
vanto_jobs() { echo "${VANTO_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
