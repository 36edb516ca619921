# The Debian package, made by CPack from the CMake install: `cpack -G DEB` in the build folder
# writes tarvelin_VERSION_ARCH.deb. What it holds beyond a plain install (the copyright file,
# the compressed changelog, README.Debian) is the install component "debian", which a plain
# `cmake --install` leaves out. The control fields are set here; tests/install/PackageTest.cpp
# holds the package to lintian and checks every path in it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelin)
set(CPACK_PACKAGE_VENDOR "Tarvelin Developers")
set(CPACK_PACKAGE_CONTACT "Tarvelin Developers <tarvelin@myrefall.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.myrefall.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network diagnostics for players of the game Myrefall")
# One paragraph a line; CPack indents them and turns the empty lines into " .".
set(CPACK_PACKAGE_DESCRIPTION [=[
Tarvelin tells a player of the online game Myrefall, with one button, how
good the link between their computer and a game server is. When the link
is poor it traces the route to the server, polls every hop, finds the weak
hosts on the way and writes a report that can be mailed to the player's
internet provider.

Around that Link Test it offers Ping, Traceroute, continuous polling of
any hosts with jitter and a timeline of the round-trip times, DNS lookup
and WHOIS queries, over IPv4 and IPv6, in a Qt window. Without a window it
prints a route report as text, CSV or JSON, and a systemd user unit keeps
a background monitor of a host running.

Echoes go out through the unprivileged ICMP datagram socket: the program
needs no setuid bit and no capabilities.
]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tarvelin_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from dpkg-shlibdeps (dpkg-dev); the window also needs Qt's
# platform plug-ins, which libqt6gui6 only recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Debian's places, whatever prefix the build was configured with. The install runs with DESTDIR
# and the real prefix, so that what an install writes into a file (the user unit's ExecStart)
# names /usr and not CPack's staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tarvelin;ALL;/"
                                 "${CMAKE_BINARY_DIR};Tarvelin;debian;/")
# The changelog's newest entry must be this version (checked when the package is made).
set(TARVELIN_CHANGELOG ${PROJECT_SOURCE_DIR}/resources/install/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackagingCheck.cmake.in ${CMAKE_BINARY_DIR}/PackagingCheck.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackagingCheck.cmake)
include(CPack)
