// Files, processes and bytes for tests, benchmarks and fuzzers. Bytes travel as std::string.
// Everything here throws std::runtime_error when it cannot do its job, so a missing tool fails its test.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zovtest {

/// A path below the published test vectors, such as "x509/PKITS_data/certs".
std::string vectorPath(std::string_view relative);
/// A path below the PKITS data, such as "certs/GoodCACert.crt".
std::string pkitsPath(std::string_view relative);
/// The PEM files of the roots in `ca-certificates`, sorted.
std::vector<std::string> caCertificateFiles();
/// A path below the source tree, and one below the build folder ("lib/...", "bin/...").
std::string sourcePath(std::string_view relative);
std::string buildPath(std::string_view relative);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);
/// The full paths of a folder's files that end in `suffix`, sorted.
std::vector<std::string> listFiles(const std::string& folder, std::string_view suffix = "");

/// White space between the digits is skipped.
std::string fromHex(std::string_view hex);
std::string toHex(std::string_view bytes);
/// The decoded bodies of all PEM blocks in `text`, read without the library's own parser.
std::vector<std::string> pemBodies(std::string_view text);

/// A view that borrows `bytes`.
ZOVASNCBuffer viewOf(std::string_view bytes);
ZOVBuffer bufferOf(std::string_view bytes);
std::string bytesOf(const ZOVASNCBuffer& view);
std::string bytesOf(const ZOVBuffer& buffer);

struct CommandResult {
    int status;          ///< The exit status, or 128 plus the signal.
    std::string output;  ///< Standard output; add "2>&1" to the command for standard error.
    std::string errors;
};

/// Runs a shell command. Throws only when the shell cannot find the program.
CommandResult tryRun(const std::string& command);
/// Runs a shell command that must succeed, and gives its standard output.
std::string run(const std::string& command);

/// A fresh folder, removed with its content at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string read(std::string_view name) const { return readFile(*this / name); }
    /// Gives the file's path.
    std::string write(std::string_view name, std::string_view content) const;
    /// As the free functions, with this folder as the working directory.
    CommandResult tryRun(const std::string& command) const;
    std::string run(const std::string& command) const;

private:
    std::string path_;
};

/// A loopback TCP port that nothing listens on.
int freePort();

/// A shell command that serves a loopback port. The constructor returns once it listens; the destructor kills it.
class ServerProcess {
public:
    ServerProcess(const std::string& command, int port);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

private:
    void stop();
    pid_t pid_;
};

}  // namespace zovtest
