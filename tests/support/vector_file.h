// Reading published test vectors in the "name = value" layout of NIST's response files.
#pragma once

#include "support/support.h"

#include <map>

namespace zovtest {

/// One case: its own fields, and those of the headings and the shared blocks before it.
struct VectorCase {
    bool has(const std::string& name) const { return fields.contains(name); }
    const std::string& text(const std::string& name) const { return fields.at(name); }
    /// A value in hexadecimal, of any number of digits, or in double quotes.
    std::string bytes(const std::string& name) const;
    unsigned int number(const std::string& name) const { return static_cast<unsigned int>(std::stoul(text(name))); }

    std::map<std::string, std::string> fields;
    std::string heading;  ///< The last line in brackets, without them.
    std::string place;    ///< The file and the line, for messages.
};

/// The blocks that have the field `marker`, from a file below vectorPath. Throws if there are none.
std::vector<VectorCase> readVectorFile(const std::string& file, const std::string& marker);

}  // namespace zovtest
