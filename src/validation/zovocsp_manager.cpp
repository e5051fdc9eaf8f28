// Asking OCSP responders about one certificate.

#include <zov/validation/zovocspmanager.h>

#include "asn1/elements.h"
#include "ocsp/ocspsupport.h"
#include "validation/ocspvalidator.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/http/zovhttpparser.h>
#include <zov/ocsp/zovocspcache.h>
#include <zov/runtime/zovutility.h>
#include <zov/x509/extensionvalues.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

// Finds out whether one certificate is revoked by asking OCSP responders, with a cache in front of
// them. ZOVOCSPManager::validateNotRevoked picks the order of two roads, the configured responder
// and those named in the certificate, and an Inquiry carries one request along one road: build,
// look in the cache, encode, send, check the reply, store the verdict. kUndetermined is the signal
// that the next source may be tried. The roads share the validator's settings, among them the HTTP
// client, the cache and ocspLastResult, which keeps the latest recorded error or verdict.
constexpr char kSource[] = "src/zovocsp";
constexpr int kUndetermined = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
// RFC 6960, A.1 allows GET for up to 255 bytes, the scheme included.
constexpr unsigned long kLongestGet = 255 - 7;

// Duplicates of the settings share the signer's certificate and algorithm, and encoding those writes their caches.
constinit std::mutex signingMutex;

// These two verdicts end the loop over the named responders and may enter the cache. Stale
// answers, failed signatures and transport errors do neither.
bool isDecided(int status) { return status == 0 || status == ZOVVAL_ERR_REVOKED_CERT; }

void traceFailure(const char* text) { ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::EXCEPTION, text); }

/// Streams as a PEM block.
struct Pem {
    // A reference, so the buffer must outlive the streaming; the uses below create the object
    // inside the trace expression.
    const ZOVBuffer& der;

    friend std::ostream& operator<<(std::ostream& out, const Pem& pem) {
        ZOVUtility::pemdump(out, pem.der.get(), "PEM");
        return out;
    }
};

/// Puts a client's choice of GET or POST back at the end of the scope.
class MethodKeeper {
public:
    explicit MethodKeeper(ZOVOcspClient& client) : client_(client), viaPost_(client.isViaPost()) {}
    MethodKeeper(const MethodKeeper&) = delete;
    MethodKeeper& operator=(const MethodKeeper&) = delete;
    ~MethodKeeper() { client_.setViaPost(viaPost_); }

private:
    ZOVOcspClient& client_;
    bool viaPost_;
};

// The result is null or points to the caller's own `copy`, so it must not be used after that
// object is gone.
ZOVASNx509Extension* copyNonce(const ZOVASNx509Extensions& extensions, ZOVASNx509Extension& copy) {
    const ZOVASNx509Extension* const nonce = zov::findExtension(extensions, ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce);
    if (!nonce) return nullptr;
    ZOVASNUtility::asncpy(copy, *nonce);
    return &copy;
}

// Gives nothing for an entry of another access method, such as caIssuers, or for a location that
// is not a URI. The loop over the entries then skips it without counting it as a responder asked.
std::optional<ZOVBuffer> responderUrlIn(const ZOVASNAccessDescription& access) {
    if (!access.accessMethod.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP)) {
        zov::traceText(kSource, __LINE__, ZOVTrace::VAL, ZOVTrace::MESSAGE, [&](std::ostream& out) {
            access.accessMethod.dump(out << "OCSP unknown access method : ") << '\n';
        });
        return std::nullopt;
    }
    const ZOVASNGeneralName& location = access.accessLocation;
    if (location.selected() != GENERALNAME_uri) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP unknown access location : " << location.selected() << '\n');
        return std::nullopt;
    }
    return ZOVBuffer(location.uniformResourceIdentifier.value.bytes());
}

}  // namespace

/// One request on its way along one road: to the configured responder, or to those that the certificate names.
class ZOVOCSPManager::Inquiry {
public:
    // The road decides more than the URL: only requests on the configured one can be signed.
    enum class Road { Configured, Aia };

    // Certificates, settings and manager are held by reference, so an Inquiry must not outlive the
    // call it serves. Each one is made for a single question, as request_ and der_ belong to that
    // question alone.
    Inquiry(ZOVOCSPManager& manager, Road road, const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
            ZOVBuffer* rawResponse)
        : manager_(manager),
          settings_(zov::settingsOf(manager.validator)),
          road_(road),
          cert_(cert),
          issuer_(issuer),
          rawResponse_(rawResponse) {}

