#!/usr/bin/env bash
# Installs into a temporary folder and uses the result as a stranger would: builds and runs the tour through
# find_package and through pkg-config, runs the README's example, and looks at what the libraries export.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts=$PWD/scripts
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=$stage/root/opt/zov
make --no-print-directory install PREFIX=/opt/zov DESTDIR="$stage/root" >"$stage/log" || { cat "$stage/log"; exit 1; }

mkdir "$stage/user"
cp examples/tour.cpp "$stage/user"
sed -n '/^```cpp$/,/^```$/{/^```/!p}' README.md >"$stage/user/readme.cpp"
cd "$stage/user"
cat >CMakeLists.txt <<'END'
cmake_minimum_required(VERSION 3.16)
project(user CXX)
find_package(zov 8 REQUIRED)
add_executable(tour tour.cpp)
target_link_libraries(tour zov::zov)
END
cmake -G Ninja -B build -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build
build/tour >/dev/null
echo "The tour runs through find_package."

read -ra flags < <(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs zov)
for program in tour readme; do
    "${CXX:-g++}" -std=c++20 -Wall -Wextra -Werror $program.cpp "${flags[@]}" -Wl,-rpath,"$prefix/lib" -o $program
done
./tour >/dev/null
root=/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt
./readme $root $root
echo "The tour and the README's example run through pkg-config."

"$scripts/check-exports.py" "$prefix"

# The main library needs nothing but the C and C++ runtimes.
if readelf -d "$prefix/lib/libzov8veb_64.so" | grep NEEDED | grep -Ev '\[(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^.]*)\.so'; then
    echo "The main library should not link these." >&2
    exit 1
fi
