// Mutations of whole ASN.1 elements, for the targets that read DER: including this file is all it takes.
// A mutation of plain bytes that changes a size breaks every enclosing length, and so never passes the decoder.
#pragma once

#include "support/der.h"

#include <cstdint>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t capacity);

namespace zovtest {

/// Where the elements of an encoding lie, those inside octet and bit strings too.
class ElementMap {
public:
    explicit ElementMap(zov::Bytes encoding) : bytes_(zov::asText(encoding)) {
        // Some targets take text or a database as well, which would pass for a run of odd elements.
        if (bytes_.starts_with('\x30')) scan(0, bytes_.size(), kNone);
    }

    std::size_t size() const { return elements_.size(); }
    unsigned char identifier(std::size_t index) const { return octet(elements_[index].start); }
    std::string whole(std::size_t index) const { return slice(elements_[index].start, elements_[index].end); }
    std::string content(std::size_t index) const { return slice(elements_[index].content, elements_[index].end); }

    /// The encoding with other bytes in the place of one element, and the lengths around it made to fit.
    std::string replacing(std::size_t index, const std::string& bytes) const {
        const Element& old = elements_[index];
        if (old.parent == kNone) return slice(0, old.start) + bytes + slice(old.end, bytes_.size());
        const Element& parent = elements_[old.parent];
        const std::string content = slice(parent.content, old.start) + bytes + slice(old.end, parent.end);
        return replacing(old.parent, tlv(identifier(old.parent), content));
    }

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    struct Element {
        std::size_t start, content, end, parent;
    };

    unsigned char octet(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    std::string slice(std::size_t from, std::size_t to) const { return bytes_.substr(from, to - from); }

    void scan(std::size_t start, std::size_t end, std::size_t parent) {
        while (start + 2 <= end) {
            const unsigned char tag = octet(start);
            std::size_t content = start + 2, length = octet(start + 1);
            if (length >= 0x80) {
                const std::size_t count = length - 0x80;
                if (count == 0 || count > 2 || count > end - content) return;
                for (length = 0; content < start + 2 + count; ++content) length = length << 8 | octet(content);
            }
            if (length > end - content) return;
            elements_.push_back({start, content, content + length, parent});
            start = content + length;
            const std::size_t unusedBitsOctet = tag == 0x03 ? 1 : 0;
            if ((tag & 0x20) != 0 || tag == 0x03 || tag == 0x04) scan(content + unusedBitsOctet, start, size() - 1);
        }
    }

    std::string bytes_;
    std::vector<Element> elements_;
};

inline std::string mutatedBytes(std::string bytes) {
    const std::size_t size = bytes.size();
    bytes.resize(size + 32);
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), size, bytes.size()));
    return bytes;
}

inline std::string mutatedElement(const ElementMap& map, std::size_t index, std::minstd_rand& random) {
    const unsigned char tag = map.identifier(index);
    const std::string whole = map.whole(index), content = map.content(index);
    switch (random() % 12) {
        case 0: return "";
        case 1: return whole + whole;
        case 2: return tlv(tag, "");
        case 3: return tlv(static_cast<unsigned char>((tag & 0xE0) | random() % 31), content);
        case 4: return map.whole(random() % map.size());
        case 5: return static_cast<char>(tag | 0x20) + ("\x80" + (tag & 0x20 ? content : whole)) + std::string(2, '\0');
        default: return tlv(tag, mutatedBytes(content));
    }
}

/// The size of the result, or 0 if it has no room.
inline std::size_t deliver(const std::string& result, std::uint8_t* out, std::size_t capacity) {
    return result.size() > capacity ? 0 : result.copy(reinterpret_cast<char*>(out), result.size());
}

}  // namespace zovtest

// NOLINTBEGIN(misc-definitions-in-headers): each target is one source file.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t capacity,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    const zovtest::ElementMap map({data, size});
    if (map.size() > 0 && random() % 4 != 0) {
        const std::size_t index = random() % map.size();
        const std::string result = map.replacing(index, mutatedElement(map, index, random));
        if (const std::size_t written = zovtest::deliver(result, data, capacity)) return written;
    }
    return LLVMFuzzerMutate(data, size, capacity);
}

/// Puts an element of the second input beside one of the first, or in its place; of the same type where one is found.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                                                 std::size_t capacity, unsigned int seed) {
    std::minstd_rand random(seed);
    const zovtest::ElementMap host({first, firstSize}), donor({second, secondSize});
    if (host.size() == 0 || donor.size() == 0) return 0;
    const std::size_t place = random() % host.size();
    std::size_t graft = random() % donor.size();
    for (int tries = 0; tries < 8 && donor.identifier(graft) != host.identifier(place); ++tries) {
        graft = random() % donor.size();
    }
    const std::string kept = random() % 2 == 0 ? host.whole(place) : "";
    return zovtest::deliver(host.replacing(place, kept + donor.whole(graft)), out, capacity);
}
// NOLINTEND(misc-definitions-in-headers)
