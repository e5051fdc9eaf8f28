// Reading published test vectors.
#include "support/vector_file.h"

#include <sstream>
#include <stdexcept>

namespace zovtest {
namespace {

using Fields = std::map<std::string, std::string>;

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    // The last index is inclusive, so the length is last + 1 - first: "  ab " has first 2 and last
    // 3, which gives 2 characters. A blank line returns early, since substr would throw on npos.
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// A bare word, such as "FAIL", is a field with an empty value.
void addField(Fields& fields, const std::string& line) {
    const size_t equals = line.find('=');
    // Only the first equals sign splits, so a value may contain more of them. A repeated name
    // overwrites the earlier value.
    fields[trimmed(line.substr(0, equals))] = equals == std::string::npos ? "" : trimmed(line.substr(equals + 1));
}

}  // namespace

std::string VectorCase::bytes(const std::string& name) const {
    const std::string& value = text(name);
    if (value.starts_with('"')) return value.substr(1, value.size() - 2);
    // An odd number of digits gets a leading zero, so "1A1" is read as "01A1".
    return fromHex(value.size() % 2 == 0 ? value : "0" + value);
}

std::vector<VectorCase> readVectorFile(const std::string& file, const std::string& marker) {
    std::vector<VectorCase> cases;
    Fields shared, block;
    std::string heading;
    // The added newlines guarantee a blank line at the end, which closes the last block.
    std::istringstream lines(readFile(vectorPath(file)) + "\n\n");
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
        line = trimmed(line);
        if (line.starts_with('#')) continue;
        if (line.starts_with('[')) {
            heading = line.substr(1, line.size() - 2);
            std::istringstream settings(heading);
            for (std::string setting; std::getline(settings, setting, ',');) addField(shared, setting);
        } else if (!line.empty()) {
            addField(block, line);
        } else if (!block.empty()) {
            const bool isCase = block.contains(marker);
            // insert keeps names that are already there, so a block's own fields win over shared
            // ones. As this also happens to a block without the marker, replacing shared below
            // loses no earlier field.
            block.insert(shared.begin(), shared.end());
            if (isCase) {
                // The zero-based number of the blank line equals the one-based number of the
                // block's last line.
                cases.push_back({std::move(block), heading, file + ":" + std::to_string(number)});
            } else {
                shared = std::move(block);
            }
            block.clear();
        }
    }
    if (cases.empty()) throw std::runtime_error("no vectors in " + file);
    return cases;
}

}  // namespace zovtest
