// The library's strings.
#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zovstring.h>
#include <zov/runtime/zovstrstream.h>

#include <stdexcept>

// Wraps a standard string in an interface that names the failing operation when a position is out
// of range. Methods that take part of another string cut it with slice(), which checks the
// position, and put it in place with splice(). Operations that ignore case work on lower-case
// copies.
void zov::throwOutOfRange(const char* operation) { throw std::out_of_range(operation); }

ZOVString::ZOVString(const char* t) : text_(zov::textOf(t)) {}

ZOVString::ZOVString(const ZOVConstString& s) : text_(s.view()) {}

ZOVString::ZOVString(const std::ostringstream& stream) : text_(stream.str()) {}

// The text is copied first; only then does freeze(false) give the stream its memory back.
ZOVString::ZOVString(zovstrstream::ostrstream& stream) : text_(stream.str()) { stream.freeze(false); }

ZOVString::ZOVString(const ZOVASNCBuffer& view) : text_(zov::textOf(view.data, view.data_len)) {}

std::string_view ZOVString::slice(size_t i, size_t n, const char* operation) const {
    // A position equal to the size is allowed and gives an empty slice. The count is clipped: from
    // 5 characters, i = 3 and n = 10 give 2. The result points into this string and lasts no
    // longer than its text.
    if (i > size()) zov::throwOutOfRange(operation);
    return view().substr(i, n);
}

ZOVString& ZOVString::splice(size_t i, size_t n, std::string_view text) {
    text_.replace(i, n, text);
    return *this;
}

ZOVString ZOVString::substr(size_t i, size_t n) const { return ZOVString(slice(i, n, "basic_string::substr")); }

std::ostream& ZOVString::display(std::ostream& out) const { return out << text_; }

size_t ZOVString::copy(char* destination, size_t n, size_t i) const {
    // Writes no terminating zero; the caller must add one at the returned count.
    return destination ? text_.copy(destination, n, i) : 0;
}

char& ZOVString::at(size_t i) {
    // Stricter than slice(): the position just past the end holds no character to refer to.
    if (i >= size()) zov::throwOutOfRange("basic_string::at");
    return text_[i];
}

ZOVString ZOVString::toUpper() const {
    ZOVString folded = *this;
    for (char& c : folded.text_) c = zov::toUpperAscii(c);
    return folded;
}

ZOVString ZOVString::toLower() const {
    ZOVString folded = *this;
    for (char& c : folded.text_) c = zov::toLowerAscii(c);
    return folded;
}

// Folding to lower case also decides the order: '_' (95) sorts before 'B', which counts as 'b'
// (98).
int ZOVString::compare_ignorecase(const ZOVString& s) const { return toLower().compare(s.toLower()); }

int ZOVString::compare_ignorecase(size_t i, size_t n, const ZOVString& s, size_t j, size_t m) const {
    return toLower().compare(i, n, s.toLower(), j, m);
}

// Folding replaces characters one for one, so a position found in the copy holds for the original.
size_t ZOVString::find_ignorecase(const ZOVString& s, size_t i) const { return toLower().find(s.toLower(), i); }

ZOVString& ZOVString::assign(const ZOVString& s, size_t i, size_t n) {
    // Replaces the whole text: "abcdef" with i = 2 and n = 3 leaves "cde".
    return splice(0, npos, s.slice(i, n, "basic_string::assign"));
}

ZOVString& ZOVString::push_back(char c) {
    text_.push_back(c);
    return *this;
}

ZOVString& ZOVString::insert(size_t i, const ZOVString& s, size_t j, size_t n) {
    return splice(i, 0, s.slice(j, n, "basic_string::insert"));
}

ZOVString& ZOVString::insert(size_t i, size_t n, char c) {
    // Checked here although replace() checks again, so that the exception names insert.
    if (i > size()) zov::throwOutOfRange("basic_string::insert");
    return replace(i, 0, n, c);
}

ZOVString& ZOVString::replace(size_t i, size_t n, const ZOVString& s, size_t j, size_t m) {
    return splice(i, n, s.slice(j, m, "basic_string::replace"));
}

ZOVString& ZOVString::replace(size_t i, size_t n, size_t m, char c) {
    if (i > size()) zov::throwOutOfRange("basic_string::replace");
    text_.replace(i, n, m, c);
    return *this;
}

ZOVString& ZOVString::erase(size_t i, size_t n) {
    if (i > size()) zov::throwOutOfRange("basic_string::erase");
    text_.erase(i, n);
    return *this;
}

ZOVString& ZOVString::resize(size_t n, char c) {
    text_.resize(n, c);
    return *this;
}

ZOVString& ZOVString::reserve(size_t n) {
    text_.reserve(n);
    return *this;
}

ZOVString& ZOVString::swap(ZOVString& other) noexcept {
    text_.swap(other.text_);
    return *this;
}

std::istream& ZOVString::getline(std::istream& in, char delimiter) { return std::getline(in, text_, delimiter); }

std::istream& ZOVString::getstring(std::istream& in) { return in >> text_; }

ZOVConstString::ZOVConstString(const ZOVString& s, size_t i, size_t n)
    : body_(std::make_shared<const ZOVString>(s, i, n)) {}

// A range that covers the whole string shares the body instead of copying it, which works because
// the body is const. For "abc", (0, 3) shares and (1, 2) makes a new string.
ZOVConstString::ZOVConstString(const ZOVConstString& s, size_t i, size_t n)
    : body_(i == 0 && n >= s.length() ? s.body_ : std::make_shared<const ZOVString>(*s.body_, i, n)) {}
