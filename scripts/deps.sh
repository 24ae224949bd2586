# Installs the Debian packages the build and the tests need, when missing.
# Sourced by ./run and ./test.
vanto_packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
	libsdl2-dev libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
	shared-mime-info xdg-utils xvfb xauth xdotool x11-utils xclip openbox wmctrl
	weston libdecor-0-plugin-1-cairo x11-xserver-utils
	clang libclang-rt-14-dev clang-format clang-tidy
	desktop-file-utils appstream dpkg-dev)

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
