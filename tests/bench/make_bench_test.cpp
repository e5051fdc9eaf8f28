// What `make bench` hands to the benchmark program. A stand-in program records its arguments; nothing is installed or
// built.
#include "support/support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace zovtest;

// For the shell: the text reaches make as one command-line argument.
std::string forShell(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(MakeBench, HandsEachWordOfTheFlagsOverAsOneArgumentUnchanged) {
    const TempDir dir;
    std::filesystem::create_directories(dir / "build/release/bin");
    const std::string program =
        dir.write("build/release/bin/zov_bench", "#!/bin/sh\nfor argument do printf '[%s]\\n' \"$argument\"; done\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);

    struct Case {
        const char* flags;
        const char* arguments;
    };
    const Case cases[] = {
        {"--benchmark_filter=^(DecodeLeaf|DecodeBigCrl)/zov$",
         "[--benchmark_filter=^(DecodeLeaf|DecodeBigCrl)/zov$]\n"},
        {"--benchmark_repetitions=3", "[--benchmark_repetitions=3]\n"},
        {" --benchmark_min_time=0.01s \t --benchmark_format=json ",
         "[--benchmark_min_time=0.01s]\n[--benchmark_format=json]\n"},
        // A glob that matches a folder here, quotes, and what the shell or make would expand or run.
        {"--it's b* $HOME;`false`&$(MAKE)\\", "[--it's]\n[b*]\n[$HOME;`false`&$(MAKE)\\]\n"},
        {"", ""},
    };
    for (const auto& [flags, arguments] : cases) {
        // DEPS and build stand for the steps that install and build. The outer make's flags stay out.
        const CommandResult result =
            dir.tryRun("env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -f " + forShell(sourcePath("Makefile")) +
                       " bench DEPS=true build=true BENCH_FLAGS=" + forShell(flags));
        EXPECT_EQ(result.status, 0) << flags << '\n' << result.errors;
        EXPECT_EQ(result.output, arguments) << flags;
    }
}

}  // namespace
