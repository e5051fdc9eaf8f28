// The table of known object identifiers, and the indexes that the compiler builds over it.
#include <zov/asn1/asnoidregistry.h>

#include <zov/asn1/asnoid.h>

#include <algorithm>
#include <array>
#include <cstring>

#define ZOV_OID_ROW(type, name, ...) {name, VALUE_##name, std::size(VALUE_##name), #name},
constexpr ZOVASNOID::Row ZOVASNOID::oidMap[] = {ZOV_KNOWN_OIDS(ZOV_OID_ROW){Unknown, nullptr, 0, nullptr}};
#undef ZOV_OID_ROW

namespace {

using Row = ZOVASNOID::Row;

// An index holds row numbers. The closing row's number means "none", so a miss yields Unknown and a null name.
using RowNumber = unsigned char;
constexpr RowNumber kNoRow{std::size(ZOVASNOID::oidMap) - 1};

constexpr auto kRowsByType = [] {
    std::array<RowNumber, 256> index{};
    index.fill(kNoRow);
    for (RowNumber row = 0; row < kNoRow; ++row) index.at(ZOVASNOID::oidMap[row].type) = row;
    return index;
}();

constexpr unsigned int kSlotBits = 10;
constexpr unsigned int kSlots = 1U << kSlotBits;

// Of arcs, not of octets, and at compile time, which the one hash of octets (zov::hashBytes) is not made for.
constexpr unsigned int firstSlot(zov::Arcs arcs) {
    unsigned int hash = 0;
    for (const unsigned int arc : arcs) hash = (hash + arc + 1) * 0x9E3779B1U;
    return hash >> (32 - kSlotBits);
}

// Open addressing in table order: of two rows with the same arcs, a probe meets the earlier one first.
constexpr auto kRowsByArcs = [] {
    std::array<RowNumber, kSlots> index{};
    index.fill(kNoRow);
    for (RowNumber row = 0; row < kNoRow; ++row) {
        unsigned int slot = firstSlot({ZOVASNOID::oidMap[row].arcs, ZOVASNOID::oidMap[row].count});
        while (index[slot] != kNoRow) slot = (slot + 1) % kSlots;
        index[slot] = row;
    }
    return index;
}();

const Row& rowOf(const unsigned int* arcs, unsigned int count) {
    if (!arcs) return ZOVASNOID::oidMap[kNoRow];
    for (unsigned int slot = firstSlot({arcs, count});; slot = (slot + 1) % kSlots) {
        const Row& row = ZOVASNOID::oidMap[kRowsByArcs[slot]];
        if (!row.arcs || std::equal(arcs, arcs + count, row.arcs, row.arcs + row.count)) return row;
    }
}

const Row& rowOf(const ZOVASNObjectID& oid) {
    const zov::Arcs arcs = oid.arcs();
    return rowOf(arcs.data(), static_cast<unsigned int>(arcs.size()));
}

const Row& rowOf(ZOVASNOID::Type type) {
    const auto number = static_cast<unsigned int>(type);
    return ZOVASNOID::oidMap[number < kRowsByType.size() ? kRowsByType[number] : kNoRow];
}

const Row& rowOf(const char* name) {
    const Row* const end = &ZOVASNOID::oidMap[kNoRow];
    if (!name) return *end;
    return *std::find_if(ZOVASNOID::oidMap, end, [name](const Row& row) { return std::strcmp(row.name, name) == 0; });
}

bool deliver(const Row& row, const unsigned int*& arcs, unsigned int& count) {
    if (!row.arcs) return false;
    arcs = row.arcs;
    count = row.count;
    return true;
}

bool deliver(const Row& row, ZOVASNObjectID& oid) { return row.arcs && oid.set_value(row.arcs, row.count) == 0; }

}  // namespace

ZOVASNOID::Type ZOVASNOID::oid2Type(const unsigned int* arcs, unsigned int count) { return rowOf(arcs, count).type; }
ZOVASNOID::Type ZOVASNOID::oid2Type(const ZOVASNObjectID& oid) { return rowOf(oid).type; }

const char* ZOVASNOID::oid2String(const unsigned int* arcs, unsigned int count) { return rowOf(arcs, count).name; }
const char* ZOVASNOID::oid2String(const ZOVASNObjectID& oid) { return rowOf(oid).name; }
const char* ZOVASNOID::oid2String(Type type) { return rowOf(type).name; }

bool ZOVASNOID::type2oid(const unsigned int*& arcs, unsigned int& count, Type type) {
    return deliver(rowOf(type), arcs, count);
}
bool ZOVASNOID::type2oid(ZOVASNObjectID& oid, Type type) { return deliver(rowOf(type), oid); }

bool ZOVASNOID::string2oid(const unsigned int*& arcs, unsigned int& count, const char* name) {
    return deliver(rowOf(name), arcs, count);
}
bool ZOVASNOID::string2oid(ZOVASNObjectID& oid, const char* name) { return deliver(rowOf(name), oid); }