    int askConfiguredResponder(const ZOVASNx509Extensions* extensions) {
        const ZOVBuffer url = settings_.ocspResponderURL;
        ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::VALCHAIN,
                        "\n OCSP using configured URL :" << zov::asText(url.bytes()) << '\n');
        buildRequest(extensions);
        // The request has to be built by now, because the cache is searched by it, but not yet
        // encoded, so a hit saves that work.
        if (int status = kUndetermined; manager_.haveCachedResponse(request_, status, rawResponse_)) return status;
        if (const int error = encodeRequest()) {
            traceFailure("no response");
            settings_.ocspLastResult = error;
            return kUndetermined;
        }
        // With no usable reply the result is kUndetermined, which lets validateNotRevoked turn to
        // the certificate's own responders. A verdict such as a failed signature is passed on as
        // it is and ends the search there.
        return exchange(url).value_or(kUndetermined);
    }

    int askNamedResponders(const ZOVASNx509Extensions* extensions) {
        const ZOVASNx509Extension* const aia =
            zov::findExtension(cert_.tbsCertificate.extensions.value, ZOVASNOID::VALUE_AuthorityInfoAccess);
        if (!aia) return nobodyToAsk("NoAIA");
        ZOVASNSequenceOf<ZOVASNAccessDescription> accesses;
        ZOV_CHECK_ASN(zov::readExtensionValue(*aia, accesses));

        buildRequest(extensions);
        // Asked once before the loop, since the same request goes to each responder.
        if (int status = kUndetermined; manager_.haveCachedResponse(request_, status, rawResponse_)) return status;
        if (encodeRequest() != 0) return kUndetermined;

        int result = kUndetermined;
        bool tried = false;
        for (const ZOVASNAccessDescription& access : accesses) {
            try {
                const std::optional<ZOVBuffer> url = responderUrlIn(access);
                if (!url) continue;
                ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::VALCHAIN,
                                "\n OCSP using certificate URL :" << zov::asText(url->bytes()) << '\n');
                // Set before the exchange, so that a responder whose exchange throws still counts
                // as asked and the certificate is not logged as naming none.
                tried = true;
                // A responder that gives no verdict leaves the earlier one standing. If the first
                // answers ZOVVAL_ERR_OCSP_OLDBUTGOOD and the second cannot be reached, the result
                // stays ZOVVAL_ERR_OCSP_OLDBUTGOOD; a second one that answers 0 replaces it and
                // ends the loop.
                result = exchange(*url).value_or(result);
                if (isDecided(result)) break;
            } catch (...) {
                // One responder's exception must not keep the next from being asked, so the
                // handler sits inside the loop.
                traceFailure("unexpected");
            }
        }
        return tried ? result : nobodyToAsk("NoAIAOCSPURI");
    }

