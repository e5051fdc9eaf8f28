// The validation settings and their event log.

#include <zov/validation/zovvalmethod.h>

#include "runtime/wallclock.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/revocation/zovhttpcrlclient.h>
#include <zov/revocation/zovvalexception.h>
#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <cstdio>

namespace ZOVVALMethod {
namespace {

// Holds the settings a validation works with, namely sources, clients, algorithm factory and
// recursion limit, and gathers what it reports as tagged text. The log overloads build on one
// another: the detailed ones assemble their text, the next adds time and tag, and the last adds
// the instance name and appends to the event log. The subject name lists use the same prefix but
// stay separate from that log. Copying gives each object its own clients, while the algorithm
// factory is shared.
constexpr char kSource[] = "zovvalmethod";

using Sources = ZOVPrioritySet<ZOVDataSource*>;

// A null pointer means no sources and gives an empty set. The set holds pointers, so the sources
// themselves are not duplicated.
Sources copyOf(const Sources* sources) { return sources ? *sources : Sources(); }

// The caller takes over the returned client; without a client the result is null.
template <class Client>
Client* duplicateOf(const std::unique_ptr<Client>& client) {
    return client ? client->duplicate() : nullptr;
}

// Gives text such as "[Issuer=]CN=A[#=]01[Subject=]CN=B", with the serial number in hexadecimal.
// Issuer and serial number together identify the certificate.
ZOVString identityOf(const ZOVASNx509Certificate& certificate) {
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    return "[Issuer=]" + ZOVASNUtility::getRFC2253String(tbs.issuer, false, ZOV_UTF8_STRING) + "[#=]" +
           ZOVUtility::binaryToHexString(ZOVASNCBuffer(tbs.serialNumber.bytes())) + "[Subject=]" +
           ZOVASNUtility::getRFC2253String(tbs.subject, false, ZOV_UTF8_STRING);
}

ZOVString localTimeNow() {
    const zov::WallClockReading reading = zov::readWallClock();
    const std::time_t now = reading.seconds;
    std::tm t{};
    zov_localtime(&now, &t);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Nothing is padded: 7
    // milliseconds after 9:05:03 reads "9:5:3.7", so the last part is a count of milliseconds, not
    // a decimal fraction.
    std::snprintf(text, sizeof text, "%d:%d:%d:%d:%d:%d.%u", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, reading.milliseconds);
    return text;
}

ZOVString entryOf(const OBJECT& settings, const ZOVString& text) {
    return "[Class=]" + settings.getInstanceName() + text;
}

}  // namespace

// Null source sets become empty ones, and a null factory is replaced by the default. The factory
// is kept as a plain pointer, so one passed in must outlive this object and its copies.
OBJECT::OBJECT(const Sources* trustPoints, const Sources* certificateSources, const Sources* crlSources,
               const ZOVKRYAlgorithmFactory* factory)
    : trustPointList_(copyOf(trustPoints)),
      certDSList_(copyOf(certificateSources)),
      crlDSList_(copyOf(crlSources)),
      kryAlgFactory_(factory ? factory : ZOVKRYUtility::getDefaultAlgorithmFactory()) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::OBJECT::ctor");
}

OBJECT::OBJECT(const OBJECT& other)
    : ValidationFields(other),
      ocspClient(duplicateOf(other.ocspClient)),
      extraHttpClient(duplicateOf(other.extraHttpClient)),
      trustPointList_(other.trustPointList_),
      certDSList_(other.certDSList_),
      crlDSList_(other.crlDSList_),
      kryAlgFactory_(other.kryAlgFactory_),
      maxRecursion_(other.maxRecursion_) {
    // An absent extension is left absent in the copy instead of being copied.
    if (other.engineExtension.is_present()) ZOVASNUtility::asncpy(engineExtension, other.engineExtension);
}

OBJECT::~OBJECT() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::OBJECT::dtor"); }

// The caller owns the result. Derived classes supply their own version, as this one would copy
// only the OBJECT part.
OBJECT* OBJECT::duplicate() const { return new OBJECT(*this); }

// The client stays owned by this object. A missing one raises an exception, so callers need not
// test for null.
ZOVOcspClient* OBJECT::getOCSPClientPtr() const {
    if (!ocspClient) ZOV_THROW(ZOVVALException, ZOVVAL_ERR_OCSP_NO_CLIENT);
    return ocspClient.get();
}

std::int64_t OBJECT::getMaxRecursion() { return maxRecursion_; }

void OBJECT::setMaxRecursion(int depth) {
    // Values outside 2 to 10 are ignored without an error: 1 or 11 leaves the previous limit in
    // force.
    if (depth >= 2 && depth <= 10) maxRecursion_ = depth;
}

void OBJECT::addUnknownRevocationSubjectNames(const ZOVASNx509Certificate& certificate) {
    unknownRevocationSubjectNames += entryOf(*this, identityOf(certificate));
}

void OBJECT::addUnknownRevocationSubjectNames_NOAIA(const ZOVASNx509Certificate& certificate) {
    unknownRevocationSubjectNamesNoAIA += entryOf(*this, identityOf(certificate));
}

void OBJECT::addValFailSubjectNames(const ZOVASNx509Certificate& certificate) {
    valFailSubjectNames += entryOf(*this, identityOf(certificate));
}

void OBJECT::log(const ZOVString& line) { eventLog += entryOf(*this, line); }

// The tag both opens and closes the text: tag "A" with text "x" ends the entry with "[A=]x[=A]"
// and a line break.
void OBJECT::log(const ZOVString& tag, const ZOVString& text) {
    log("[Time=]" + localTimeNow() + "[" + tag + "=]" + text + "[=" + tag + "]\r\n");
}

void OBJECT::log(const ZOVString& tag, const ZOVString& error, const ZOVString& info,
                 const ZOVASNx509Certificate& certificate) {
    // The certificate part gets its own closing mark, because identityOf itself produces several
    // tagged fields.
    log(tag, "[Error=]" + error + "[Info=]" + info + "[Cert=]" + identityOf(certificate) + "[=Cert]");
}

void OBJECT::log(const ZOVString& tag, const ZOVString& error, const ZOVString& info, const ZOVString& data) {
    log(tag, "[Error=]" + error + "[Info=]" + info + "[Data=]" + data);
}

void OBJECT::clear() {
    eventLog = unknownRevocationSubjectNames = valFailSubjectNames = ZOVString();
    stateFlag = false;
    ocspLastResult = 0;
}

X509::X509(const Sources* trustPoints, const Sources* certificateSources, const Sources* crlSources,
           const ZOVKRYAlgorithmFactory* factory)
    : OBJECT(trustPoints, certificateSources, crlSources, factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::X509::ctor");
}
X509::X509(const X509& other) : OBJECT(other) { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::X509::ctor"); }
X509::~X509() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::X509::dtor"); }
// Returns the derived type, so that duplicating through it keeps an X509 an X509.
X509* X509::duplicate() const { return new X509(*this); }

PKIX::PKIX(const Sources* trustPoints, const Sources* certificateSources, const Sources* crlSources,
           const ZOVKRYAlgorithmFactory* factory)
    : X509(trustPoints, certificateSources, crlSources, factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::PKIX::ctor");
}
PKIX::PKIX(const PKIX& other) : X509(other) { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::PKIX::ctor"); }
PKIX::~PKIX() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVVALMethod::PKIX::dtor"); }
PKIX* PKIX::duplicate() const { return new PKIX(*this); }

}  // namespace ZOVVALMethod
