// One HTTP exchange, through libcurl or the application's agent, and reading from the channel.
#include <zov/http/zovhttpclient.h>

#include <zov/http/zovhttppollchannel.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <algorithm>
#include <climits>

namespace {

// Carries out HTTP exchanges in two ways. getResponse hands the whole request to libcurl or to the
// application's agent and delivers the reply within the payload limit, while openChannel,
// sendBytes and the read methods work on the socket of the client's channel. The channel also
// stores the time-out and proxy that the libcurl way uses. Failures travel as
// ZOVHTTPClientException: getResponse turns them into a return code, the byte methods let them
// through.
constexpr char kSource[] = "zovhttpclient";
constexpr int kDefaultReadSize = 10240;

[[noreturn]] void throwTooBig() {
    ZOV_THROW(ZOVHTTPClientException, ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR, "Max payload size exceeded");
}

// Passes on a channel's byte count, and throws its error code.
int checkedCount(int result, const char* complaint) {
    // Channel results up to kMaxTransfer are byte counts. Anything above is an error code, which
    // becomes the error of the exception.
    if (result <= ZOVHTTPChannel::kMaxTransfer) return result;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "We got socket error " << result << '\n');
    ZOV_THROW(ZOVHTTPClientException, result, complaint);
}

}  // namespace

// Passes on a ZOVInertCURLAgent, whose call does nothing and gives 0, and an empty curl name.
ZOVHttpClient::ZOVHttpClient(int maxPayload, int timeout, int connectTimeout, bool poll)
    : ZOVHttpClient(ZOVSharedPtr<ZOVCURLAgent>(std::make_unique<ZOVInertCURLAgent>()), {}, maxPayload, timeout,
                    connectTimeout, poll) {}

// thinCurl_ is built from the member curlName_, so the class must declare curlName_ before it.
ZOVHttpClient::ZOVHttpClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, int timeout,
                             int connectTimeout, bool poll)
    : maxPayload(maxPayload),
      poll_(poll),
      curlAgent_(std::move(agent)),
      curlName_(std::move(curlName)),
      thinCurl_(curlName_) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::ZOVHttpClient()");
    channel_ = poll ? std::make_unique<ZOVHTTPPollChannel>() : std::make_unique<ZOVHTTPChannel>();
    channel_->setTimeout(timeout);
    channel_->setConnectTimeout(connectTimeout);
}

ZOVHttpClient::~ZOVHttpClient() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::~ZOVHttpClient()");
    closeChannel();
}

int ZOVHttpClient::getResponse(const ZOVBuffer& url, const ZOVBuffer& body, const ZOVBuffer& headerLine,
                               ZOVBuffer& response, int& maxAge, bool /*flag*/) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::getResponse()");
    try {
        if (!curlAgent_ || curlAgent_->isInert) {
            // Here a limit of 0 accepts no body at all, but the transfer would take it for "no limit".
            const int limit = maxPayload != 0 ? maxPayload : -1;
            ZOVString reply;
            const int result =
                getviaCURL(ZOVUtility::toString(url), ZOVUtility::toString(body), ZOVUtility::toString(headerLine),
                           isViaPost(), proxyText(), reply, maxAge, limit);
            // Thrown rather than returned, so that the handler below clears the response and
            // closes the channel, as it does when checkMaxPayload refuses a reply.
            if (result == ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR) throwTooBig();
            deliver(reply, response);
            return result;
        }

        // Copies of this client, on other threads, use the same agent's fields.
        ZOVCURLAgent& agent = *curlAgent_;
        const std::lock_guard turn(agent.exchangeMutex_);
        agent.url = ZOVUtility::toString(url);
        agent.body = ZOVUtility::toString(body);
        agent.headerLine = ZOVUtility::toString(headerLine);
        agent.isPost = isViaPost();
        agent.proxy = proxyText();
        const int result = agent();
        // The results are read while the lock is still held, since the next exchange may overwrite
        // them. If the reply is too big, deliver throws and maxAge keeps the caller's value.
        deliver(agent.response, response);
        maxAge = agent.maxAge;
        return result;
    } catch (const ZOVHTTPClientException& failure) {
        // Other types of exception pass through to the caller. For this one the response is
        // emptied, so that no old content goes with the error code.
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON, failure);
        response.clear();
        closeChannel();
        return failure.getError();
    }
}

ZOVString ZOVHttpClient::proxyText() const {
    ZOVString text = getProxyServer();
    // Host proxy1 with port 3128 gives proxy1:3128, and port 0 gives the host alone.
    if (!text.empty() && getProxyPort() != 0) text.append(":").append(ZOVUtility::numToString(getProxyPort()));
    return text;
}

void ZOVHttpClient::deliver(const ZOVString& reply, ZOVBuffer& response) {
    // This must come before the cast: a size of 2147483648 would become negative and pass the
    // limit.
    if (reply.size() > INT_MAX) throwTooBig();
    checkMaxPayload(static_cast<int>(reply.size()));
    response.clear();
    response.append(reply.size(), reply.data());
}

void ZOVHttpClient::checkMaxPayload(int size) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::checkMaxPayload()");
    // A reply of exactly the limit is accepted: with 1000, 1000 bytes pass and 1001 do not.
    if (maxPayload < size) throwTooBig();
}

