// Answering OCSP requests from CRLs.

#include <zov/ocsp/zovocspresponse.h>

#include "asn1/elements.h"
#include "ocsp/ocspsupport.h"
#include "validation/ocspvalidator.h"
#include "x509/crl_entries.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/store/zovdatasource.h>
#include <zov/x509/distributionpoint.h>

#include <algorithm>
#include <map>

namespace {

// Answers an OCSP request with a signed response whose statuses come from CRLs. The generate()
// overloads for serial numbers make a CRL and pass it to the one for a single CRL, which wraps it
// for the overload that does the work: decode the request, find the issuer of each item, judge the
// item by that issuer's lists, echo the nonce and sign. Issuers are looked up by the hashes in the
// request, in a map that the response object fills from the validator's stores and keeps between
// calls. A request that cannot be read is answered with malformedRequest, which is a regular
// result and not an error of the call.
constexpr char kSource[] = "src/zovocsp";

using Certificate = ZOVASNx509Certificate;
using Factory = ZOVKRYAlgorithmFactory;
using Status = ZOVASNOcspCertStatusDetail;
using Lists = std::vector<const ZOVASNTBSCertList*>;

// Picks lists by issuer name alone and returns pointers into `crls`, so the container must stay
// alive and unchanged while they are used.
Lists listsOf(const Certificate& issuer, const ZOVASNCRLContainer& crls) {
    Lists lists;
    for (unsigned long i = 0; i < crls.size(); ++i) {
        const ZOVASNTBSCertList& list = crls[i]->tbsCertList;
        if (ZOVASNx500Name::compare(list.issuer, issuer.tbsCertificate.subject) == 0) lists.push_back(&list);
    }
    return lists;
}

// The raw bytes of the extension serve as the key, empty for a list without one. Two lists share a
// scope only if these bytes are equal. The view must not outlive the list.
std::string_view scopeOf(const ZOVASNTBSCertList& list) {
    const auto* point = zov::findExtension(list.crlExtensions.value, ZOVASNOID::VALUE_IssuingDistributionPoint);
    return point ? zov::asText(point->extnValue.bytes()) : std::string_view();
}

/// Whether a list names every revoked certificate of its issuer, as "good" needs. A delta CRL names only what changed
/// since its base (RFC 5280, 5.2.4); an issuingDistributionPoint may leave out all but CA or attribute certificates,
/// or all but some reasons (5.2.5). A scope that cannot be read, onlyContainsAttributeCerts among them, covers nothing.
bool isComplete(const ZOVASNTBSCertList& list) {
    const ZOVASNx509Extensions& extensions = list.crlExtensions.value;
    if (zov::findExtension(extensions, ZOVASNOID::VALUE_DeltaCRLIndicator)) return false;
    const auto* point = zov::findExtension(extensions, ZOVASNOID::VALUE_IssuingDistributionPoint);
    if (!point) return true;
    ZOVASNXIssuingDistributionPoint scope;
    bool caOnly = true;
    return zov::decodeInto(scope, point->extnValue.bytes()) == 0 &&
           scope.onlyContainsCACerts.value.get_value(caOnly) == 0 && !caOnly &&
           !scope.onlySomeReasons.value.is_present();
}

/// "Good" rests on every list, so it holds only until the first of them is due. A list that a later one of the same
/// scope has replaced does not count. Null if none has a nextUpdate.
const ZOVASNMerinTime* earliestNextUpdate(const Lists& lists) {
    std::map<std::string_view, const ZOVASNMerinTime*> latestIssue;
    for (const ZOVASNTBSCertList* list : lists) {
        // A reference into the map: a new scope starts as null, and the assignment below updates
        // the entry in place.
        const ZOVASNMerinTime*& latest = latestIssue[scopeOf(*list)];
        if (!latest || ZOVASNMerinTime::compare(list->thisUpdate, *latest) > 0) latest = &list->thisUpdate;
    }
    const ZOVASNMerinTime* earliest = nullptr;
    for (const ZOVASNTBSCertList* list : lists) {
        // Only a strictly later issue replaces a list, so two lists of one scope with the same
        // thisUpdate both count. Say one list was issued on day 1 and is due on day 8, another was
        // issued on day 8 and is due on day 15. With the same scope the first is skipped and the
        // result is day 15; with different scopes it is day 8.
        const bool replaced = ZOVASNMerinTime::compare(*latestIssue[scopeOf(*list)], list->thisUpdate) > 0;
        if (replaced || !list->nextUpdate.is_present()) continue;
        if (!earliest || ZOVASNMerinTime::compare(list->nextUpdate, *earliest) < 0) earliest = &list->nextUpdate;
    }
    return earliest;
}

// Without a nextUpdate to pass on, the field is left out of the answer and this is no error.
int setStatus(ZOVASNOcspSingleResponse& single, Status::Selection status, const ZOVASNMerinTime* nextUpdate) {
    ZOV_RETURN_IF_ERROR(single.certStatus.select(status));
    return nextUpdate && nextUpdate->is_present() ? nextUpdate->get_value(single.nextUpdate.value) : 0;
}

/// Sets the status of the certificate that `single` names, from all lists of its issuer. Any list may say revoked;
/// only a complete one lets its silence say good.
int decideStatus(ZOVASNOcspSingleResponse& single, const Lists& lists, const ZOVASNMerinTime& now) {
    // With no lists at all this is false, so an item whose issuer was not found ends as unknown.
    bool known =
        std::any_of(lists.begin(), lists.end(), [](const ZOVASNTBSCertList* list) { return isComplete(*list); });
    for (const ZOVASNTBSCertList* list : lists) {
        ZOVASNRevokedCertificate entry;
        try {
            // As numbers, however the request or the list writes them (X.690, 8.3.2), as path validation compares
            // them: a padded serial number neither earns a signed "good" for a listed certificate nor is missed.
            if (!zov::findRevokedNumber(*list, single.certID.serialNumber, entry)) continue;
        } catch (const ZOVASNException&) {
            known = false;  // The entry that cannot be read may be this certificate's.
            continue;
        }
        // An entry dated in the future does not revoke yet, while one dated exactly now does. The
        // search goes on, as another list may carry an earlier date for the same certificate.
        if (ZOVASNMerinTime::compare(entry.revocationDate, now) > 0) continue;
        ZOV_RETURN_IF_ERROR(entry.revocationDate.get_value(single.certStatus.revoked.value.revocationTime));
        // The first list that revokes settles the matter, even if an earlier one could not be
        // read. The answer then rests on this list alone and takes its nextUpdate, not the
        // earliest of all.
        return setStatus(single, Status::kRevoked, &list->nextUpdate);
    }
    return known ? setStatus(single, Status::kGood, earliestNextUpdate(lists))
                 : setStatus(single, Status::kUnknown, nullptr);
}

/// Completes a response whose single responses are in place.
int sign(ZOVASNOcspBasicResponse& basic, const Certificate& issuer, const ZOVKRYKey& key,
         const ZOVASNAlgorithmID& algorithm, const Certificate& responder, const Factory* factory) {
    ZOVASNOcspBasicTBSResponseData& data = basic.tbsResponseData;
    ZOV_RETURN_IF_ERROR(data.version.set_value(ZOV_OCSP_V1));
    ZOVASNUtility::asncpy(data.responderID.byName.value, responder.tbsCertificate.subject);
    ZOV_RETURN_IF_ERROR(data.responderID.select(ZOVASNOcspResponderID::kByName));
    ZOVASNBuffer der;
    // The signature covers exactly these bytes, so version, responder name, single responses and
    // extensions must all be in place by now, and `data` must not change afterwards.
    ZOV_RETURN_IF_ERROR(data.write(der));

    ZOV_RETURN_IF_ERROR(zov::copyInto(basic.signatureAlgorithm, algorithm));
    // A responder that signs with the issuer's own certificate sends it once; otherwise both
    // certificates go along. They lie outside the signed data, so they can be added after it is
    // encoded.
    if (ZOVASNObject::compare(issuer, responder) != 0) {
        ZOV_RETURN_IF_ERROR(zov::copyInto(*basic.certs.value.add_child(), issuer));
    }
    ZOV_RETURN_IF_ERROR(zov::copyInto(*basic.certs.value.add_child(), responder));
    ZOVKRYUtility::signData(key, algorithm, der, basic.signature, factory);
    return 0;
}

void setSerial(ZOVASNInteger& serial, int number) { ZOV_CHECK_ASN(serial.set_value(long{number})); }
// Takes the serial number as a DER encoding, whereas the overload above takes the number itself.
void setSerial(ZOVASNInteger& serial, const ZOVBuffer& der) { ZOVASNUtility::setDEREncoding(der.get(), serial); }

/// A CRL of `issuer` that revokes these serial numbers as of now.
template <class Serial>
std::unique_ptr<ZOVASNCertificateList> makeCrl(const std::vector<Serial>& serials, const Certificate& issuer,
                                               const ZOVKRYKey& key, const ZOVASNAlgorithmID& algorithm,
                                               const Factory* factory) {
    // The list gets neither extensions nor a nextUpdate. It therefore counts as complete, so that
    // a serial number not named in it is good, and answers based on it carry no nextUpdate.
    ZOVASNCertificateListEx draft;
    ZOVASNTBSCertListEx& list = draft.tbsCertList;
    ZOV_CHECK_ASN(list.version.set_value(0L));
    ZOVASNUtility::asncpy(list.signature, algorithm);
    ZOVASNUtility::asncpy(list.issuer, issuer.tbsCertificate.subject);
    ZOV_CHECK_ASN(list.thisUpdate.set_now());
    for (const Serial& serial : serials) {
        ZOVASNRevokedCertificate& entry = *list.revokedCertificates.add_child();
        setSerial(entry.userCertificate, serial);
        // Uses the time read once above, so that all entries agree. generate() reads the clock
        // later, which puts the entries in the past by the time decideStatus compares them.
        ZOVASNUtility::asncpy(entry.revocationDate, list.thisUpdate);
    }
    // The same algorithm stands inside the signed list and outside it; RFC 5280 requires the two
    // to match.
    ZOVASNUtility::asncpy(draft.signatureAlgorithm, algorithm);
    // Signs the encoded list, so nothing in it may change after this point.
    ZOVKRYUtility::signData(key, algorithm, ZOVASNUtility::getDEREncoding(list).get(), draft.signatureValue, factory);

    return zov::copyNew<ZOVASNCertificateList>(draft);
}

/// Comes before anything that can fail, so that an earlier answer never goes out for a later request.
void forgetAnswer(ZOVASNOcspResponse& response) {
    response.responseStatus.empty();
    response.responseBytes.empty();
}

}  // namespace