private:
    int nobodyToAsk(const char* info) {
        settings_.log("OCSP", ZOVUtility::getErrorString(kUndetermined), info, cert_);
        // Besides the log entry, the certificate is recorded in the settings as one whose
        // revocation status is unknown because it named no responder.
        settings_.addUnknownRevocationSubjectNames_NOAIA(cert_);
        return kUndetermined;
    }

    void buildRequest(const ZOVASNx509Extensions* extensions) {
        request_.sendNonce = settings_.ocspSendNonce;
        // A length of 0 in the settings means that the request keeps the length it came with.
        if (settings_.ocspNonceLength != 0) request_.nonceLength = settings_.ocspNonceLength;
        ZOVASNAlgorithmID sha1;
        // This hash serves to identify the certificate and its issuer in the request. The
        // algorithm that signs a request is a separate setting.
        ZOV_CHECK_ASN(sha1.algorithm.set_value(ZOVASNOID::VALUE_SHA1DigestAlgorithm));

        // Key, algorithm and signer certificate must all be set; if one is missing, the request
        // goes out unsigned without an error. The caller's extensions are passed on in the
        // unsigned case only.
        if (road_ == Road::Configured && settings_.ocspSigningKey && settings_.ocspSigningAlgorithm &&
            settings_.ocspSignerCertificate) {
            const std::lock_guard lock(signingMutex);
            request_.generateSingleSignedRequest(cert_, issuer_, *settings_.ocspSigningKey,
                                                 *settings_.ocspSigningAlgorithm, *settings_.ocspSignerCertificate,
                                                 sha1, manager_.algorithmFactory, nullptr);
        } else {
            request_.generateSingleUnsignedRequest(cert_, issuer_, sha1, manager_.algorithmFactory, extensions);
        }
    }

    // Fills der_, which send() reads, so it has to succeed before the first exchange. On an error
    // der_ stays as it was.
    int encodeRequest() {
        ZOVASNBuffer der;
        ZOV_RETURN_IF_ERROR(request_.write(der));
        der_ = ZOVBuffer(std::move(der));
        return 0;
    }

    int send(const ZOVBuffer& url, ZOVBuffer& reply, int& maxAge) {
        ZOVOcspClient& client = *settings_.getOCSPClientPtr();
        const MethodKeeper keeper(client);
        // POST carries the DER bytes themselves, GET their Base64 text, so the body has to change
        // together with the method.
        ZOVBuffer body = der_;
        if (!client.isViaPost()) {
            const ZOVBuffer text = ZOVKRYUtility::encodeData_BASE64(der_.get(), manager_.algorithmFactory);
            // The limit is 248 bytes for both parts. A URL of 40 bytes leaves 208 Base64
            // characters, enough for 156 bytes of DER; a longer request goes by POST.
            if (url.size() + text.size() <= kLongestGet) {
                body = text;
            } else {
                // Holds for this request only. The client belongs to the settings and is used
                // again, and `keeper` restores GET even if the call below throws.
                client.setViaPost(true);
            }
        }
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Request URL: " << zov::asText(url.bytes()) << "\nOCSP Request Data: \n"
                                                              << Pem{der_});
        return client.getHttpResponse(url, body, reply, maxAge, false);
    }

    // Reports the failure and yields the empty result in one step. The error itself survives in
    // ocspLastResult and the log, while the caller of exchange() falls back on kUndetermined or an
    // earlier verdict.
    std::nullopt_t noVerdict(const ZOVBuffer& url, int error, const char* traceText, const char* info) {
        traceFailure(traceText);
        settings_.ocspLastResult = error;
        settings_.log("OCSP", ZOVUtility::getErrorString(error), info, ZOVUtility::toString(url));
        return std::nullopt;
    }

    /// The verdict, if a response arrived.
    std::optional<int> exchange(const ZOVBuffer& url) {
        ZOVBuffer reply;
        int maxAge = 0;
        if (const int error = send(url, reply, maxAge)) {
            return noVerdict(url, error, road_ == Road::Configured ? "OCSP no response" : "no response", "noresponse");
        }
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response Data: \n" << Pem{reply});
        ZOVASNOcspResponse response;
        if (const int error = zov::decodeInto(response, reply.bytes())) {
            return noVerdict(url, error, "response bad asn.1", "badresponse");
        }
        if (long status = 0; road_ == Road::Aia && response.responseStatus.get_value(status) == 0) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response Status: " << status);
        }

        // Has to be set before the validation, which reads it to decide whether a nonce failure
        // counts.
        response.nonceCheckRequired = settings_.ocspCheckNonce;
        const int verdict =
            response.validateNotRevoked(request_, cert_, issuer_, manager_.validator, manager_.algorithmFactory);
        // An answer with a nonce is not stored, but must not leave a cached "good" standing either.
        if (verdict == ZOVVAL_ERR_REVOKED_CERT && settings_.ocspCache) {
            // The first item exists here, because validateNotRevoked does not report a revoked
            // certificate without it.
            settings_.ocspCache->dropUnlessRevoked(request_.tbsRequest.requestList[0]->reqCert);
        }
        if (isDecided(verdict)) manager_.storeResponse(request_, response, maxAge);
        // Handed out with undecided and failed verdicts too. In the loop over several responders a
        // later reply replaces it together with the verdict, so the two belong together.
        if (rawResponse_) *rawResponse_ = reply;
        settings_.ocspLastResult = verdict;
        return verdict;
    }

    ZOVOCSPManager& manager_;
    ZOVVALMethod::OBJECT& settings_;
    Road road_;
    const ZOVASNx509Certificate& cert_;
    const ZOVASNx509Certificate& issuer_;
    ZOVBuffer* rawResponse_;
    ZOVASNOcspRequest request_;
    ZOVBuffer der_;
};

int ZOVOCSPManager::validateNotRevoked(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                                       ZOVBuffer* response, const ZOVASNx509Extensions* extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOCSPManager::validateNotRevoked");
    // Done first, so that a caller who reuses the buffer does not find an earlier reply in it when
    // no responder answers.
    if (response) response->clear();
    ZOVVALMethod::OBJECT& settings = zov::settingsOf(validator);
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "\n OCSP using configured max follows :" << settings.getMaxRecursion() << '\n');
    const bool hasUrl = !settings.ocspResponderURL.empty();
    try {
        // Called only to learn whether a client can be had; its absence shows as an exception.
        settings.getOCSPClientPtr();
    } catch (const ZOVException& noClient) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, noClient);
        // Lacking a client is an error only if a URL or the certificate's own responders were to
        // be used. Otherwise the result is 0, the same as for a good certificate.
        return hasUrl || settings.ocspUseAIA ? ZOVVAL_ERR_OCSP_NO_CLIENT : 0;
    }

    int result = kUndetermined;
    if (settings.ocspUseAIA && settings.ocspAIAFirst) result = ocspCheckAIA(cert, issuer, response, extensions);
    // Each further road opens only while the result is exactly kUndetermined. If the certificate's
    // responders come first and give a stale "good", the configured one is not asked.
    if (result == kUndetermined && hasUrl) {
        try {
            result =
                Inquiry(*this, Inquiry::Road::Configured, cert, issuer, response).askConfiguredResponder(extensions);
        } catch (...) {
            // The result is still kUndetermined after an exception, so the certificate's
            // responders get their turn below.
            traceFailure("unexpected");
        }
    }
    // The opposite test of ocspAIAFirst keeps the named responders from being asked twice.
    if (result == kUndetermined && settings.ocspUseAIA && !settings.ocspAIAFirst) {
        result = ocspCheckAIA(cert, issuer, response, extensions);
    }
    return result;
}

