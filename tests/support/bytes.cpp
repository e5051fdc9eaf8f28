// Files, hexadecimal and PEM, without the library's help.
#include "support/support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zovtest {
namespace {

// Reads and writes files and decodes hexadecimal and PEM, with bytes carried in std::string
// throughout. Hexadecimal is strict and throws on a stray character, while Base64 skips what is
// not in its alphabet, which lets PEM bodies pass with their line breaks and padding. The last
// functions carry bytes between these strings and the library's buffers.
std::string fromBase64(std::string_view text) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned pending = 0;
    int bits = 0;
    for (const char c : text) {
        const size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) continue;
        pending = pending << 6 | static_cast<unsigned>(value);
        bits += 6;
        // Six bits come in per character and eight go out. For "TW" the values 19 and 22 make 1238
        // in 12 bits; shifting by 4 gives 77, "M", and 4 bits wait. Bits already used stay above
        // and are cut off by the cast, and a rest of under 8 bits at the end is dropped.
        if (bits >= 8) bytes += static_cast<char>(pending >> (bits -= 8));
    }
    return bytes;
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

void writeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    // Flushing here brings a late write error to light; the destructor would swallow it.
    if (!(out << content).flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> listFiles(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().native().ends_with(suffix)) paths.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps runs alike.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string fromHex(std::string_view hex) {
    std::string bytes;
    std::string pair;
    // Reading as unsigned char matters, because isspace and isxdigit are undefined for negative
    // values.
    for (const unsigned char c : hex) {
        if (std::isspace(c)) continue;
        if (!std::isxdigit(c)) throw std::runtime_error("not hexadecimal: " + std::string(hex));
        pair += static_cast<char>(c);
        // The half pair outlives white space, so "0 5" gives the byte 05.
        if (pair.size() < 2) continue;
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
        pair.clear();
    }
    if (!pair.empty()) throw std::runtime_error("odd number of digits: " + std::string(hex));
    return bytes;
}

std::string toHex(std::string_view bytes) {
    std::string hex;
    for (const unsigned char byte : bytes) hex += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    return hex;
}

std::vector<std::string> pemBodies(std::string_view text) {
    std::vector<std::string> bodies;
    for (size_t at = 0; (at = text.find("-----BEGIN ", at)) != std::string_view::npos;) {
        const size_t body = text.find('\n', at);
        // If the BEGIN line has no line break, body is npos, this search fails too, and the block
        // is reported as having no end.
        at = text.find("-----END ", body);
        if (at == std::string_view::npos) throw std::runtime_error("PEM block without an end");
        // Starting at the line break keeps the letters of the BEGIN line out of the decoding.
        bodies.push_back(fromBase64(text.substr(body, at - body)));
    }
    return bodies;
}

ZOVASNCBuffer viewOf(std::string_view bytes) { return ZOVASNCBuffer(zov::asBytes(bytes)); }
ZOVBuffer bufferOf(std::string_view bytes) { return {bytes.size(), bytes.data()}; }
std::string bytesOf(const ZOVASNCBuffer& view) { return std::string(zov::asText(view.bytes())); }
std::string bytesOf(const ZOVBuffer& buffer) { return bytesOf(buffer.get()); }

}  // namespace zovtest
