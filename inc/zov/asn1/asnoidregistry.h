// The registry of object identifiers that the library knows by name.
#pragma once

#include <zov/asn1/asnoidlist.h>
#include <zov/runtime/zovapi.h>

class ZOVASNObjectID;

namespace zov {

/// The arcs of an object identifier, borrowed. Every ZOVASNOID::VALUE_ array converts to it.
using Arcs = std::span<const unsigned int>;

}  // namespace zov

/// Constant data that any thread may use. Each row `Name` of asnoidlist.h gives the enumerator `ZOVASNOID::Name` and
/// the array `ZOVASNOID::VALUE_Name`.
// Exported member by member: an exported inline array is a unique symbol, which can pin a back end in memory.
class ZOVASNOID {
public:
#define ZOV_OID_ENUMERATOR(type, name, ...) name = type,
    enum Type : int { Unknown = 0, ZOV_KNOWN_OIDS(ZOV_OID_ENUMERATOR) };
#undef ZOV_OID_ENUMERATOR

#define ZOV_OID_ARCS(type, name, ...) static constexpr unsigned int VALUE_##name[] = {__VA_ARGS__};
    ZOV_KNOWN_OIDS(ZOV_OID_ARCS)
#undef ZOV_OID_ARCS
    static constexpr const auto& VALUE_DSA_NEW = VALUE_DSA_KEY;

    // These have no row, and so no type and no name.
    static constexpr unsigned int VALUE_ExtendedKeyUsage_IPsec_end_system[] = {1, 3, 6, 1, 5, 5, 7, 3, 5};
    static constexpr unsigned int VALUE_ExtendedKeyUsage_IPsec_tunnel[] = {1, 3, 6, 1, 5, 5, 7, 3, 6};
    static constexpr unsigned int VALUE_ExtendedKeyUsage_IPsec_user[] = {1, 3, 6, 1, 5, 5, 7, 3, 7};
    static constexpr unsigned int VALUE_ExtendedKeyUsage_iKEIntermediate[] = {1, 3, 6, 1, 5, 5, 8, 2, 2};
    static constexpr unsigned int VALUE_ExtendedKeyUsage_microsoftEFS[] = {1, 3, 6, 1, 4, 1, 311, 10, 3, 4};
    static constexpr unsigned int VALUE_ExtendedKeyUsage_microsoftSGC[] = {1, 3, 6, 1, 4, 1, 311, 10, 3, 3};
    static constexpr unsigned int VALUE_PKCS9x509Crl[] = {1, 2, 840, 113549, 1, 9, 23, 1};

    struct Row {
        Type type;
        const unsigned int* arcs;
        unsigned int count;
        const char* name;
    };
    /// Closed by a row whose `arcs` is null.
    ZOV_API static const Row oidMap[];

    /// Unknown when no row matches. An absent object answers with its DEFAULT, if it has one.
    ZOV_API static Type oid2Type(const unsigned int* arcs, unsigned int count);
    ZOV_API static Type oid2Type(const ZOVASNObjectID& oid);

    /// The name, which is never freed, or null when no row matches.
    ZOV_API static const char* oid2String(const unsigned int* arcs, unsigned int count);
    ZOV_API static const char* oid2String(const ZOVASNObjectID& oid);
    ZOV_API static const char* oid2String(Type type);

    /// False, with the outputs untouched, when no row matches. Names are case-sensitive.
    ZOV_API static bool type2oid(const unsigned int*& arcs, unsigned int& count, Type type);
    ZOV_API static bool type2oid(ZOVASNObjectID& oid, Type type);
    ZOV_API static bool string2oid(const unsigned int*& arcs, unsigned int& count, const char* name);
    ZOV_API static bool string2oid(ZOVASNObjectID& oid, const char* name);
};
