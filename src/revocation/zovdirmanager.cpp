// Connect information, and the loading of the directory back end.
#include <zov/revocation/zovdirmanager.h>

#include "runtime/backend.h"

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Holds the settings of a directory connection and passes them to connectBackEnd, which gives the
// ZOVDIRManager that carries out the look-ups. The settings are complete once constructed, apart
// from a password that may be set later.
constexpr char kSource[] = "zovdirmanager";

}  // namespace

ZOVDIRConnectInfo::OBJECT::OBJECT(const ZOVConstString& host, int port, const ZOVConstString& user,
                                  const ZOVASNCBuffer& password)
    : host_(host), port_(port), user_(user), password_(password.bytes(), ASN_SECURE) {}

ZOVDIRConnectInfo::OBJECT::~OBJECT() = default;

// Builds a new buffer, so that the new password carries the ASN_SECURE flag just as the one from
// the constructor does.
void ZOVDIRConnectInfo::OBJECT::setUserPassword(const ZOVASNCBuffer& password) {
    password_ = ZOVBuffer(password.bytes(), ASN_SECURE);
}

ZOVDIRConnectInfo::LDAP::LDAP(const ZOVConstString& host, int port, int timeout, int connectTimeout, bool flag,
                              const ZOVConstString& user, const ZOVASNCBuffer& password, const ZOVConstString& text,
                              const ZOVAgent* agent, LDAPVersion version, LDAPErrorLevel errorLevel)
    : OBJECT(host, port, user, password),
      version_(version),
      errorLevel_(errorLevel),
      text_(text),
      agent_(agent),
      timeout_(timeout),
      connectTimeout_(connectTimeout),
      flag_(flag) {}

ZOVDIRConnectInfo::LDAP::~LDAP() = default;

// Copies as LDAP, so the version, timeouts and text that OBJECT lacks are kept.
ZOVDIRConnectInfo::LDAP* ZOVDIRConnectInfo::LDAP::duplicate() const { return new LDAP(*this); }

ZOVDIRManager::~ZOVDIRManager() = default;

ZOVDIRManager* ZOVDIRManager::connectDIR(const ZOVDIRConnectInfo::LDAP& connectInfo) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRManager::connectDIR");
    return zov::connectBackEnd<ZOVDIRManager, ZOVDIRException>("zov8dirsvc", &connectInfo,
                                                               {kSource, ZOVDIR_ERR_INVALID_IMPL_LIBRARY});
}

// Contacts nothing, so true from here does not show that the directory can be reached.
bool ZOVDIRManager::validateConnection() { return true; }
