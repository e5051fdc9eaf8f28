// What it takes to open or create a key database or a PKCS#12 file. These are plain values, and do not lock.
#pragma once

#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/runtime/zovdbconnectscope.h>
#include <zov/runtime/zovidentity.h>

class ZOVKRYAlgorithmFactory;

/// What all connect parameters have. Each object owns a duplicate of the factory that it is given or, for a null
/// pointer, of the process's default one.
class ZOV_API ZOVDBConnectInfo::OBJECT {
public:
    OBJECT(const ZOVConstString& name, const ZOVPasswordEncryptor& password, ConnectType type, AccessMode mode,
           const ZOVKRYAlgorithmFactory* factory, bool usePBES2);
    OBJECT(const OBJECT& other);
    OBJECT& operator=(const OBJECT& other);
    virtual ~OBJECT();

    /// A copy that the caller deletes.
    virtual OBJECT* duplicate() const = 0;
    ZOV_ROOT_IDENTITY("ZOVDBConnectInfo::OBJECT")

    const ZOVConstString& getLogicalDBName() const { return name_; }
    const ZOVPasswordEncryptor& getLogicalDBPassword() const { return password_; }
    void setLogicalDBPassword(const ZOVPasswordEncryptor& password) { password_ = password; }
    ConnectType getConnectType() const { return type_; }
    AccessMode getAccessMode() const { return mode_; }
    /// Whether the connect type asks for a new database, and whether the access mode forbids writing.
    bool createsDatabase() const { return type_ == CONNECT_NEW || type_ == CONNECT_CREATE; }
    bool isReadOnly() const { return mode_ == ACCESS_READ_ONLY; }
    /// Never null; valid until the factory is replaced.
    const ZOVKRYAlgorithmFactory* getKRYAlgorithmFactory() const { return factory_.get(); }
    void setKRYAlgorithmFactory(const ZOVKRYAlgorithmFactory* factory);
    /// Whether private keys are to be written with PBES2, and not with the older Triple-DES scheme.
    bool usesPBES2() const { return usePBES2_; }

private:
    ZOVConstString name_;
    ZOVPasswordEncryptor password_;
    ConnectType type_;
    AccessMode mode_;
    std::unique_ptr<ZOVKRYAlgorithmFactory> factory_;
    bool usePBES2_;
};

/// A database file. Each of the three file names, such as ".kdb", ".rdb" and ".crl", is meant to follow the name.
class ZOV_API ZOVDBConnectInfo::FILE : public OBJECT {
public:
    FILE(const ZOVConstString& name, const ZOVPasswordEncryptor& password, ConnectType type, AccessMode mode,
         const ZOVKRYAlgorithmFactory* factory, const ZOVConstString& keyFileName,
         const ZOVConstString& keyPairFileName, const ZOVConstString& crlFileName, bool usePBES2);

    FILE* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVDBConnectInfo::FILE", OBJECT)

    const ZOVConstString& getKeyFileName() const { return keyFileName_; }
    const ZOVConstString& getKeyPairFileName() const { return keyPairFileName_; }
    const ZOVConstString& getCRLFileName() const { return crlFileName_; }
    /// The name followed by the first file name.
    ZOVString getPath() const;

private:
    ZOVConstString keyFileName_;
    ZOVConstString keyPairFileName_;
    ZOVConstString crlFileName_;
};

/// A database image in the caller's string, which must outlive these parameters and all that is built from them.
class ZOV_API ZOVDBConnectInfo::STRING : public OBJECT {
public:
    STRING(const ZOVConstString& name, ZOVString& image, const ZOVPasswordEncryptor& password, ConnectType type,
           AccessMode mode, const ZOVKRYAlgorithmFactory* factory);
    STRING(const STRING&) = default;
    /// The object goes on referring to its own image.
    STRING& operator=(const STRING& other);

    STRING* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVDBConnectInfo::STRING", OBJECT)

    ZOVString& getImage() const { return image_; }

private:
    ZOVString& image_;
};