void ZOVASNOcspResponse::buildIssuerNameMap(const ZOVValidator* validator, const ZOVASNAlgorithmID& hashAlgorithm,
                                            const Factory* factory) {
    const ZOVASNOID::Type hash = ZOVASNOID::oid2Type(hashAlgorithm.algorithm);
    if (!zov::isCertIdHash(hash)) return;
    // Must stay alive until the loop ends, since `sources` holds bare pointers obtained from it.
    const std::unique_ptr<ZOVValidator> copy = zov::duplicateOf(validator);
    ZOVPrioritySet<ZOVDataSource*> sources = *copy->getValMethod()->getTrustPointList();
    sources.insert(*copy->getValMethod()->getCertDSList());

    const ZOVASNx500Name everyName;
    for (ZOVDataSource* source : sources) {
        const std::unique_ptr<const ZOVASNCertificateContainer> found(source->getCACertificates(everyName));
        // The test of `found` lets a source that returns no container pass as one without
        // certificates.
        for (unsigned long i = 0; found && i < found->size(); ++i) {
            const Certificate& authority = *(*found)[i];
            // The key is the name hash followed by the key hash, 20 + 20 = 40 bytes for SHA-1.
            // findIssuer joins the two fields of the request in the same order, and both places
            // must change together.
            ZOVBuffer key = zov::hashOfName(authority.tbsCertificate.subject, hash, factory);
            key += zov::hashOfKey(authority, hash, factory);
            // Two certificates with the same name and key, as after a renewal, share one entry and
            // the first one found stays. The map holds copies, which do not depend on the sources
            // after this method returns.
            if (!issuers_.contains(key)) issuers_.emplace(key, zov::copyNew<Certificate>(authority));
        }
    }
}

