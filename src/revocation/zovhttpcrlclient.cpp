// The HTTP client that downloads CRLs.
#include <zov/revocation/zovhttpcrlclient.h>

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Narrows the general HTTP client to the fetching of CRLs. getHttpResponse accepts only http and
// https URLs, switches POST off and leaves the transfer to the base class. Its result is a code,
// with 0 for success, which ZOVHttpDataSource turns into an exception.
constexpr char kSource[] = "zovhttpcrlclient";
constexpr char kConstructor[] = "ZOVHttpCRLClient::ZOVHttpCRLClient()";

// URLs come from certificates. Without the whole scheme, libcurl would guess a protocol from the host's name.
bool isHttpUrl(std::string_view url) {
    const auto startsWith = [&](std::string_view s) { return zov::equalsIgnoringCase(url.substr(0, s.size()), s); };
    // libcurl takes a URL as a C string, which ends at the first NUL, so it would fetch a shorter
    // URL than the one tested here.
    return (startsWith("http://") || startsWith("https://")) && url.find('\0') == std::string_view::npos;
}

}  // namespace

ZOVHttpCRLClient::ZOVHttpCRLClient(int maxPayload, int timeout, int connectTimeout, bool poll)
    : ZOVHttpClient(maxPayload, timeout, connectTimeout, poll) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, kConstructor);
}

ZOVHttpCRLClient::ZOVHttpCRLClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, int timeout,
                                   int connectTimeout, bool poll)
    : ZOVHttpClient(std::move(agent), std::move(curlName), maxPayload, timeout, connectTimeout, poll) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, kConstructor);
}

ZOVHttpCRLClient::~ZOVHttpCRLClient() { ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpCRLClient::~ZOVHttpCRLClient()"); }

int ZOVHttpCRLClient::getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& body, ZOVBuffer& response, int& maxAge,
                                      bool) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpCRLClient::getHttpResponse()");
    if (!isHttpUrl(zov::asText(url.bytes()))) return ZOV_HTTPCLN_ERR_NOT_SUPPROTED;
    // The method is a setting of the client, so it must be chosen before getResponse starts the
    // request.
    setViaPost(false);
    return getResponse(url, body, ZOVBuffer(), response, maxAge, false);
}

int ZOVHttpCRLClient::getViaGet(const ZOVBuffer& url, ZOVBuffer& response, ZOVBuffer& body, int& maxAge, bool flag) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpCRLClient::getViaGet()");
    return ZOVHttpClient::getResponse(url, body, ZOVBuffer(), response, maxAge, flag);
}

ZOVHttpCRLClient* ZOVHttpCRLClient::duplicate() const {
    // The two zeros only fill the places of the timeouts, which the setters below replace.
    auto copy = std::make_unique<ZOVHttpCRLClient>(getCurlAgent(), getCurlName(), maxPayload, 0, 0, getPoll());
    // The setters take the whole range of a long, which the constructor does not.
    copy->setTimeout(getTimeout());
    copy->setConnectTimeout(getConnectTimeout());
    if (isUsingProxy()) copy->setProxy(getProxyServer(), getProxyPort());
    return copy.release();
}
