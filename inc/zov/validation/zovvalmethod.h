// The settings that steer a validation, and the record of what happened during one.
#pragma once

#include <zov/ocsp/zovocspclient.h>
#include <zov/validation/zovpriorityset.h>
#include <zov/x509/x509.h>

#include <cstdint>
#include <deque>
#include <memory>

class ZOVDataSource;
class ZOVHttpCRLClient;
class ZOVKRYAlgorithmFactory;
class ZOVKRYKey;
class ZOVOcspCache;

namespace zov {

/// The fields of the validation settings that a copy takes over as they are. Whatever they point to is shared, is
/// never deleted, and must outlive the settings and their copies.
struct ValidationFields {
    /// Whether each certificate below the trust point must be known not to be revoked.
    bool revocationChecking = true;

    /// The responder to ask about every certificate; empty for none.
    ZOVBuffer ocspResponderURL;
    /// Whether to ask the responders that a certificate names, and whether before the configured one.
    bool ocspUseAIA = false;
    bool ocspAIAFirst = false;
    /// Whether requests carry a nonce, and whether a response must repeat it. Only the two together stop a replay.
    bool ocspSendNonce = false;
    bool ocspCheckNonce = false;
    int ocspNonceLength = 0;  ///< 0 means 8.
    /// With all three, requests to the configured responder are signed. Copies on other threads may share them.
    const ZOVKRYKey* ocspSigningKey = nullptr;
    const ZOVASNAlgorithmID* ocspSigningAlgorithm = nullptr;
    const ZOVASNx509Certificate* ocspSignerCertificate = nullptr;
    ZOVOcspCache* ocspCache = nullptr;  ///< Null for no caching.

    // What validations leave behind.

    ZOVString eventLog;
    ZOVString unknownRevocationSubjectNames;
    ZOVString unknownRevocationSubjectNamesNoAIA;
    ZOVString valFailSubjectNames;
    /// The outcome of the last OCSP exchange: its verdict, or the code of the step that failed.
    int ocspLastResult = 0;

    // Spare fields for a validation engine. Neither this library nor its own engine gives them a meaning.

    bool stateFlag = false;
    bool engineFlagA = false, engineFlagB = true, engineFlagC = false, engineFlagD = false, engineFlagE = false,
         engineFlagF = false, engineFlagG = false, engineFlagH = false, engineFlagI = false, engineFlagJ = false,
         engineFlagK = false, engineFlagL = false;
    int engineLimit = 10;
    int engineValue = 0;
    std::deque<bool> engineFlagStack;
};

}  // namespace zov

namespace ZOVVALMethod {

/// Settings, with every validator made from them, belong to one thread at a time; give another thread a duplicate.
class ZOV_API OBJECT : public zov::ValidationFields {
public:
    /// Copies the sets, of which any may be null. The sources in them and the factory stay the caller's, and must
    /// outlive the settings. A null factory means the process default.
    OBJECT(const ZOVPrioritySet<ZOVDataSource*>* trustPoints, const ZOVPrioritySet<ZOVDataSource*>* certificateSources,
           const ZOVPrioritySet<ZOVDataSource*>* crlSources, const ZOVKRYAlgorithmFactory* factory);
    /// The copy has sets and HTTP clients of its own.
    OBJECT(const OBJECT& other);
    OBJECT& operator=(const OBJECT&) = delete;

    /// Append the certificate's issuer, serial number and subject to one of the three lists of names.
    virtual void addUnknownRevocationSubjectNames(const ZOVASNx509Certificate& certificate);
    virtual void addUnknownRevocationSubjectNames_NOAIA(const ZOVASNx509Certificate& certificate);
    virtual void addValFailSubjectNames(const ZOVASNx509Certificate& certificate);
    /// How deep the validations of OCSP responders may nest; 5 at first. A value outside 2 to 10 is ignored.
    virtual std::int64_t getMaxRecursion();
    virtual void setMaxRecursion(int depth);
    /// Append to eventLog: a finished line, or a line with the local time that is made of the arguments.
    virtual void log(const ZOVString& line);
    virtual void log(const ZOVString& tag, const ZOVString& text);
    virtual void log(const ZOVString& tag, const ZOVString& error, const ZOVString& info,
                     const ZOVASNx509Certificate& certificate);
    virtual void log(const ZOVString& tag, const ZOVString& error, const ZOVString& info, const ZOVString& data);
    /// Forgets what validations left behind, except unknownRevocationSubjectNamesNoAIA.
    virtual void clear();
    ZOV_ROOT_IDENTITY("ZOVVALMethod::OBJECT")
    /// A copy of the same kind, which the caller owns.
    virtual OBJECT* duplicate() const;
    virtual ~OBJECT();

    /// The settings' own sets; never null.
    ZOVPrioritySet<ZOVDataSource*>* getTrustPointList() const { return &trustPointList_; }
    ZOVPrioritySet<ZOVDataSource*>* getCertDSList() const { return &certDSList_; }
    ZOVPrioritySet<ZOVDataSource*>* getCrlDSList() const { return &crlDSList_; }
    /// Never null.
    const ZOVKRYAlgorithmFactory* getKryAlgFactory() const { return kryAlgFactory_; }
    /// Stays the settings'. Without a client it throws ZOVVALException with ZOVVAL_ERR_OCSP_NO_CLIENT.
    ZOVOcspClient* getOCSPClientPtr() const;

    std::unique_ptr<ZOVOcspClient> ocspClient;          ///< Sends the OCSP requests.
    std::unique_ptr<ZOVHttpCRLClient> extraHttpClient;  ///< Spare, for a validation engine.
    ZOVASNx509Extension engineExtension;                ///< Spare, for a validation engine.

private:
    mutable ZOVPrioritySet<ZOVDataSource*> trustPointList_;
    mutable ZOVPrioritySet<ZOVDataSource*> certDSList_;
    mutable ZOVPrioritySet<ZOVDataSource*> crlDSList_;
    const ZOVKRYAlgorithmFactory* kryAlgFactory_;
    std::int64_t maxRecursion_ = 5;
};

/// The kind of settings that ZOVValidator::create takes.
class ZOV_API X509 : public OBJECT {
public:
    X509(const ZOVPrioritySet<ZOVDataSource*>* trustPoints, const ZOVPrioritySet<ZOVDataSource*>* certificateSources,
         const ZOVPrioritySet<ZOVDataSource*>* crlSources, const ZOVKRYAlgorithmFactory* factory);
    X509(const X509& other);
    ~X509() override;

    ZOV_CLASS_IDENTITY("ZOVVALMethod::X509", OBJECT)
    X509* duplicate() const override;
};

/// Differs from X509 in name only.
class ZOV_API PKIX : public X509 {
public:
    PKIX(const ZOVPrioritySet<ZOVDataSource*>* trustPoints, const ZOVPrioritySet<ZOVDataSource*>* certificateSources,
         const ZOVPrioritySet<ZOVDataSource*>* crlSources, const ZOVKRYAlgorithmFactory* factory);
    PKIX(const PKIX& other);
    ~PKIX() override;

    ZOV_CLASS_IDENTITY("ZOVVALMethod::PKIX", X509)
    PKIX* duplicate() const override;
};

}  // namespace ZOVVALMethod
