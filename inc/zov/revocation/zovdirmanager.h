// Reaching an LDAP directory, through the back end zov8dirsvc.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovexception.h>

class ZOVAgent;
class ZOVASNCertificateContainer;
class ZOVASNCRLContainer;
class ZOVASNx500Name;

/// Its codes are the ZOVDIR_ERR_ block of zoverrors.h.
class ZOV_API ZOVDIRException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVDIRException", ZOVException)
};

/// The scope of the kinds of connect information.
class ZOV_API ZOVDIRConnectInfo {
public:
    enum LDAPVersion : int { VERSION_2 = 2, VERSION_3 = 3 };
    enum LDAPErrorLevel : int { ERROR_LEVEL_DEFAULT = 0 };

    class OBJECT;
    class LDAP;
};

/// Where a directory is, and who asks it.
class ZOV_API ZOVDIRConnectInfo::OBJECT {
public:
    /// The password is copied into a sensitive buffer.
    OBJECT(const ZOVConstString& host, int port, const ZOVConstString& user, const ZOVASNCBuffer& password);
    OBJECT(const OBJECT&) = default;
    OBJECT& operator=(const OBJECT&) = default;
    virtual ~OBJECT();

    /// The caller owns the copy.
    virtual OBJECT* duplicate() const = 0;
    ZOV_ROOT_IDENTITY("ZOVDIRConnectInfo::OBJECT")

    const ZOVConstString& getHost() const { return host_; }
    int getPort() const { return port_; }
    const ZOVConstString& getUser() const { return user_; }
    const ZOVBuffer& getUserPassword() const { return password_; }
    void setUserPassword(const ZOVASNCBuffer& password);

private:
    ZOVConstString host_;
    int port_;
    ZOVConstString user_;
    ZOVBuffer password_;
};

/// The connection is plain LDAP with a simple bind (RFC 4513, 5.1), so a password crosses the network in the clear.
class ZOV_API ZOVDIRConnectInfo::LDAP : public ZOVDIRConnectInfo::OBJECT {
public:
    /// `host` is a name or an address, and port 0 means 389. `user` is a distinguished name; with no user and no
    /// password the bind is anonymous. `timeout` limits each request and `connectTimeout` the connect, in seconds;
    /// 0 or less means 30. The flag, the text, the agent (not owned) and the error level are only handed to the back
    /// end, and zov8dirsvc has no use for them.
    LDAP(const ZOVConstString& host, int port, int timeout, int connectTimeout, bool flag, const ZOVConstString& user,
         const ZOVASNCBuffer& password, const ZOVConstString& text, const ZOVAgent* agent, LDAPVersion version,
         LDAPErrorLevel errorLevel);
    LDAP(const LDAP&) = default;
    LDAP& operator=(const LDAP&) = default;
    ~LDAP() override;

    LDAP* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVDIRConnectInfo::LDAP", OBJECT)

    LDAPVersion getVersion() const { return version_; }
    LDAPErrorLevel getErrorLevel() const { return errorLevel_; }
    const ZOVConstString& getText() const { return text_; }
    const ZOVAgent* getAgent() const { return agent_; }
    int getTimeout() const { return timeout_; }
    int getConnectTimeout() const { return connectTimeout_; }
    bool getFlag() const { return flag_; }

private:
    LDAPVersion version_;
    LDAPErrorLevel errorLevel_;
    ZOVConstString text_;
    const ZOVAgent* agent_;
    int timeout_;
    int connectTimeout_;
    bool flag_;
};

/// A connection to a directory, for one thread at a time.
///
/// A lookup reads the one entry of that name (RFC 4523) and gives a new container, which the caller owns; it is empty
/// if the directory does not hold the entry. Referrals are not followed. Failures throw ZOVDIRException with
/// ZOVDIR_ERR_DIR_OPEN_FAILED, ZOVDIR_ERR_INVALID_CREDENTIALS or, also for a value that does not decode,
/// ZOVDIR_ERR_QUERY_ENTRY_FAILED. A lost connection is made anew when it is next needed.
class ZOV_API ZOVDIRManager {
public:
    ZOVDIRManager() = default;
    virtual ~ZOVDIRManager();

    /// Connects and binds; the caller owns the result. Without the back end, the first call throws as
    /// ZOVLibraryManager::loadLibrary does, and later ones ZOVDIR_ERR_INVALID_IMPL_LIBRARY.
    static ZOVDIRManager* connectDIR(const ZOVDIRConnectInfo::LDAP& connectInfo);

    /// A manager with a connection of its own, which the caller owns. Never null.
    virtual ZOVDIRManager* duplicate() const = 0;
    /// cACertificate, then both halves of each crossCertificatePair; each certificate once.
    virtual ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) = 0;
    virtual ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) = 0;
    virtual ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) = 0;
    virtual ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) = 0;
    /// The CRLs and ARLs of the entry at an ldap URL (RFC 4516), or the kind that its attributes name, which may be
    /// delta CRLs; any other scheme gives none. A URL without a host means this directory. A host that it does name is
    /// asked anonymously, and its entry may take 8 MiB, where one of this directory may take 128.
    virtual ZOVASNCRLContainer* getViaURI(const ZOVString& uri) = 0;
    /// Whether the directory answers.
    virtual bool validateConnection();
    ZOV_ROOT_IDENTITY("ZOVDIRManager")
};
