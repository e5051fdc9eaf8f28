// The HTTP client that downloads CRLs.
#pragma once

#include <zov/http/zovhttpclient.h>

/// The arguments of the constructors are those of ZOVHttpClient.
class ZOV_API ZOVHttpCRLClient : public ZOVHttpClient {
public:
    ZOVHttpCRLClient(int maxPayload, int timeout, int connectTimeout, bool poll);
    ZOVHttpCRLClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, int timeout,
                     int connectTimeout, bool poll);
    ~ZOVHttpCRLClient() override;

    /// Switches the client to GET and gives the result of getResponse. A URL that does not start with "http://" or
    /// "https://", in any case, or that holds a NUL, gives ZOV_HTTPCLN_ERR_NOT_SUPPROTED and nothing is sent.
    int getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& body, ZOVBuffer& response, int& maxAge,
                        bool flag) override;
    ZOV_SOLE_IDENTITY("ZOVHttpCRLClient")

    /// A client with the same agent, limits and proxy, which the caller owns.
    virtual ZOVHttpCRLClient* duplicate() const;

    /// getResponse without a header line. It neither checks the URL nor, despite its name, switches to GET.
    int getViaGet(const ZOVBuffer& url, ZOVBuffer& response, ZOVBuffer& body, int& maxAge, bool flag);
};
