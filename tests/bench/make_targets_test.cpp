// What a new user sees of `make lint`, of the installation of packages and of `make fuzz`. Stand-in programs take the
// place of clang-tidy, apt and the fuzzers; nothing is installed or built.
#include "support/support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace zovtest;

// Writes a file, and the folders that it lies in.
std::string put(const TempDir& dir, const std::string& name, std::string_view content) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    return dir.write(name, content);
}

// Writes an executable shell script.
void program(const TempDir& dir, const std::string& name, const std::string& body) {
    EXPECT_EQ(chmod(put(dir, name, "#!/bin/sh\n" + body).c_str(), 0755), 0);
}

// The outer make's flags stay out.
const char kMake[] = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PATH=\"$PWD/bin:$PATH\" make -s -f ";

TEST(MakeLint, ShowsClangTidysFindingsAndStatusWithoutItsCountsOfWarnings) {
    struct Case {
        const char* status;
        int made;
    };
    for (const auto& [status, made] : {Case{"0", 0}, Case{"1", 2}}) {
        const TempDir dir;
        for (const char* folder : {"inc", "internal", "backends", "tests", "examples", "bench", "fuzz"}) {
            std::filesystem::create_directories(dir / folder);
        }
        put(dir, "src/one.cpp", "");
        program(dir, "scripts/check-headers.sh", "");
        program(dir, "bin/cmake", "");
        program(dir, "bin/clang-format", "");
        // As clang-tidy does: its findings on standard output, and the counts on standard error.
        program(dir, "bin/clang-tidy",
                "echo 'src/one.cpp:1:1: warning: a finding [check]'\n"
                "echo '232 warnings generated.' >&2\n"
                "echo '1 warning generated.' >&2\n"
                "echo '2 warnings and 1 error generated.' >&2\n"
                "exit " +
                    std::string(status) + "\n");
        const CommandResult result = dir.tryRun(kMake + sourcePath("Makefile") + " lint DEPS=true 2>&1");
        // make adds a line of its own when the step fails.
        EXPECT_TRUE(result.output.starts_with("src/one.cpp:1:1: warning: a finding [check]\n")) << result.output;
        EXPECT_EQ(result.output.find("generated"), std::string::npos) << result.output;
        EXPECT_EQ(result.status, made) << result.output;
    }
}

TEST(InstallDeps, SaysWhatItInstallsAndLetsAptShowItsProgress) {
    const TempDir dir;
    program(dir, "bin/dpkg-query", "echo not-installed\n");
    program(dir, "bin/id", "echo 0\n");
    program(dir, "bin/apt-get",
            "for argument do [ \"$argument\" != install ] || echo 'Setting up clang-tidy (1:14.0-55.7)'; done\n");
    const CommandResult result =
        dir.tryRun("PATH=\"$PWD/bin:$PATH\" " + sourcePath("scripts/install-deps.sh") + " lint 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output,
              "Installing from Debian, with what they need, which takes a minute or more: clang-tidy\n"
              "Setting up clang-tidy (1:14.0-55.7)\n");
}

// The script beside a build of the fuzz preset whose published vectors hold one seed, seed.der.
void layOutFuzzScript(const TempDir& dir) {
    std::filesystem::create_directories(dir / "scripts");
    std::filesystem::copy_file(sourcePath("scripts/fuzz.sh"), dir / "scripts/fuzz.sh");
    put(dir, "build/fuzz/CMakeCache.txt", "ZOV_VECTORS_DIR:PATH=" + dir.path() + "/vectors\n");
    put(dir, "vectors/seed.der", "0");
}

TEST(FuzzScript, GivesATargetTheFlagsThatItsSourceNames) {
    const TempDir dir;
    layOutFuzzScript(dir);
    put(dir, "fuzz/named_fuzzer.cpp", "// Seeds: seed.der\n// Flags: -first=1\n// Flags: -second=2 -third=3\nint x;\n");
    put(dir, "fuzz/plain_fuzzer.cpp", "int y;\n");
    for (const char* name : {"named", "plain"}) {
        program(
            dir, "build/fuzz/bin/" + std::string(name) + "_fuzzer",
            "printf '%s\\n' \"$@\" | grep -v '^-artifact_prefix' >\"$0.flags\"\necho 'Done 1 runs in 0 second(s)'\n");
    }
    const CommandResult result = dir.tryRun("JOBS=1 scripts/fuzz.sh 7 named plain 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string common = "-max_total_time=7\n-timeout=25\n-rss_limit_mb=2048\n-malloc_limit_mb=512\n";
    EXPECT_EQ(dir.read("build/fuzz/bin/named_fuzzer.flags"),
              "-first=1\n-second=2\n-third=3\n" + common + "build/fuzz/runs/named/corpus\n");
    EXPECT_EQ(dir.read("build/fuzz/bin/plain_fuzzer.flags"), common + "build/fuzz/runs/plain/corpus\n");
}

// libFuzzer adds what it finds to the corpus that it is given; a second run that replayed those too would take ever
// longer, and no longer fit its time.
TEST(FuzzScript, StartsEachRunFromTheSeedsAlone) {
    const TempDir dir;
    layOutFuzzScript(dir);
    put(dir, "fuzz/growing_fuzzer.cpp", "// Seeds: seed.der\nint x;\n");
    // Notes how many inputs the corpus holds, then adds one as a fuzzer would.
    program(dir, "build/fuzz/bin/growing_fuzzer",
            "for corpus; do :; done\nls \"$corpus\" | wc -l >>\"$0.seen\"\n"
            "echo found >\"$corpus/new-$(ls \"$corpus\" | wc -l)\"\necho 'Done 1 runs in 0 second(s)'\n");
    for (int run = 0; run < 2; ++run) {
        const CommandResult result = dir.tryRun("JOBS=1 scripts/fuzz.sh 1 growing 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
    }
    EXPECT_EQ(dir.read("build/fuzz/bin/growing_fuzzer.seen"), "1\n1\n");
}

}  // namespace
