# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE).
# Without dpkg-shlibdeps cpack names only the fonts as dependencies, and the
# package installs on a system without SDL2, cairo or pango, where Vanto
# cannot start: refuse to make such a package.
if(CPACK_GENERATOR STREQUAL "DEB")
	find_program(VANTO_DPKG_SHLIBDEPS dpkg-shlibdeps)
	if(NOT VANTO_DPKG_SHLIBDEPS)
		message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to name the libraries Vanto "
			"links (apt install dpkg-dev)")
	endif()
endif()
