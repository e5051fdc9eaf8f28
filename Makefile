# A thin front to the CMake presets. Each target first installs the Debian packages that it needs and lacks.

PRESET ?= release
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# A BoringSSL build for `make bench`, made with -DBORINGSSL_PREFIX=BSSL; empty leaves BoringSSL's cases out.
BORINGSSL_ROOT ?=
export JOBS

# The leak checker of GCC 12 and clang 14 misreads the thread-local storage of libraries loaded at run time, and for
# some heap layouts crashes at exit. It finds those blocks among the loader's allocations all the same.
export ASAN_OPTIONS ?= intercept_tls_get_addr=0

DEPS := scripts/install-deps.sh
SOURCES = $(shell find inc internal src backends tests examples bench fuzz -name '*.h' -o -name '*.cpp')

# $(call build,PRESET,CMAKE OPTIONS,TARGETS)
build = cmake --preset $(1) --log-level=WARNING $(2) >/dev/null && \
        cmake --build build/$(1) -j $(JOBS) $(if $(3),--target $(3))
check = $(call build,$(1),-DZOV_BUILD_TESTS=ON) && \
        ctest --test-dir build/$(1) -j $(JOBS) --output-on-failure --no-tests=error --progress
# Each word of BENCH_FLAGS reaches the benchmark program as one argument, just as it was given: a filter's `|`, `(`
# and `$` are neither make's nor the shell's.
bench_flags = $(foreach flag,$(value BENCH_FLAGS),'$(subst ','\'',$(flag))')

# clang-tidy ends each file with how many warnings it met, counting those in headers from outside the project that it
# never shows; its findings are what is left.
tidy_counts := ^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$$

.PHONY: all demo test sanitize format format-check lint bench fuzz docs install clean
.NOTPARALLEL:

all:
	@$(DEPS) build
	@$(call build,$(PRESET),,zov8veb zov_backends tour)

demo: all
	@build/$(PRESET)/bin/tour

test:
	@$(DEPS) build test
	@$(call check,$(PRESET))

sanitize:
	@$(DEPS) build test
	@$(call check,asan)
	@$(call check,tsan)

format:
	@$(DEPS) format
	@clang-format -i $(SOURCES)

format-check:
	@$(DEPS) build format
	@clang-format --dry-run --Werror $(SOURCES)
	@scripts/check-headers.sh

lint: format-check
	@$(DEPS) test lint fuzz
	@cmake --preset fuzz --log-level=WARNING >/dev/null
	@bash -o pipefail -c "find src backends examples -name '*.cpp' | xargs -P $(JOBS) -n 4 clang-tidy --quiet -p build/fuzz \
	    2>&1 | sed -E '/$(tidy_counts)/d'"

bench:
	@$(DEPS) build test bench
	@$(call build,release,-DZOV_BUILD_BENCH=ON -DBORINGSSL_ROOT=$(if $(BORINGSSL_ROOT),$(abspath $(BORINGSSL_ROOT))),zov_bench)
	@build/release/bin/zov_bench $(bench_flags)

fuzz:
	@$(DEPS) build test fuzz
	@$(call build,fuzz)
	@scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

docs:
	@$(DEPS) docs
	@mkdir -p build
	@doxygen docs/Doxyfile
	@echo "See build/docs/html/index.html"

install: all
	@DESTDIR="$(DESTDIR)" cmake --install build/$(PRESET) --prefix "$(PREFIX)"

clean:
	rm -rf build
