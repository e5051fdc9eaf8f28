// The directory manager of libzov8dirsvc_64.so: certificates and CRLs in the attributes of RFC 4523.
#include "connection.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <optional>
#include <unordered_set>

namespace zov::directory {
namespace {

constexpr char kSource[] = "zov8dirsvc";

constexpr char kCACertificate[] = "cACertificate;binary";
constexpr char kCrossCertificatePair[] = "crossCertificatePair;binary";
constexpr char kUserCertificate[] = "userCertificate;binary";
constexpr char kAuthorityRevocationList[] = "authorityRevocationList;binary";
constexpr char kCertificateRevocationList[] = "certificateRevocationList;binary";
constexpr char kDeltaRevocationList[] = "deltaRevocationList;binary";

// The configured directory has room for the largest CRLs in use. A host that a certificate names gets far less,
// because a message made of tiny values takes many times its size once it is parsed.
constexpr ber_len_t kMaxDirectoryMessage = 128 << 20;
constexpr ber_len_t kMaxStrangerMessage = 8 << 20;

// CertificatePair ::= SEQUENCE { issuedToThisCA [0] OPTIONAL, issuedByThisCA [1] OPTIONAL }   (X.509, 11.2.3)
struct TaggedCertificatePair : ZOVASNSequence {
    TaggedCertificatePair() { register_children(optional(issuedToThisCA), optional(issuedByThisCA)); }

    ZOVASNExplicit<ZOVASNAny, 2, 0u> issuedToThisCA;
    ZOVASNExplicit<ZOVASNAny, 2, 1u> issuedByThisCA;
};

// A bad value fails the whole lookup: leaving out the newest CRL would pass an older one off as current.
void decode(std::string_view value, ZOVASNObject& object) {
    ZOVASNCBuffer in(asBytes(value));
    const int status = object.read(in);
    if (status != 0) ZOV_THROW(ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED, "Undecodable attribute value", status);
}

Values certificatesIn(const Values& pairs) {
    Values certificates;
    const auto add = [&](const auto& half) {
        if (half.is_present()) certificates.emplace_back(asText(ZOVASNUtility::getDEREncoding(half.value).bytes()));
    };
    for (const std::string& value : pairs) {
        TaggedCertificatePair pair;
        decode(value, pair);
        add(pair.issuedToThisCA);
        add(pair.issuedByThisCA);
    }
    return certificates;
}

// A CA usually publishes its certificate both alone and in a pair, and a path builder would try it twice.
template <class Container, class Element>
Container* decodeEachOnce(const std::vector<Values>& attributes) {
    auto found = std::make_unique<Container>();
    std::unordered_set<std::string_view> seen;
    for (const Values& values : attributes) {
        for (const std::string& value : values) {
            if (!seen.insert(value).second) continue;
            auto element = std::make_unique<Element>();
            decode(value, *element);
            found->push_back(std::move(element));
        }
    }
    return found.release();
}

constexpr auto decodeCertificates = decodeEachOnce<ZOVASNCertificateContainer, ZOVASNx509Certificate>;
constexpr auto decodeCrls = decodeEachOnce<ZOVASNCRLContainer, ZOVASNCertificateList>;

std::string textOfName(const ZOVASNx500Name& name) {
    try {
        return std::string(name.getRFC2253String(false, ZOV_UTF8_STRING).view());
    } catch (const ZOVASNException& failure) {
        ZOV_THROW(ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED, "Name has no text form", failure.getError());
    }
}

// Three of the library's keywords are not the names under which directories know these types (RFC 4519).
std::string entryNameOf(const ZOVASNx500Name& name) {
    constexpr std::pair<std::string_view, std::string_view> kLdapNames[] = {
        {"T=", "title="}, {"DNQ=", "dnQualifier="}, {"GENERATION=", "generationQualifier="}};

    std::string text = textOfName(name);
    bool startsAttribute = true;
    for (size_t at = 0; at < text.size(); ++at) {
        for (const auto& [keyword, ldapName] : kLdapNames) {
            if (startsAttribute && text.compare(at, keyword.size(), keyword) == 0) {
                text.replace(at, keyword.size(), ldapName);
            }
        }
        startsAttribute = text[at] == ',' || text[at] == '+';
        if (text[at] == '\\') ++at;
    }
    return text;
}

using Url = std::unique_ptr<LDAPURLDesc, decltype(&ldap_free_urldesc)>;

Url parseUrl(const ZOVString& text) {
    // libldap works on C strings, so a NUL would cut a part short and name another host or entry.
    const bool hasNul = text.view().find('\0') != ZOVString::npos || text.view().find("%00") != ZOVString::npos;
    LDAPURLDesc* parsed = nullptr;
    const bool wellFormed = !hasNul && ldap_url_parse(text.c_str(), &parsed) == LDAP_URL_SUCCESS;
    Url url(parsed, ldap_free_urldesc);
    // No extension is known here, so a critical one forbids using the URL (RFC 4516, 2).
    if (!wellFormed || url->lud_crit_exts != 0) {
        ZOV_THROW(ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED, "Unusable LDAP URL");
    }
    return url;
}

std::string_view withoutOptions(std::string_view attribute) { return attribute.substr(0, attribute.find(';')); }

Attributes listsNamedBy(const LDAPURLDesc& url) {
    Attributes lists;
    for (const char* list : {kCertificateRevocationList, kAuthorityRevocationList, kDeltaRevocationList}) {
        bool named = !url.lud_attrs && list != kDeltaRevocationList;
        for (char** attribute = url.lud_attrs; attribute && *attribute; ++attribute) {
            named = named || equalsIgnoringCase(withoutOptions(*attribute), withoutOptions(list));
        }
        if (named) lists.push_back(list);
    }
    return lists;
}

class LdapManager final : public ZOVDIRManager {
public:
    /// It connects when it first has to.
    explicit LdapManager(const ZOVDIRConnectInfo::LDAP& info) : info_(info) {}

