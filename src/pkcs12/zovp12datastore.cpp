// The PKCS #12 store's life: opening, copying, committing and changing the password.
#include <zov/pkcs12/zovp12datastore.h>

#include "pkcs12/catalog.h"
#include "pkcs12/labels.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/pkcs12/zoviostream.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kSource[] = "zovp12datastore";
constexpr char kUndecodable[] = "Unable to decode PKCS12 data from file";
constexpr char kDummyName[] = "Zovix Empty KeyStore";
// It opens an existing file, but lets the record choose the encryption as for a new one.
constexpr ZOVDBConnectInfo::ConnectType kConnectOpenInProfile{3};

// The dummy CRL has a fixed layout of 892 bytes. Nothing reads the two fillers, and nothing checks its signature.
ZOVBuffer dummyCrl() {
    using namespace std::string_view_literals;
    constexpr auto kSha256WithRsa = "\x30\x0B\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B"sv;
    constexpr auto kArc999999999 = "\x83\xDC\xEB\x93\x7F"sv;
    constexpr char kFiller = 0x5A;

    std::string der("\x30\x82\x03\x78\x30\x82\x02\x62"sv);
    der.append(kSha256WithRsa);
    der.append("\x30\x1F\x31\x1D\x30\x1B\x06\x03\x55\x04\x03\x13\x14"sv).append(kDummyName);  // issuer
    der.append("\x17\x0D"sv).append("140307111111Z");                                         // thisUpdate
    der.append("\x30\x82\x02\x21\x30\x82\x02\x1D\x06\x13\x2B\x06\x01\x04"sv);                 // revokedCertificates
    der.append(kArc999999999).append(kArc999999999).append(kArc999999999);
    der.append("\x04\x82\x02\x04\x02\x82\x02\x00"sv).append(512, kFiller);
    der.append(kSha256WithRsa);
    der.append("\x03\x82\x01\x01\x00"sv).append(256, kFiller);  // signatureValue
    return ZOVBuffer(zov::asBytes(der));
}

void addDummy(ZOVASNPFX& pfx) {
    ZOVASNCertificateList crl;
    ZOVASNUtility::setDEREncoding(dummyCrl().get(), crl);
    ZOVASNBMPString name;
    ZOV_CHECK_ASN(ZOVASNUtility::friendlyName(name, kDummyName));
    ZOVASNOctetString id;
    ZOVASNUtility::setASNOctetString(id, ZOVASNUtility::getDEREncoding(crl.signatureValue));
    pfx.addCrl(crl, name, id);
}

bool isDummy(const ZOVASNP12CrlBlob& bag) {
    return zov::p12::textOfName(bag.crl.tbsCertList.issuer) == ZOVString("CN=") + kDummyName;
}

bool holdsCertificateOrKey(const ZOVASNPFX& pfx) {
    return !zov::pfx::Compact::certificates(pfx).empty() ||
           pfx.privateKeys.size() + pfx.encryptedPrivateKeys.size() > 0;
}

}  // namespace

// Opening

ZOVP12DataStoreImpl::ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, bool readOnly, bool pqc)
    : macAlgorithm_(pqc ? PQCMacAlgorithm : DefaultMacAlgorithm),
      password_(password),
      catalog_(std::make_unique<zov::p12::Catalog>(pfx_, password_)),
      readOnly_(readOnly),
      pqcMode_(pqc) {
    zov::pfx::Compact::enable(pfx_);
}

ZOVP12DataStoreImpl::ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, const char* fileName, bool readOnly,
                                         ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory, bool pqc)
    : ZOVP12DataStoreImpl(password, readOnly, pqc) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ctor(pw, filename)");
    storeFile_ = std::make_unique<BinaryFile>(fileName, readOnly);
    shareFactory(std::move(factory));
    load(Origin::kFileOrImage);
}

ZOVP12DataStoreImpl::ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, ZOVString& image, bool readOnly,
                                         ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory, bool pqc)
    : ZOVP12DataStoreImpl(password, readOnly, pqc) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ctor(pw, iostream)");
    storeFile_ = std::make_unique<BinaryBuf>(image);
    shareFactory(std::move(factory));
    load(Origin::kFileOrImage);
}

