// A view of text in any of the code sets that names are written in.
#pragma once

#include <zov/runtime/zovapi.h>

namespace zov {

/// The bytes in a code unit. The bytes of a UTF-8 sequence count as units, none of which equals an ASCII character.
enum UnitWidth : unsigned int { kByteUnits = 1, kBmpUnits = 2, kUniversalUnits = 4 };

/// Borrowed big-endian code units. A partial unit at the end is no part of the text.
class NameText {
public:
    explicit NameText(Bytes bytes, UnitWidth width = kByteUnits) noexcept
        : NameText(bytes.data(), bytes.size() / width, width) {}

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    UnitWidth width() const noexcept { return width_; }
    Bytes bytes() const noexcept { return {data_, size_ * width_}; }

    char32_t operator[](std::size_t i) const noexcept {
        if (width_ == kByteUnits) return data_[i];
        char32_t unit = 0;
        for (unsigned int byte = 0; byte < width_; ++byte) unit = unit << 8 | data_[i * width_ + byte];
        return unit;
    }

    NameText first(std::size_t count) const noexcept { return {data_, count, width_}; }
    NameText from(std::size_t start) const noexcept { return {data_ + start * width_, size_ - start, width_}; }

    NameText withoutLeadingSpaces() const noexcept {
        std::size_t start = 0;
        while (start < size_ && (*this)[start] == ' ') ++start;
        return from(start);
    }

private:
    NameText(const unsigned char* data, std::size_t size, UnitWidth width) noexcept
        : data_(data), size_(size), width_(width) {}

    const unsigned char* data_;
    std::size_t size_;
    UnitWidth width_;
};

}  // namespace zov