    void connect() { connection_.emplace(info_, kMaxDirectoryMessage); }

    ZOVDIRManager* duplicate() const override { return new LdapManager(info_); }

    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override {
        std::vector<Values> values = read(subject, {kCACertificate, kCrossCertificatePair});
        values.back() = certificatesIn(values.back());
        return decodeCertificates(values);
    }

    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override {
        return decodeCertificates(read(subject, {kUserCertificate}));
    }

    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override {
        return decodeCrls(read(issuer, {kAuthorityRevocationList}));
    }

    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override {
        return decodeCrls(read(issuer, {kCertificateRevocationList}));
    }

    // The URL comes from a certificate. It chooses the server and the entry, but never the scope or the filter.
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override {
        constexpr std::string_view kScheme = "ldap://";
        if (!equalsIgnoringCase(uri.view().substr(0, kScheme.size()), kScheme)) return new ZOVASNCRLContainer;
        const Url url = parseUrl(uri);
        const Attributes lists = listsNamedBy(*url);
        if (lists.empty()) return new ZOVASNCRLContainer;

        const char* const name = url->lud_dn ? url->lud_dn : "";
        if (!url->lud_host || *url->lud_host == '\0') return decodeCrls(read(name, lists));
        Connection stranger(anonymousAt(url->lud_host, url->lud_port), kMaxStrangerMessage);
        return decodeCrls(stranger.read(name, lists));
    }

    bool validateConnection() override {
        try {
            read("", {LDAP_NO_ATTRS});
            return true;
        } catch (const ZOVDIRException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::DIR, failure);
            return false;
        }
    }

private:
    ZOVDIRConnectInfo::LDAP anonymousAt(const char* host, int port) const {
        return {host,
                port,
                info_.getTimeout(),
                info_.getConnectTimeout(),
                false,
                "",
                ZOVASNCBuffer(),
                "",
                nullptr,
                ZOVDIRConnectInfo::VERSION_3,
                ZOVDIRConnectInfo::ERROR_LEVEL_DEFAULT};
    }

    std::vector<Values> read(const ZOVASNx500Name& name, const Attributes& attributes) {
        return read(entryNameOf(name).c_str(), attributes);
    }

    // A connection that the server closed while it lay idle gets one successor.
    std::vector<Values> read(const char* name, const Attributes& attributes) {
        for (;;) {
            const bool reused = connection_.has_value();
            if (!reused) connect();
            try {
                return connection_->read(name, attributes);
            } catch (...) {
                const bool retry = reused && connection_->wasDropped();
                connection_.reset();
                if (!retry) throw;
            }
        }
    }

    const ZOVDIRConnectInfo::LDAP info_;
    std::optional<Connection> connection_;
};

void* connectManager(void* connectInfo) {
    // libldap sets up its global options on first use, without a lock.
    [[maybe_unused]] static const int initialised = [] {
        int level = 0;
        return ldap_get_option(nullptr, LDAP_OPT_DEBUG_LEVEL, &level);
    }();

    auto manager = std::make_unique<LdapManager>(*static_cast<const ZOVDIRConnectInfo::LDAP*>(connectInfo));
    manager->connect();
    return static_cast<ZOVDIRManager*>(manager.release());
}

const ZOVLibraryManager::Registration registration("zov8dirsvc", connectManager);

}  // namespace
}  // namespace zov::directory
