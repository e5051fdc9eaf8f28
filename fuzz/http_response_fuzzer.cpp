// No reply makes the response parser throw, and one that parses has the body that follows its first empty line.
#include <zov/http/zovhttpparser.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZOVBuffer reply(data, size);
    ZOVHttpResponse response;
    const bool parsed = ZOVHttpResponseParser().parseHttpResponse(response, reply);
    ZOVHttpUtils::stripHeaders(reply);
    if (parsed && response.getBody().compare(reply) != 0) std::abort();
    return 0;
}