ZOVP12DataStoreImpl::ZOVP12DataStoreImpl(const ZOVDBConnectInfo::FILE& info)
    : ZOVP12DataStoreImpl(info.getLogicalDBPassword(), info.isReadOnly(), info.usesPBES2()) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ctor(conInfo)");
    storeFile_ = std::make_unique<BinaryFile>(info);
    if (const auto type = info.getConnectType();
        type == ZOVDBConnectInfo::CONNECT_CREATE || type == kConnectOpenInProfile) {
        encryptionAlgorithm_ = pqcMode_ ? PQCEncryptionAlgorithm : DefaultEncryptionAlgorithm;
    }
    ZOVDataStore::setAlgorithmFactory(info.getKRYAlgorithmFactory()->duplicate());
    load(Origin::kConnectInfo);
}

void ZOVP12DataStoreImpl::shareFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory) {
    if (!factory) factory.reset(ZOVKRYUtility::getDefaultNonFIPSAlgorithmFactory()->duplicate());
    ZOVDataStore::setAlgorithmFactory(std::move(factory));
}

void ZOVP12DataStoreImpl::load(Origin origin) try {
    ZOVBuffer image;
    if (const int status = storeFile_->read(image)) ZOV_THROW(ZOVException, status, kUndecodable);
    const zov::Bytes bytes = image.bytes();
    if (!bytes.empty() && bytes.front() != 0) return decode(image, origin);

    // A file that merely starts with a zero may be a damaged store, or something else that its owner still wants.
    const bool blank = std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
    if (readOnly_ || !blank) ZOV_THROW(ZOVException, ASN_INVALID_ENCODING, kUndecodable);
    encryptionAlgorithm_ = pqcMode_ ? PQCEncryptionAlgorithm : DefaultEncryptionAlgorithm;
    commitCurrentVersion();
} catch (const ZOVException& e) {
    ZOV_TRACE_EXCEPTION(ZOVTrace::DB, e);
    throw;
}

void ZOVP12DataStoreImpl::decode(ZOVBuffer& image, Origin origin) {
    ZOVASNOID::Type fileAlgorithm = ZOVASNOID::Unknown;
    const int status = zov::pfx::Compact::decode(pfx_, ZOVASNPFX::p12Convert2Unicode(password_.getPassword()), image,
                                                 fileAlgorithm, encryptionIterations_, macAlgorithm_, macIterations_);
    if (status != 0 && origin == Origin::kConnectInfo) ZOV_THROW(ZOVException, status, kUndecodable);
    if (status != 0) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_READ_FAILED, "Unable to decode PKCS12 data");

    // An empty store has no encrypted content, so only its MAC tells which profile it was made with.
    if (removeDummyItem() && macAlgorithm_ == DefaultMacAlgorithm) {
        encryptionAlgorithm_ = DefaultEncryptionAlgorithm;
    } else if (fileAlgorithm == ZOVASNOID::Unknown || fileAlgorithm == PQCEncryptionAlgorithm) {
        encryptionAlgorithm_ = PQCEncryptionAlgorithm;
    } else if (encryptionAlgorithm_ == ZOVASNOID::Unknown) {
        encryptionAlgorithm_ = fileAlgorithm;
    }
}

// Copying and closing

ZOVP12DataStoreImpl::ZOVP12DataStoreImpl(const ZOVP12DataStoreImpl& other)
    : ZOVP12DataStoreImpl(other.password_, other.readOnly_, other.pqcMode_) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "copy ctor");
    if (const auto& factory = other.sharedAlgorithmFactory()) ZOVDataStore::setAlgorithmFactory(factory->duplicate());
    storeFile_.reset(other.storeFile_->clone());
    encryptionAlgorithm_ = other.encryptionAlgorithm_;
    encryptionIterations_ = other.encryptionIterations_;
    macAlgorithm_ = other.macAlgorithm_;
    macIterations_ = other.macIterations_;
    pfx_ = other.pfx_;
    // Last, because the destructor also runs if this constructor throws, and must not commit half a copy.
    dirty_ = other.dirty_;
}

ZOVDataStore* ZOVP12DataStoreImpl::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "duplicate(void) const");
    if (dirty_) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "dirty duplicate not allowed");
    return new ZOVP12DataStoreImpl(*this);
}