const Certificate* ZOVASNOcspResponse::findIssuer(const ZOVASNOcspRequestCertID& id, const ZOVValidator* validator,
                                                  const Factory* factory) {
    const ZOVASNOID::Type hash = ZOVASNOID::oid2Type(id.hashAlgorithm.algorithm);
    if (!zov::isCertIdHash(hash)) return nullptr;
    // Each hash algorithm is mapped once per response object, from the validator given at that
    // time. Later requests with the same hash are answered from the map.
    if (!mappedHashes_.contains(hash)) {
        buildIssuerNameMap(validator, id.hashAlgorithm, factory);
        // Marked only after the map is built, so that an exception on the way leaves the hash
        // unmarked and the next call tries again. Entries already made are then kept.
        mappedHashes_.insert(hash);
    }
    ZOVBuffer key(id.issuerNameHash.bytes());
    key += ZOVBuffer(id.issuerKeyHash.bytes());
    const auto found = issuers_.find(key);
    // The certificate still belongs to issuers_; callers must not delete it.
    return found == issuers_.end() ? nullptr : found->second.get();
}

int ZOVASNOcspResponse::generate(const ZOVBuffer& requestData, const Certificate& issuerCertificate,
                                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                                 const Certificate& responderCertificate, const ZOVASNAlgorithmID&,
                                 const ZOVValidator* validator, const Factory* factory,
                                 const ZOVASNCRLContainer* crls) {
    forgetAnswer(*this);
    ZOVASNOcspRequest request;
    const ZOVASNOcspTBSRequest& asked = request.tbsRequest;
    // The order matters, as version and list are meaningful only once decoding has succeeded. An
    // empty list is refused too, because a response would have nothing to answer.
    if (zov::decodeInto(request, requestData.bytes()) != 0 || validateRequestVersion(request) != 0 ||
        asked.requestList.size() == 0) {
        // Returns the result of setting the status, so a caller sees 0 and can send this response,
        // which has no responseBytes.
        return responseStatus.set_value(OCSP_malformedRequest);
    }

    ZOVASNOcspBasicResponse basic;
    ZOVASNOcspBasicTBSResponseData& data = basic.tbsResponseData;
    ZOVASNMerinTime now;
    // Read once, so that all items of a request are judged at the same moment, which is also
    // producedAt.
    ZOV_RETURN_IF_ERROR(now.set_now());
    ZOV_RETURN_IF_ERROR(now.get_value(data.producedAt));
    for (const ZOVASNOcspRequestItem& item : asked.requestList) {
        const Certificate* const issuer = findIssuer(item.reqCert, validator, factory);
        ZOVASNOcspSingleResponse& single = *data.responses.add_child();
        // Replaces the success that an earlier item may have set. No partial answer can go out
        // with it, as responseBytes is not filled until all items are done.
        if (zov::copyInto(single.certID, item.reqCert) != 0) return responseStatus.set_value(OCSP_malformedRequest);
        ZOV_RETURN_IF_ERROR(responseStatus.set_value(OCSP_successful));
        // An unknown issuer gives an empty set of lists and so the status unknown, without failing
        // the other items. The CRLs are needed only for a known issuer; a null pointer throws at
        // that point.
        ZOV_RETURN_IF_ERROR(decideStatus(single, issuer ? listsOf(*issuer, zov::required(crls)) : Lists(), now));
        // The status is given as of the moment of answering, not as of the CRL's own thisUpdate.
        ZOVASNUtility::asncpy(single.thisUpdate, data.producedAt);
    }
    // Echoed as received, because the client compares it with the nonce it sent. It has to be
    // added before sign(), as it is part of the signed data.
    if (const auto* nonce = zov::findExtension(asked.requestExtensions.value, ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce)) {
        ZOVASNUtility::asncpy(*data.responseExtensions.value.add_child(), *nonce);
    }

    ZOV_RETURN_IF_ERROR(
        sign(basic, issuerCertificate, responderKey, signatureAlgorithm, responderCertificate, factory));
    ZOVASNBuffer der;
    ZOV_RETURN_IF_ERROR(basic.write(der));
    // Stores the complete encoding, signature and certificates included, so it follows sign().
    ZOV_RETURN_IF_ERROR(responseBytes.value.response.set_value(der.bytes()));
    return responseBytes.value.responseType.set_value(ZOVASNOID::VALUE_PKIX_AD_OCSP_basic);
}

