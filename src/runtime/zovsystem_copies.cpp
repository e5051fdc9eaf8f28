// Copies that test their bounds.

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsystem.h>

namespace {

// Copies or fills memory once the count has been held against the target's size; a count beyond it
// throws before a byte is written. A count equal to the room passes.
constexpr char kSource[] = "src/zovsystem";

void checkBound(unsigned long count, unsigned long room, const char* complaint) {
    if (count > room) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, complaint);
}

}  // namespace

void* zov_memcpy_s(void* target, unsigned long targetSize, const ZOVString& source, unsigned long count) {
    checkBound(count, targetSize, "to buf failed bounds check");
    checkBound(count, source.size(), "from buf failed bounds check");
    // With a count of 0 memmove is not called, since it may not be given a null pointer even for
    // no bytes. It also allows source and target to overlap.
    return count ? std::memmove(target, source.data(), count) : target;
}

void* zov_memcpy_s(void* target, unsigned long targetSize, const ZOVASNCBuffer& source, unsigned long count) {
    checkBound(count, targetSize, "to buf failed bounds check");
    // The source's own check stands in for the comparison with its size that the ZOVString
    // overload makes.
    source.isValid(ZOVASNCBuffer::checkedLength(count));
    return count ? std::memmove(target, source.data, count) : target;
}

void* zov_memset_s(void* target, unsigned long targetSize, int value, unsigned long count) {
    checkBound(count, targetSize, "zov_memset_s: failed bounds check");
    return zov_memset(target, value, count);
}
