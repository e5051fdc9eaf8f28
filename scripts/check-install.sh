#!/usr/bin/env bash
# Installs into a temporary folder and uses the result as a stranger would: builds and runs the tour through
# find_package and through pkg-config, runs the README's example as the README builds it, with pkg-config and
# LD_LIBRARY_PATH and with its CMake project, and looks at what the libraries export.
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
mkdir "$stage/readme"
cp "$stage/user/readme.cpp" "$stage/readme/check.cpp"
sed -n '/^```cmake$/,/^```$/{/^```/!p}' README.md >"$stage/readme/CMakeLists.txt"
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

# As the README says it: the example without a run path, found by LD_LIBRARY_PATH, and the README's CMake project.
cd "$stage/readme"
[ -s CMakeLists.txt ] || { echo "The README shows no CMake project." >&2; exit 1; }
"${CXX:-g++}" -std=c++20 check.cpp "${flags[@]}" -o check
LD_LIBRARY_PATH=$prefix/lib ./check $root $root
cmake -G Ninja -B build -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build >/dev/null
build/check $root $root
echo "The README's example runs with LD_LIBRARY_PATH, and through the README's CMake project."

"$scripts/check-exports.py" "$prefix" "$scripts/../internal"

# The main library needs nothing but the C and C++ runtimes.
if readelf -d "$prefix/lib/libzov8veb_64.so" | grep NEEDED | grep -Ev '\[(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^.]*)\.so'; then
    echo "The main library should not link these." >&2
    exit 1
fi
