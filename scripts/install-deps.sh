#!/usr/bin/env bash
# Usage: scripts/install-deps.sh PURPOSE...
# Installs the Debian packages that each purpose needs and the machine lacks, showing apt's progress. Silent when all
# are there.
set -euo pipefail

declare -A packages=(
    [build]="g++ cmake ninja-build ccache pkg-config libssl-dev libsqlite3-dev libldap-dev libp11-kit-dev libcurl4"
    [test]="libgtest-dev ca-certificates python3 python3-cryptography-vectors tzdata openssl gnutls-bin libnss3-tools
            slapd ldap-utils softhsm2 opensc"
    [format]="clang-format"
    [lint]="clang-tidy"
    [bench]="libbenchmark-dev libgnutls28-dev libmbedtls-dev linux-perf valgrind"
    [fuzz]="clang libclang-rt-14-dev"
    [docs]="doxygen"
)

if ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian system: see $0 for what to install." >&2
    exit 0
fi

missing=()
for purpose in "$@"; do
    for package in ${packages[$purpose]:?unknown purpose}; do
        if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed* ]]; then
            missing+=("$package")
        fi
    done
done
[ ${#missing[@]} -gt 0 ] || exit 0

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
echo "Installing from Debian, with what they need, which takes a minute or more: ${missing[*]}"
"${apt[@]}" -qq update
# Line by line, so that each package shows as it is fetched, unpacked and set up.
"${apt[@]}" -q install -y --no-install-recommends "${missing[@]}"
