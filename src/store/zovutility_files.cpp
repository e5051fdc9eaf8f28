// Reading and creating whole files.
#include "runtime/filedescriptor.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kSource[] = "zovutility";

}  // namespace

int ZOVUtility::readBinaryFile(const ZOVString& fileName, ZOVBuffer& content) {
    const auto file = zov::FileDescriptor::open(fileName.c_str(), O_RDONLY);
    ZOVASNBuffer bytes(content.get().security);
    if (!file || !file.readAll(bytes)) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, (missing ? "not found:" : "not file:") << fileName.view());
        return -1;
    }
    content = ZOVBuffer(std::move(bytes));
    return 0;
}

int ZOVUtility::writeBinaryFile(const ZOVString& fileName, const ZOVASNCBuffer& content) {
    auto file = zov::FileDescriptor::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool created = static_cast<bool>(file);
    if (created && file.writeAll(content.bytes()) && file.close()) return 0;

    const int error = errno;
    // Half a file would pass for the whole, and would block the next attempt.
    if (created) unlink(fileName.c_str());
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "not written:" << fileName.view() << ": error " << error);
    return -1;
}
