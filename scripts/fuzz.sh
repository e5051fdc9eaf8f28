#!/usr/bin/env bash
# Usage: scripts/fuzz.sh SECONDS [NAME...]
# Runs the fuzz targets built by the `fuzz` preset (all, or those named), several at a time.
# A target is seeded from fuzz/corpus/NAME/, which also holds the inputs that once broke it, and from the files
# that its source names on lines of the form "// Seeds: PATTERN", relative to the published test vectors. A line of
# the form "// Flags: FLAG..." gives libFuzzer flags of that target's own.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=$1
shift
build=build/fuzz
vectors=$(sed -n 's/^ZOV_VECTORS_DIR:PATH=//p' $build/CMakeCache.txt)

fuzz_one() {
    local name=$1 work=$build/runs/$1 pattern flags
    # Each run starts from the seeds alone: a corpus grown by earlier runs would take ever longer to replay.
    rm -rf "$work"
    mkdir -p "$work/corpus"
    while read -r pattern; do
        # shellcheck disable=SC2086  # the pattern is meant to expand
        cp -f "$vectors"/$pattern "$work/corpus/" || return 1
    done < <(sed -n 's|^// Seeds: ||p' "fuzz/${name}_fuzzer.cpp")
    if [ -d "fuzz/corpus/$name" ]; then cp -f "fuzz/corpus/$name"/* "$work/corpus/"; fi
    read -ra flags < <(sed -n 's|^// Flags: ||p' "fuzz/${name}_fuzzer.cpp" | tr '\n' ' ') || true

    if "$build/bin/${name}_fuzzer" "${flags[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        echo "$name: $(grep '^Done ' "$work/log")"
    else
        tail -n 60 "$work/log"
        echo "$name: FAILED, see $work/log"
        return 1
    fi
}
export -f fuzz_one
export seconds build vectors

if [ $# -eq 0 ]; then
    mapfile -t names < <(find fuzz -maxdepth 1 -name '*_fuzzer.cpp' -printf '%f\n' | sed 's/_fuzzer\.cpp$//' | sort)
    set -- "${names[@]}"
fi
# shellcheck disable=SC2016  # expanded by the inner shell
printf '%s\n' "$@" | xargs -r -P "${JOBS:-$(nproc)}" -I{} bash -c 'fuzz_one "$1"' _ {}