int ZOVHttpClient::getviaCURL(ZOVString url, ZOVString body, ZOVString headerLine, bool post, ZOVString proxy,
                              ZOVString& response, int& maxAge, int maxPayload) {
    const auto timeout = static_cast<int>(std::clamp<long>(getTimeout(), INT_MIN, INT_MAX));
    // The parameter maxPayload hides the member of that name, so the limit that getResponse has
    // adapted is what goes on to the transfer.
    return thinCurl_.getviaCURLDynaLink(std::move(url), std::move(body), std::move(headerLine), post, std::move(proxy),
                                        response, maxAge, timeout, maxPayload);
}

bool ZOVHttpClient::isViaPost() const { return viaPost_; }
void ZOVHttpClient::setViaPost(bool post) { viaPost_ = post; }
bool ZOVHttpClient::getPoll() const { return poll_; }
ZOVString ZOVHttpClient::getCurlName() const { return curlName_; }
ZOVSharedPtr<ZOVCURLAgent> ZOVHttpClient::getCurlAgent() const { return curlAgent_; }

// The channel holds this setting, but getviaCURL reads it too, so a change acts on libcurl
// exchanges and socket transfers alike.
void ZOVHttpClient::setTimeout(long seconds) { channel_->setTimeout(seconds); }
// This one acts on the channel's own connections: getviaCURL passes no connect time-out on.
void ZOVHttpClient::setConnectTimeout(long seconds) { channel_->setConnectTimeout(seconds); }
long ZOVHttpClient::getTimeout() const { return channel_->getTimeout(); }
long ZOVHttpClient::getConnectTimeout() const { return channel_->getConnectTimeout(); }

void ZOVHttpClient::setProxy(const char* host, unsigned int port) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::setProxy()");
    channel_->setProxy(host, port);
}

bool ZOVHttpClient::isUsingProxy() const { return channel_->isUsingProxy(); }
// Null unless a proxy is in use, whereas getProxyPort hands on the channel's number in both cases.
const char* ZOVHttpClient::getProxyServer() const { return isUsingProxy() ? channel_->getProxyServer() : nullptr; }
unsigned int ZOVHttpClient::getProxyPort() const { return static_cast<unsigned int>(channel_->getProxyPort()); }

ZOVHTTPChannel* ZOVHttpClient::getSocketChannel() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::getSocketChannel()");
    // The client's smart pointer keeps ownership, so callers must not delete the result.
    return channel_.get();
}

void ZOVHttpClient::setURL(const char* url) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::setURL()");
    channel_->setURL(url);
}

const char* ZOVHttpClient::getURL() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::getURL()");
    return channel_->getURL();
}

int ZOVHttpClient::openChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::openChannel()");
    return channel_->open();
}

int ZOVHttpClient::closeChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::closeChannel()");
    return channel_->close();
}

int ZOVHttpClient::reconnectIfNeeded(const ZOVBuffer& url) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::reconnectIfNeeded()");
    const ZOVString wanted = ZOVUtility::toString(url);
    // An unchanged URL is not set again, but the channel is opened either way, and
    // ZOVHTTPChannel::open drops an existing connection first.
    if (wanted != getURL()) setURL(wanted.c_str());
    return openChannel();
}

int ZOVHttpClient::sendBytes(void* data, int length) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::sendBytes()");
    // The count can be smaller than length, and the caller must then send the rest.
    return checkedCount(channel_->writeData(data, length), "http Data write error");
}

ZOVFastBuffer ZOVHttpClient::readBytes(int n) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::readBytes(int)");
    // One read gives at most kMaxTransfer bytes. n must not be negative, because the buffer size
    // below is unsigned.
    const int room = std::min(n, ZOVHTTPChannel::kMaxTransfer);
    ZOVFastBuffer bytes(static_cast<unsigned long>(room), static_cast<unsigned char>(0));
    const int received = checkedCount(channel_->readData(bytes.getMutableUnsafePtr(), room), "http data read error");
    // The buffer was made at full size, so it is cut to what arrived. It ends up empty when the
    // peer has closed the connection.
    bytes.truncate(static_cast<unsigned int>(received));
    return bytes;
}

ZOVString ZOVHttpClient::readBytes() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::readBytes()");
    // This is a single read, so the text may be shorter than kDefaultReadSize even when more is on
    // its way.
    return ZOVUtility::toString(readBytes(kDefaultReadSize));
}

ZOVString ZOVHttpClient::readMoreBytes(int n) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::readMoreBytes()");
    return ZOVUtility::toString(readBytes(n));
}

int ZOVHttpClient::readAmountBytes(ZOVString& out, int amount) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpClient::readAmountBytes()");
    int total = 0;
    while (total < amount) {
        // Asks only for what is missing: for an amount of 100, a read that gave 60 is followed by
        // one for 40. An amount of 0 or less reads nothing and gives 0.
        const ZOVString more = readMoreBytes(amount - total);
        if (more.empty()) {
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "no more data");
            // The bytes read before this point stay in out, although the caller gets an exception
            // instead of their count.
            ZOV_THROW(ZOVHTTPClientException, kNoMoreData);
        }
        total += static_cast<int>(more.size());
        out += more;
    }
    return total;
}
