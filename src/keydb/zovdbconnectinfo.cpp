// The connect parameters.
#include <zov/keydb/zovdbconnectinfo.h>

#include <zov/crypto/zovkryutility.h>

ZOVDBConnectInfo::OBJECT::OBJECT(const ZOVConstString& name, const ZOVPasswordEncryptor& password, ConnectType type,
                                 AccessMode mode, const ZOVKRYAlgorithmFactory* factory, bool usePBES2)
    : name_(name), password_(password), type_(type), mode_(mode), usePBES2_(usePBES2) {
    setKRYAlgorithmFactory(factory);
}

ZOVDBConnectInfo::OBJECT::OBJECT(const OBJECT& other)
    : OBJECT(other.name_, other.password_, other.type_, other.mode_, other.factory_.get(), other.usePBES2_) {}

ZOVDBConnectInfo::OBJECT::~OBJECT() = default;

ZOVDBConnectInfo::OBJECT& ZOVDBConnectInfo::OBJECT::operator=(const OBJECT& other) {
    if (this == &other) return *this;
    setKRYAlgorithmFactory(other.factory_.get());
    password_ = other.password_;
    name_ = other.name_;
    type_ = other.type_;
    mode_ = other.mode_;
    usePBES2_ = other.usePBES2_;
    return *this;
}

void ZOVDBConnectInfo::OBJECT::setKRYAlgorithmFactory(const ZOVKRYAlgorithmFactory* factory) {
    factory_.reset((factory ? factory : ZOVKRYUtility::getDefaultAlgorithmFactory())->duplicate());
}

ZOVDBConnectInfo::FILE::FILE(const ZOVConstString& name, const ZOVPasswordEncryptor& password, ConnectType type,
                             AccessMode mode, const ZOVKRYAlgorithmFactory* factory, const ZOVConstString& keyFileName,
                             const ZOVConstString& keyPairFileName, const ZOVConstString& crlFileName, bool usePBES2)
    : OBJECT(name, password, type, mode, factory, usePBES2),
      keyFileName_(keyFileName),
      keyPairFileName_(keyPairFileName),
      crlFileName_(crlFileName) {}

ZOVDBConnectInfo::FILE* ZOVDBConnectInfo::FILE::duplicate() const { return new FILE(*this); }

ZOVString ZOVDBConnectInfo::FILE::getPath() const {
    return std::string(getLogicalDBName().view()).append(keyFileName_.view());
}

ZOVDBConnectInfo::STRING::STRING(const ZOVConstString& name, ZOVString& image, const ZOVPasswordEncryptor& password,
                                 ConnectType type, AccessMode mode, const ZOVKRYAlgorithmFactory* factory)
    : OBJECT(name, password, type, mode, factory, false), image_(image) {}

ZOVDBConnectInfo::STRING& ZOVDBConnectInfo::STRING::operator=(const STRING& other) {
    OBJECT::operator=(other);
    return *this;
}

ZOVDBConnectInfo::STRING* ZOVDBConnectInfo::STRING::duplicate() const { return new STRING(*this); }
