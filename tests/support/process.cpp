// Commands, temporary folders and servers.
#include "support/support.h"

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace zovtest {
namespace {

// Runs shell commands and servers for tests and cleans up after them. A command goes through the
// free tryRun, which catches its output in files of a TempDir; the run functions pass the result
// on to outputOf, which turns a nonzero status into an exception. A ServerProcess instead forks a
// shell into its own process group, polls the kernel's socket tables until the port listens, and
// kills the group at the end.
std::string outputOf(const CommandResult& result, const std::string& command) {
    if (result.status != 0) throw std::runtime_error(command + " failed:\n" + result.output + result.errors);
    return result.output;
}

// Asks the kernel rather than connecting: some servers take an empty connection for a request.
bool isListening(int port) {
    // The tables show ports as four upper-case hexadecimal digits, so 8080 is looked up as ":1F90
    // ".
    char local[16];
    std::snprintf(local, sizeof local, ":%04X ", static_cast<unsigned>(port));
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // A kernel without IPv6 has no tcp6 table.
        if (!std::filesystem::exists(table)) continue;
        std::istringstream rows(readFile(table));
        for (std::string row; std::getline(rows, row);) {
            // State 0A is a listening socket, whose remote port is 0000. An established connection
            // on the same port has another state and does not match.
            if (row.find(local) != std::string::npos && row.find(":0000 0A ") != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

CommandResult tryRun(const std::string& command) {
    const TempDir capture;
    // The line break before the parenthesis keeps a comment at the end of the command from
    // swallowing it. The parentheses make the redirections cover every part of the command.
    const std::string redirected = "(" + command + "\n) </dev/null >" + capture / "out" + " 2>" + capture / "err";
    const int status = std::system(redirected.c_str());
    // A shell killed by signal 9 gives 137.
    CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), capture.read("out"),
                         capture.read("err")};
    // 127 is the shell's status for a command that it cannot find.
    if (result.status == 127) throw std::runtime_error("missing tool: " + command + "\n" + result.errors);
    return result;
}

std::string run(const std::string& command) { return outputOf(tryRun(command), command); }

TempDir::TempDir() : path_(std::filesystem::canonical(std::filesystem::temp_directory_path()) / "zovtest.XXXXXX") {
    // mkdtemp replaces the six X characters in place, so path_ then holds the real name.
    if (!mkdtemp(path_.data())) throw std::runtime_error("cannot create " + path_);
}

TempDir::~TempDir() {
    // The overload with an error code does not report a failed removal by throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
    writeFile(*this / name, content);
    return *this / name;
}

CommandResult TempDir::tryRun(const std::string& command) const {
    return zovtest::tryRun("cd '" + path_ + "' || exit 1\n" + command);
}

std::string TempDir::run(const std::string& command) const { return outputOf(tryRun(command), command); }

int freePort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel choose a free one; getsockname then reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const bool bound = bind(probe, generic, length) == 0 && getsockname(probe, generic, &length) == 0;
    close(probe);
    if (!bound) throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

ServerProcess::ServerProcess(const std::string& command, int port) : pid_(fork()) {
    if (pid_ < 0) throw std::runtime_error("cannot start " + command);
    if (pid_ == 0) {
        setpgid(0, 0);
        // Covers a test that dies before the destructor can run.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        // Unlike exit, this does not flush the stream buffers or run the exit handlers that the
        // child inherited from the test.
        _exit(127);
    }
    // Parent and child both set the group, so it exists before stop needs it, whichever of them
    // runs first.
    setpgid(pid_, pid_);
    for (int waitedMs = 0; !isListening(port); waitedMs += 10) {
        // waitpid gives 0 while the shell still runs, so a command that ends early fails at once
        // instead of after a minute.
        if (waitedMs > 60'000 || waitpid(pid_, nullptr, WNOHANG) != 0) {
            // The destructor does not run for an object whose constructor throws.
            stop();
            throw std::runtime_error("server did not start: " + command);
        }
        usleep(10'000);
    }
}

ServerProcess::~ServerProcess() { stop(); }

void ServerProcess::stop() {
    // The negative number addresses the whole group, so processes that the shell started in it die
    // too.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace zovtest