int ZOVASNOcspResponse::generate(const ZOVBuffer& requestData, const Certificate& issuerCertificate,
                                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                                 const Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                                 const ZOVValidator* validator, const Factory* factory,
                                 const ZOVASNCertificateList* crl) {
    forgetAnswer(*this);
    ZOVASNCRLContainer crls;
    // A copy goes into the container, so the caller keeps its own CRL.
    crls.push_back(zov::copyNew<ZOVASNCertificateList>(zov::required(crl)));
    // The pointer to the container selects the overload above. The container is local, which is
    // enough because the answer has been encoded by the time the call returns.
    return generate(requestData, issuerCertificate, responderKey, signatureAlgorithm, responderCertificate, unused,
                    validator, factory, &crls);
}

int ZOVASNOcspResponse::generate(const ZOVBuffer& requestData, const Certificate& issuerCertificate,
                                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                                 const Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                                 const ZOVValidator* validator, const Factory* factory,
                                 std::vector<int> revokedSerials) {
    forgetAnswer(*this);
    // With serial numbers 5 and 9, a request for 5 is answered as revoked from now on and one for
    // 7 as good. Both need an issuer that the validator's stores contain and whose subject equals
    // that of issuerCertificate; for any other issuer the answer is unknown.
    const auto crl = makeCrl(revokedSerials, issuerCertificate, responderKey, signatureAlgorithm, factory);
    return generate(requestData, issuerCertificate, responderKey, signatureAlgorithm, responderCertificate, unused,
                    validator, factory, crl.get());
}

int ZOVASNOcspResponse::generate(const ZOVBuffer& requestData, const Certificate& issuerCertificate,
                                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                                 const Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                                 const ZOVValidator* validator, const Factory* factory,
                                 std::vector<ZOVBuffer> revokedSerials) {
    forgetAnswer(*this);
    // Serves serial numbers that do not fit an int; RFC 5280 allows up to 20 octets. Apart from
    // setSerial the path is the same as for int.
    const auto crl = makeCrl(revokedSerials, issuerCertificate, responderKey, signatureAlgorithm, factory);
    return generate(requestData, issuerCertificate, responderKey, signatureAlgorithm, responderCertificate, unused,
                    validator, factory, crl.get());
}