ZOVP12DataStoreImpl::~ZOVP12DataStoreImpl() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "~ZOVP12DataStoreImpl()");
    try {
        if (dirty_ && !readOnly_) commitCurrentVersion();
    } catch (const ZOVException& e) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, e);
    } catch (...) {
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unable to commit keystore.");
    }
}

// State

bool ZOVP12DataStoreImpl::isReadOnly() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isReadOnly");
    return readOnly_ || storeFile_->isReadOnly();
}

bool ZOVP12DataStoreImpl::isEmpty() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "isEmpty");
    for (unsigned long i = 0; i < pfx_.crls.size(); ++i) {
        if (!isDummy(*pfx_.crls[i])) return false;
    }
    return !holdsCertificateOrKey(pfx_);
}

bool ZOVP12DataStoreImpl::isLoginRequired() const { return false; }
void ZOVP12DataStoreImpl::login(const ZOVPasswordEncryptor&) {}
void ZOVP12DataStoreImpl::logout() {}
ZOVString ZOVP12DataStoreImpl::getLabel() const { return {}; }

void ZOVP12DataStoreImpl::refuseIfReadOnly() const {
    if (readOnly_) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "read only");
}

zov::p12::Catalog& ZOVP12DataStoreImpl::catalog() const {
    catalog_->load();
    return *catalog_;
}

// Writing

bool ZOVP12DataStoreImpl::removeDummyItem() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "removeDummyItem");
    for (unsigned int i = 0; i < pfx_.crls.size(); ++i) {
        if (!isDummy(*pfx_.crls[i])) continue;
        pfx_.deleteCrl(i);
        return true;
    }
    return false;
}

void ZOVP12DataStoreImpl::commitCurrentVersion() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "commitCurrentVersion");
    if (readOnly_) dirty_ = false;
    refuseIfReadOnly();
    removeDummyItem();
    if (!holdsCertificateOrKey(pfx_) && pfx_.crls.size() == 0) addDummy(pfx_);

    ZOVBuffer image;
    const int status =
        zov::pfx::Compact::encode(pfx_, ZOVASNPFX::p12Convert2Unicode(password_.getPassword()), image,
                                  encryptionAlgorithm_, encryptionIterations_, macAlgorithm_, macIterations_);
    if (status != 0) ZOV_THROW(ZOVException, status, "Unabled to encode pkcs12");
    storeFile_->write(image);
    dirty_ = false;
}

void ZOVP12DataStoreImpl::setPassword(const ZOVPasswordEncryptor& oldPassword,
                                      const ZOVPasswordEncryptor& newPassword) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "setPassword");
    refuseIfReadOnly();
    if (oldPassword.getPassword() != password_.getPassword()) {
        constexpr char kRefusal[] = "Incorrect password specified, password change operation failed.";
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, kRefusal);
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_PASSWORD, kRefusal);
    }
    if (!pfx_.canChangePassword()) {
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "the file holds secrets that cannot be encrypted anew");
    }

    // The keys are about to change behind the catalog's back, and are not read through it until that is settled.
    catalog_->forget();
    ZOVASNPFX::Transaction transaction(pfx_);
    for (unsigned int i = 0; i < pfx_.encryptedPrivateKeys.size(); ++i) {
        const ZOVASNP12EncryptedPrivateKeyInfoBlob& bag = *pfx_.encryptedPrivateKeys[i];
        ZOVASNPrivateKeyInfo key(ASN_SECURE);
        ZOVKRYUtility::getPrivateKeyInfo(bag.encryptedPrivateKey, password_.getPassword().get(), key, nullptr);
        ZOVASNEncryptedPrivateKeyInfo shrouded;
        ZOVKRYUtility::getEncryptedPrivateKeyInfo(DefaultEncryptionAlgorithm, key, newPassword.getPassword().get(),
                                                  shrouded, nullptr);
        pfx_.updateEncryptedPrivateKey(i, shrouded, bag.friendlyName, bag.localKeyId);
    }

    const ZOVPasswordEncryptor previous = password_;
    try {
        password_ = newPassword;
        commitCurrentVersion();
    } catch (...) {
        password_ = previous;
        throw;
    }
    transaction.keep();
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Password updated");
}
