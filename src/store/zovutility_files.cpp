// Reading and creating whole files.
#include "runtime/filedescriptor.h"
#include "store/replacefile.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kSource[] = "zovutility";

// Gives 0 or an errno value.
int createFile(const char* path, zov::Bytes content) {
    if (zov::exceedsFileSizeLimit(content.size())) return EFBIG;
    auto file = zov::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!file) return errno;
    if (file.writeAll(content) && file.close()) return 0;
    const int error = errno;
    // Half a file would pass for the whole, and would block the next attempt.
    unlink(path);
    return error;
}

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
    const int error = createFile(fileName.c_str(), content.bytes());
    if (error == 0) return 0;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "not written:" << fileName.view() << ": error " << error);
    return -1;
}
