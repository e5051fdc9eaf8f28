// The parts of an HTTP response.
#include <zov/http/zovhttpresponse.h>

#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kSource[] = "src/zovhttpparser";

}  // namespace

ZOVHttpResponse::ZOVHttpResponse() { ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::ZOVHttpResponse()"); }

unsigned short ZOVHttpResponse::getMajorVersion() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::getMajorVersion()");
    return majorVersion_;
}

unsigned short ZOVHttpResponse::getMinorVersion() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::getMinorVersion()");
    return minorVersion_;
}

unsigned short ZOVHttpResponse::getStatusCode() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::getStatusCode()");
    return status_;
}

const std::map<ZOVString, ZOVString>& ZOVHttpResponse::getHeaders() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::getHeaders()");
    return headers_;
}

const ZOVBuffer& ZOVHttpResponse::getBody() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::getBody()");
    return body_;
}

bool ZOVHttpResponse::setVersion(unsigned short majorVersion, unsigned short minorVersion) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::setVersion()");
    majorVersion_ = majorVersion;
    minorVersion_ = minorVersion;
    return true;
}

bool ZOVHttpResponse::setStatus(unsigned short status) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::setStatus()");
    status_ = status;
    return true;
}

bool ZOVHttpResponse::setBody(const ZOVBuffer& body) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::setBody()");
    body_ = ZOVBuffer(body.bytes());
    return true;
}

bool ZOVHttpResponse::addHeader(const ZOVString& name, const ZOVString& value) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::addHeader()");
    return headers_.try_emplace(name.toLower(), value).second;
}

bool ZOVHttpResponse::deleteHeader(const ZOVString& name) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::deleteHeader()");
    headers_.erase(name.toLower());
    return true;
}

bool ZOVHttpResponse::containsHeader(const ZOVString& name, ZOVString& value) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::containsHeader()");
    const auto found = headers_.find(name.toLower());
    if (found == headers_.end()) return false;
    value = found->second;
    return true;
}

void ZOVHttpResponse::dump(std::ostream& out) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponse::dump()");
    out << std::dec << "HTTP VERSION: " << majorVersion_ << '.' << minorVersion_ << '\n';
    out << "HTTP STATUS CODE: " << status_ << '\n';
    for (const auto& [name, value] : headers_) out << "HTTP HEADER: " << name << ": " << value << '\n';
    out << "HTTP BODY: \nASCII: [" << zov::asText(body_.bytes()) << "]\nHEX:\n";
    body_.dump(out) << std::flush;
}

void ZOVHttpUtils::stripHeaders(ZOVBuffer& reply) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpUtils::stripHeaders()");
    constexpr std::string_view kEndOfHeaders = "\r\n\r\n";
    const size_t end = zov::asText(reply.bytes()).find(kEndOfHeaders);
    if (end != 0 && end != std::string_view::npos) reply = ZOVBuffer(reply.bytes().subspan(end + kEndOfHeaders.size()));
}
