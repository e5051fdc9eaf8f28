// The parts of a URL come from its own text, and never from the one parsed before it.
#include <zov/http/zovurl.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ZOVString text(data, size);
    const ZOVURL fresh(text);
    if (text.find(fresh.host) == ZOVString::npos || !text.view().ends_with(fresh.path.view())) std::abort();

    ZOVURL reused("https://earlier.example:8443/earlier");
    reused.ParseURL(text);
    if (reused.protocol != fresh.protocol || reused.host != fresh.host) std::abort();
    if (reused.port != fresh.port || reused.path != fresh.path) std::abort();
    return 0;
}
