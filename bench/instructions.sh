#!/usr/bin/env bash
# Counts, under callgrind, the instructions of one iteration of a benchmark case: in all, and outside the RSA
# public-key operation.
#
#     bench/instructions.sh [CASE...]      (default: ValidateManyLeaves/zov ValidateManyLeaves/boringssl, both keeping
#                                           the intermediate's verdict across validations)
#
# Only instructions inside the one call that a case makes per iteration are collected, and they are divided by the
# number of its calls. That call is, by the case's name:
#   - ValidateManyLeaves/<who>, ValidateManyLeavesHeldIssuer/<who>, and the same with Uncached after them, where no
#     key or verdict is kept from one validation to the next: bench::validateOneLeaf, which decodes the leaf and
#     builds and validates its path;
#   - ValidateChain/<who>: bench::validateChainOnce, which decodes the leaf and the intermediate and builds and
#     validates their path;
#   - DecodeLeaf/<who>, DecodeCertificate/<who> (and their Normalised and AsReceived forms): bench::decodeEach, which
#     decodes the leaf once, or every root once.
# "RSA" is the inclusive cost of the RSA public-key operation with its padding check, Montgomery set-up of the modulus
# included, on each side:
#   - OpenSSL's libcrypto (ours and OpenSSL's cases): RSA_public_decrypt;
#   - BoringSSL: bssl::rsa_verify_raw_no_self_test.
# "outside RSA" is the rest: decoding, path building, the checks of the path, hashing, and the keys' set-up; in our
# Uncached cases and ValidateChain also the new provider that each validation takes, whose caches start empty, with
# freeing the one before and the keys that it held, and in ValidateChain the new validator too.
#
# ZOV_BENCH names the benchmark program (default build/release/bin/zov_bench, built by `make bench`, with
# BORINGSSL_ROOT for BoringSSL's cases). A case of many leaves takes about a minute, most of it signing the 1,000
# leaves.
set -euo pipefail

bench=${ZOV_BENCH:-build/release/bin/zov_bench}
[[ -x $bench ]] || { echo "no benchmark program at $bench: run make bench first" >&2; exit 1; }
"$(dirname "$0")/../scripts/install-deps.sh" bench
(($#)) || set -- ValidateManyLeaves/zov ValidateManyLeaves/boringssl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-45s %12s %14s %14s %14s\n' case calls 'Ir/call' 'RSA' 'outside RSA'
for name in "$@"; do
    case $name in
        ValidateManyLeaves*/*) timed=bench::validateOneLeaf ;;
        ValidateChain/*) timed=bench::validateChainOnce ;;
        DecodeLeaf*/* | DecodeCertificate*/*) timed=bench::decodeEach ;;
        *) echo "$name: no call per iteration is known for this case" >&2; exit 1 ;;
    esac
    profile=$work/callgrind.out
    if ! valgrind --tool=callgrind --callgrind-out-file="$profile" "--toggle-collect=*$timed*" \
        "$bench" "--benchmark_filter=^$name\$" --benchmark_repetitions=1 --benchmark_min_time=0.5 \
        >"$work/log" 2>&1; then
        echo "$name failed:" >&2
        tail -5 "$work/log" >&2
        exit 1
    fi
    # callgrind names a function in full once and by its number after that.
    calls=$(awk -v timed="$timed" '
        match($0, /^c?fn=\([0-9]+\)/) { id = substr($0, RSTART, RLENGTH); sub(/^c?fn=/, "", id)
                                         if (length($0) > RLENGTH) names[id] = substr($0, RLENGTH + 2)
                                         callee = /^cfn=/ ? id : "" }
        /^calls=/ && callee != "" && index(names[callee], timed) { split($0, call, /[= ]/); total += call[2] }
        END { print total + 0 }' "$profile")
    read -r total rsa < <(callgrind_annotate --inclusive=yes --threshold=100 "$profile" | awk '
        { cost = $1; gsub(",", "", cost) }
        /PROGRAM TOTALS/ { total = cost }
        /:RSA_public_decrypt \[/ || /::rsa_verify_raw_no_self_test\(/ { rsa += cost }
        END { print total + 0, rsa + 0 }')
    ((calls > 0)) || { echo "$name: no call of $timed was counted" >&2; exit 1; }
    printf '%-45s %12d %14d %14d %14d\n' "$name" "$calls" $((total / calls)) $((rsa / calls)) \
        $(((total - rsa) / calls))
done