int ZOVOCSPManager::ocspCheckAIA(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                                 ZOVBuffer* response, const ZOVASNx509Extensions* extensions) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOCSPManager::ocspCheckAIA");
    return Inquiry(*this, Inquiry::Road::Aia, cert, issuer, response).askNamedResponders(extensions);
}

bool ZOVOCSPManager::haveCachedResponse(ZOVASNOcspRequest& request, int& status, ZOVBuffer* response) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOCSPManager::haveCachedResponse");
    ZOVOcspCache* const cache = zov::settingsOf(validator).ocspCache;
    // A request with a nonce bypasses the cache, since a stored response cannot echo a nonce that
    // was made after it.
    if (ZOVASNx509Extension nonce; !cache || getOcspNonceExtension(request, nonce)) return false;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Cache Enabled");
    status = cache->getResponseStatus(request, response);
    if (ZOVTrace::accepting(ZOVTrace::VAL, ZOVTrace::VALCHAIN)) {
        if (isDecided(status)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Cache Status - " << (status == 0 ? "Good" : "Revoked"));
        } else {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Ocsp Cache Status -  Unknown " << status);
        }
    }
    // The status may have been written even when this is false. Callers must then ignore it, as
    // both do by declaring it inside their if statement.
    return isDecided(status);
}

void ZOVOCSPManager::storeResponse(ZOVASNOcspRequest& request, ZOVASNOcspResponse& ocspResponse, int maxAge) {
    ZOVOcspCache* const cache = zov::settingsOf(validator).ocspCache;
    if (ZOVASNx509Extension nonce; !cache || getOcspNonceExtension(ocspResponse, nonce)) return;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Caching response with maxAge = " << maxAge);
    cache->cacheResponse(request, ocspResponse, static_cast<unsigned long>(maxAge));
}

ZOVASNx509Extension* ZOVOCSPManager::getOcspNonceExtension(ZOVASNOcspRequest& request, ZOVASNx509Extension& ext) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOCSPManager::getOcspNonceExtension");
    return copyNonce(request.tbsRequest.requestExtensions.value, ext);
}

ZOVASNx509Extension* ZOVOCSPManager::getOcspNonceExtension(ZOVASNOcspResponse& ocspResponse, ZOVASNx509Extension& ext) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOCSPManager::getOcspNonceExtension");
    ZOVASNOcspBasicResponse basic;
    // Null therefore means either no nonce or a response that does not decode. storeResponse can
    // take it for the former, as exchange() calls it only after a decided verdict, which needs a
    // decoded response.
    if (zov::decodeBasicResponse(ocspResponse, basic) != 0) return nullptr;
    return copyNonce(basic.tbsResponseData.responseExtensions.value, ext);
}

int ZOVOCSPManager::getMaxAge(const ZOVBuffer& rawReply) const {
    ZOVString header;
    try {
        ZOVHttpResponse reply;
        // An unreadable reply and a missing header both give 0, the same as an explicit max-age of
        // 0.
        if (!ZOVHttpResponseParser().parseHttpResponse(reply, rawReply) ||
            !reply.containsHeader("cache-control", header)) {
            return 0;
        }
    } catch (const ZOVException&) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "max-age not found");
        return 0;
    }
    const std::string_view text = header.view();
    // If "max-age" is missing, the inner find gives npos, and a search from npos finds nothing, so
    // the one test below covers both a missing name and a missing equals sign. In "public, max-age
    // = 600" the name is at 8, the equals sign at 16 and the digits start at 18.
    const std::size_t equals = text.find('=', text.find("max-age"));
    if (equals == std::string_view::npos) return 0;
    // With nothing but blanks after the equals sign the search gives npos; the minimum keeps the
    // pointer below from passing the end of the text.
    const std::size_t digits = std::min(text.find_first_not_of(" \t", equals + 1), text.size());
    unsigned long seconds = 0;
    // The error code can be ignored, because from_chars leaves `seconds` at 0 when there are no
    // digits or the number does not fit.
    std::from_chars(text.data() + digits, text.data() + text.size(), seconds);
    // A value such as 3000000000 fits an unsigned long but not a 32-bit int, and becomes
    // 2147483647 instead of a negative age.
    return static_cast<int>(std::min<unsigned long>(seconds, INT_MAX));
}
