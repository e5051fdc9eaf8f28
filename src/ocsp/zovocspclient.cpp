// OCSP over HTTP (RFC 6960, A.1).

#include <zov/ocsp/zovocspclient.h>

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Sends an OCSP request over plain HTTP, by GET or by POST, on top of ZOVHttpClient. Calls come in
// through getHttpResponse, which hands the URL to the socket channel, turns away what is not HTTP
// and then follows the flag that the constructors set with setViaPost. The GET path
// percent-encodes the request with the helpers here, while the POST path passes it on unchanged
// with a content type.
constexpr char kSource[] = "zovocspclient";

// RFC 3986, 2.3.
bool isUnreserved(char c) {
    // Folding the case first lets one range test cover both 'A' to 'Z' and 'a' to 'z'.
    const char lower = zov::toLowerAscii(c);
    return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

ZOVString percentEncodeChar(unsigned char c) {
    constexpr char kDigits[] = "0123456789abcdef";
    // The high four bits pick the first digit and the low four the second: '+' is 0x2B, so 2 and
    // 11 give "%2b".
    return std::string{'%', kDigits[c >> 4], kDigits[c & 0xF]};
}

ZOVString urlEncode(std::string_view text) {
    ZOVString encoded;
    for (const char c : text) {
        if (isUnreserved(c)) {
            encoded += c;
        } else {
            encoded += percentEncodeChar(static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

}  // namespace

ZOVOcspClient::ZOVOcspClient(int maxPayload, bool viaPost, bool additionalFlag, int timeout, int connectTimeout,
                             bool poll)
    : ZOVHttpClient(maxPayload, timeout, connectTimeout, poll), additionalFlag_(additionalFlag) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::ctor");
    ZOVHttpClient::setViaPost(viaPost);
}

ZOVOcspClient::ZOVOcspClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, bool viaPost,
                             bool additionalFlag, int timeout, int connectTimeout, bool poll)
    : ZOVHttpClient(std::move(agent), std::move(curlName), maxPayload, timeout, connectTimeout, poll),
      additionalFlag_(additionalFlag) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::ctor");
    ZOVHttpClient::setViaPost(viaPost);
}

ZOVOcspClient::~ZOVOcspClient() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::dtor"); }

int ZOVOcspClient::getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge,
                                   bool) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::getHttpResponse");
    const ZOVString text(url.get());
    // This has to come before the test below, which reads the protocol from the channel's own URL
    // object.
    getSocketChannel()->setURL(text.c_str());
    // A NUL would hide the rest of the URL from the channel and from libcurl.
    if (getSocketChannel()->getURLObject()->protocol != ZOVURL::PROTOCOL_HTTP || text.find('\0') != ZOVString::npos) {
        ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::EXCEPTION, "protocol not supported");
        return ZOV_HTTPCLN_ERR_NOT_SUPPROTED;
    }
    return isViaPost() ? getViaPost(url, request, response, maxAge) : getViaGet(url, request, response, maxAge);
}

int ZOVOcspClient::getViaGet(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::getViaGet");
    // Each byte outside the unreserved set becomes three characters, so the escaped text can be up
    // to three times as long as the request.
    const ZOVBuffer escaped(urlEncode(zov::asText(request.bytes())));
    return ZOVHttpClient::getResponse(url, escaped, ZOVBuffer(), response, maxAge, false);
}

int ZOVOcspClient::getViaPost(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspClient::getViaPost");
    const ZOVBuffer header(zov::asBytes("Content-Type: application/ocsp-request"));
    return getResponse(url, request, header, response, maxAge, false);
}

ZOVOcspClient* ZOVOcspClient::duplicate() const {
    // The unique_ptr frees the copy if setting the proxy throws.
    auto copy = std::make_unique<ZOVOcspClient>(getCurlAgent(), getCurlName(), maxPayload, isViaPost(), additionalFlag_,
                                                static_cast<int>(getTimeout()), static_cast<int>(getConnectTimeout()),
                                                getPoll());
    // The proxy is not a constructor argument, so it has to be carried over separately.
    if (isUsingProxy()) copy->setProxy(getProxyServer(), getProxyPort());
    // From here the caller owns the copy and must delete it.
    return copy.release();
}
