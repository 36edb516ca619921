#!/usr/bin/env bash
# Builds Tarvelin when needed (installing missing Debian packages first) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

install_packages "${BUILD_PACKAGES[@]}"
configure_build OFF
build_targets tarvelin

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): Tarvelin needs a desktop session." >&2
    exit 1
fi

# Echo requests need the datagram ICMP socket, which the kernel allows to the groups in
# net.ipv4.ping_group_range; say so before Ping fails. (The raw socket, which needs root, is only
# a fallback: the program is never given privileges of its own.)
if [[ "$(id -u)" -ne 0 && -r /proc/sys/net/ipv4/ping_group_range ]]; then
    read -r low high < /proc/sys/net/ipv4/ping_group_range
    allowed=no
    for gid in $(id -G); do
        if ((gid >= low && gid <= high)); then
            allowed=yes
        fi
    done
    if [[ "$allowed" == no ]]; then
        echo "Note: this user may not send ICMP echoes yet (net.ipv4.ping_group_range is \"$low $high\")." >&2
        echo "      Ping, Traceroute, Poll and the Link Test will fail; README.md says how to allow them." >&2
    fi
fi

exec "$BUILD_DIR/src/tarvelin" "$@"
