// Parses name text in the code set and syntax that the first byte picks, then prints, reparses and compares it.

#include "support/names.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Pairs the parser and printer of one code set, so that printed text can go back through the
// matching parser.
struct Codeset {
    int (ZOVASNx500Name::*parse)(const ZOVASNCBuffer&);
    int (ZOVASNx500Name::*print)(ZOVASNBuffer&) const;
};

constexpr Codeset kCodesets[] = {
    {&ZOVASNx500Name::set_value_IA5, &ZOVASNx500Name::get_value_IA5},
    {&ZOVASNx500Name::set_value_UTF8, &ZOVASNx500Name::get_value_UTF8},
    {&ZOVASNx500Name::set_value_BMP, &ZOVASNx500Name::get_value_BMP},
    {&ZOVASNx500Name::set_value_Univ, &ZOVASNx500Name::get_value_Univ},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The low two bits pick the row and bit 2 the syntax: 0x05 gives row 1, UTF8, and leaves both
    // names with their default syntax.
    const Codeset& codeset = kCodesets[data[0] & 3];
    ZOVASNx500Name name, again;
    if ((data[0] & 4) == 0) {
        zovtest::useRfc2253(name);
        zovtest::useRfc2253(again);
    }
    // A failed parse must leave no children behind in the name.
    if ((name.*codeset.parse)(ZOVASNCBuffer(zov::Bytes(data + 1, size - 1))) != 0) {
        if (name.get_child_count() != 0) std::abort();
        return 0;
    }

    ZOVASNBuffer scratch, text;
    name.write(scratch);
    for (const Codeset& other : kCodesets) (name.*other.print)(scratch);
    if ((name.*codeset.print)(text) != 0 || (again.*codeset.parse)(text) != 0) return 0;
    // The reparsed name may differ from the first, but names that compare equal must have equal
    // hashes.
    if (ZOVASNx500Name::compare(name, again) == 0 && name.matching_hash() != again.matching_hash()) std::abort();
    return 0;
}
