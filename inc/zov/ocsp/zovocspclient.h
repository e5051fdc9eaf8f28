// Sending OCSP requests over HTTP (RFC 6960, appendix A).
#pragma once

#include <zov/http/zovhttpclient.h>

/// It neither builds nor parses OCSP messages, and serves one exchange at a time.
class ZOV_API ZOVOcspClient : public ZOVHttpClient {
public:
    /// As the constructors of ZOVHttpClient. `additionalFlag` is only kept.
    ZOVOcspClient(int maxPayload, bool viaPost, bool additionalFlag, int timeout, int connectTimeout, bool poll);
    ZOVOcspClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, bool viaPost,
                  bool additionalFlag, int timeout, int connectTimeout, bool poll);
    ~ZOVOcspClient() override;

    /// getViaPost or getViaGet, as isViaPost() says. Anything but an http URL, https included, gives
    /// ZOV_HTTPCLN_ERR_NOT_SUPPROTED and changes no output. `flag` is not used.
    int getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge,
                        bool flag) override;
    ZOV_SOLE_IDENTITY("ZOVOcspClient")
    /// A client with the same settings, sharing the agent. The caller owns it.
    virtual ZOVOcspClient* duplicate() const;

    /// The request is Base64 text for the first and DER for the second. Neither checks the URL, and on the wire the
    /// method follows isViaPost().
    int getViaGet(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge);
    int getViaPost(const ZOVBuffer& url, const ZOVBuffer& request, ZOVBuffer& response, int& maxAge);

private:
    bool additionalFlag_;
};
