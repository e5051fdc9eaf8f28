#!/usr/bin/env bash
# Every public header compiles alone, <zov/zovveb.h> reaches them all, and no file reaches into the library's own
# sources or a back end's by path: what they share is in internal/.
set -euo pipefail
cd "$(dirname "$0")/.."

find inc -name '*.h' | xargs -P "${JOBS:-$(nproc)}" -I{} \
    sh -c 'echo "#include \"{}\"" | "${CXX:-g++}" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Iinc -x c++ -'

unreached=$(comm -23 <(find inc -name '*.h' | sort) \
    <("${CXX:-g++}" -std=c++20 -MM -Iinc -x c++ inc/zov/zovveb.h | tr -s ' \\' '\n' | sort -u))
if [ -n "$unreached" ]; then
    printf 'inc/zov/zovveb.h does not include:\n%s\n' "$unreached" >&2
    exit 1
fi

reaching=$(grep -rnE '^\s*#\s*include\s+"(src|backends)/' src backends internal inc examples tests bench || true)
if [ -n "$reaching" ]; then
    printf 'share a header through internal/ instead:\n%s\n' "$reaching" >&2
    exit 1
fi
