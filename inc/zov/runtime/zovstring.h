// The library's strings. Both hold bytes, NUL included, and decode nothing.
//
// They follow std::string, with these departures: a null character pointer is accepted everywhere (as the empty text,
// or giving -1 in a comparison and npos in a search), and every element access tests its index.
// Below, i and j are positions, n and m counts. A position beyond the end throws std::out_of_range.
#pragma once

#include <zov/runtime/zovapi.h>

#include <concepts>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// Supplies two byte strings: a mutable one that wraps std::string, and an immutable one whose
// copies share a mutable string through a shared_ptr. Both inherit their reading operations from a
// base template that knows its deriving class and reaches the bytes through that class's view().
// Raw character pointers first pass through textOf, which turns them into a view and a null
// pointer into the empty text, so the operations behind it meet no null. Most edits of the mutable
// string are written as one splice, which puts a text in place of a range. Views point into the
// string they came from and own nothing.
class ZOVASNCBuffer;
class ZOVConstString;
class ZOVString;

namespace zovstrstream {
class ostrstream;
}

namespace zov {

// The match is exact, so wchar_t and char8_t are refused. As the pointed-to type is deduced, a
// literal 0 never selects an overload that takes such a pointer, which keeps assign(0, 'x') a
// count and a character.
template <class C>
concept Character = std::same_as<C, char> || std::same_as<C, unsigned char> || std::same_as<C, signed char>;

// Declared here but defined after ZOVString, whose view() it needs. TextReader calls it before
// that class is complete, and argument-dependent lookup would not find it, since ZOVString lies
// outside this namespace.
inline std::string_view textOf(const ZOVString& s) noexcept;

// A non-null pointer must lead to a NUL, which ends the text. Null gives a view of "" and not a
// default view, so that even then data() is not null.
std::string_view textOf(const Character auto* t) noexcept { return t ? reinterpret_cast<const char*>(t) : ""; }

// Takes n as it stands and looks for no NUL, so n bytes must be readable: the bytes a, NUL, b with
// n = 3 give a text of three. With a null pointer n is ignored.
std::string_view textOf(const Character auto* t, size_t n) noexcept {
    return t ? std::string_view(reinterpret_cast<const char*>(t), n) : std::string_view("");
}

/// Throws std::out_of_range with the name of the operation as its text.
[[noreturn]] ZOV_API void throwOutOfRange(const char* operation);

/// The reading operations that ZOVString and ZOVConstString have in common.
template <class String>
class ZOV_API TextReader {
public:
    static constexpr size_t npos = std::string::npos;

    size_t length() const noexcept { return text().size(); }
    size_t max_size() const noexcept { return npos; }
    /// NUL-terminated, never null.
    const char* data() const noexcept { return text().data(); }

    // The view's own operator[] tests nothing, hence the check. Index 3 of a three-byte text is
    // refused too, so the terminating NUL cannot be read this way.
    char at(size_t i) const {
        if (i >= length()) throwOutOfRange("basic_string::at");
        return text()[i];
    }

    /// Bytes compare as unsigned, then the lengths decide. Only the sign of the result counts.
    int compare(const ZOVString& s) const noexcept { return text().compare(textOf(s)); }
    // Null is tested before textOf would make it the empty text. An empty string therefore gives 0
    // against "" but -1 against a null pointer.
    int compare(const Character auto* t) const noexcept { return t ? text().compare(textOf(t)) : -1; }
    // The count is cut to what follows i: on "abcdef", compare(4, 10, s) compares "ef" with s. An
    // i equal to the length selects the empty text, and a larger one throws, so the ranged forms
    // are not noexcept.
    int compare(size_t i, size_t n, const ZOVString& s) const { return text().compare(i, n, textOf(s)); }
    int compare(size_t i, size_t n, const ZOVString& s, size_t j, size_t m) const {
        return text().compare(i, n, textOf(s), j, m);
    }
    /// Looks at `t` up to its first NUL, and at no more than `m` bytes.
    int compare(size_t i, size_t n, const Character auto* t, size_t m = npos) const {
        // This comes before the range test, so a null pointer gives -1 even where i lies beyond
        // the end.
        if (!t) return -1;
        // With the bytes a, b, NUL, c and m = 4 the text is "ab", where std::string::compare would
        // take all four. strnlen also keeps the read within m bytes when there is no NUL.
        return text().compare(i, n, m == npos ? textOf(t) : textOf(t, strnlen(reinterpret_cast<const char*>(t), m)));
    }

    // Searches do not throw for a start beyond the end: the forward ones give npos, and the
    // backward ones begin at the last place possible.
    size_t find(char c, size_t i = 0) const { return text().find(c, i); }
    size_t find(const ZOVString& s, size_t i = 0) const { return text().find(textOf(s), i); }
    // The null test decides the result: as the empty text, null would be found at i. In the form
    // with n, that is the length of t, not of the range searched.
    size_t find(const Character auto* t, size_t i = 0) const { return t ? text().find(textOf(t), i) : npos; }
    size_t find(const Character auto* t, size_t i, size_t n) const { return t ? text().find(textOf(t, n), i) : npos; }

    // Here i is the highest position at which a match may begin, though the match may run past it.
    // In "abcabc", rfind("abc", 2) gives 0 and rfind("abc", 3) gives 3.
    size_t rfind(char c, size_t i = npos) const { return text().rfind(c, i); }
    size_t rfind(const ZOVString& s, size_t i = npos) const { return text().rfind(textOf(s), i); }
    size_t rfind(const Character auto* t, size_t i = npos) const { return t ? text().rfind(textOf(t), i) : npos; }
    size_t rfind(const Character auto* t, size_t i, size_t n) const { return t ? text().rfind(textOf(t, n), i) : npos; }

    // In this and the following families the argument is a set of bytes, not a sequence, and one
    // byte is matched at a time. An empty set gives npos here.
    size_t find_first_of(char c, size_t i = 0) const { return text().find_first_of(c, i); }
    size_t find_first_of(const ZOVString& s, size_t i = 0) const { return text().find_first_of(textOf(s), i); }
    size_t find_first_of(const Character auto* t, size_t i = 0) const {
        return t ? text().find_first_of(textOf(t), i) : npos;
    }
    size_t find_first_of(const Character auto* t, size_t i, size_t n) const {
        return t ? text().find_first_of(textOf(t, n), i) : npos;
    }

    // The search runs backwards from i, which is itself examined: in "abcabc", find_last_of("ab",
    // 3) gives 3 and find_last_of("ab", 2) gives 1.
    size_t find_last_of(char c, size_t i = npos) const { return text().find_last_of(c, i); }
    size_t find_last_of(const ZOVString& s, size_t i = npos) const { return text().find_last_of(textOf(s), i); }
    size_t find_last_of(const Character auto* t, size_t i = npos) const {
        return t ? text().find_last_of(textOf(t), i) : npos;
    }
    size_t find_last_of(const Character auto* t, size_t i, size_t n) const {
        return t ? text().find_last_of(textOf(t, n), i) : npos;
    }

    // Every byte lies outside an empty set, so on "abc" an empty argument gives 0, while a null
    // pointer gives npos.
    size_t find_first_not_of(char c, size_t i = 0) const { return text().find_first_not_of(c, i); }
    size_t find_first_not_of(const ZOVString& s, size_t i = 0) const { return text().find_first_not_of(textOf(s), i); }
    size_t find_first_not_of(const Character auto* t, size_t i = 0) const {
        return t ? text().find_first_not_of(textOf(t), i) : npos;
    }
    size_t find_first_not_of(const Character auto* t, size_t i, size_t n) const {
        return t ? text().find_first_not_of(textOf(t, n), i) : npos;
    }

    // For "ab" followed by two spaces, find_last_not_of(' ') gives 1. If every byte is a space it
    // gives npos, and adding 1 to that wraps to 0, the length left after trimming.
    size_t find_last_not_of(char c, size_t i = npos) const { return text().find_last_not_of(c, i); }
    size_t find_last_not_of(const ZOVString& s, size_t i = npos) const { return text().find_last_not_of(textOf(s), i); }
    size_t find_last_not_of(const Character auto* t, size_t i = npos) const {
        return t ? text().find_last_not_of(textOf(t), i) : npos;
    }
    size_t find_last_not_of(const Character auto* t, size_t i, size_t n) const {
        return t ? text().find_last_not_of(textOf(t, n), i) : npos;
    }

private:
    // The cast is valid only if String itself derives from TextReader<String>. That class must
    // supply view(), and the view must cover a NUL-terminated text, or data() breaks its promise.
    std::string_view text() const noexcept { return static_cast<const String&>(*this).view(); }
};

}  // namespace zov

/// A mutable string with value semantics.
class ZOV_API ZOVString : public zov::TextReader<ZOVString> {
public:
    ZOVString() noexcept = default;
    ZOVString(size_t n, char c) : text_(n, c) {}
    ZOVString(const ZOVString& s) = default;
    ZOVString(ZOVString&& s) noexcept = default;
    ZOVString(const ZOVString& s, size_t i, size_t n = npos) : text_(s.text_, i, n) {}
    ZOVString(const char* t);
    ZOVString(const unsigned char* t) : ZOVString(reinterpret_cast<const char*>(t)) {}
    template <zov::Character C>
    ZOVString(const C* t, size_t n) : text_(zov::textOf(t, n)) {}
    // The argument is taken by value and moved, so a temporary hands over its storage. Copying an
    // lvalue happens at the caller, outside the noexcept.
    ZOVString(std::string s) noexcept : text_(std::move(s)) {}
    ZOVString(const ZOVConstString& s);
    explicit ZOVString(std::string_view s) : text_(s) {}
    explicit ZOVString(const std::ostringstream& stream);
    /// The stream's text up to its first NUL. Leaves the stream unfrozen.
    explicit ZOVString(zovstrstream::ostrstream& stream);
    /// The unread bytes of the view.
    explicit ZOVString(const ZOVASNCBuffer& view);

    /// Valid until the string changes.
    std::string_view view() const noexcept { return text_; }
    size_t size() const noexcept { return text_.size(); }
    size_t capacity() const noexcept { return text_.capacity(); }
    bool empty() const noexcept { return text_.empty(); }
    const char* c_str() const noexcept { return text_.c_str(); }
    std::string getStr() const { return text_; }
    ZOVString duplicate() const { return *this; }
    ZOVString substr(size_t i = 0, size_t n = npos) const;
    std::ostream& display(std::ostream& out) const;
    /// Copies nothing to a null destination.
    size_t copy(char* destination, size_t n, size_t i = 0) const;

    using TextReader::at;
    // This overload would hide the inherited const one but for the using-declaration above, and
    // the const operator[] below needs that one.
    char& at(size_t i);
    // Gives a copy of the byte, not a reference. On a const string s[s.size()] throws, where
    // std::string would give a NUL.
    char operator[](size_t i) const { return at(i); }
    char& operator[](size_t i) { return at(i); }

    /// Case folding knows only the ASCII letters, and leaves this string as it is.
    ZOVString toUpper() const;
    ZOVString toLower() const;
    int compare_ignorecase(const ZOVString& s) const;
    int compare_ignorecase(size_t i, size_t n, const ZOVString& s, size_t j, size_t m) const;
    int compare_ignorecase(const zov::Character auto* t) const {
        return t ? compare_ignorecase(ZOVString(zov::textOf(t))) : -1;
    }
    size_t find_ignorecase(const ZOVString& s, size_t i = 0) const;

    ZOVString& operator=(const ZOVString& s) = default;
    ZOVString& operator=(ZOVString&& s) noexcept = default;
    ZOVString& operator=(const zov::Character auto* t) { return assign(t); }
    ZOVString& operator=(char c) { return assign(1, c); }
    ZOVString& assign(const ZOVString& s) { return *this = s; }
    ZOVString& assign(const ZOVString& s, size_t i, size_t n);
    ZOVString& assign(const zov::Character auto* t) { return splice(0, npos, zov::textOf(t)); }
    ZOVString& assign(const zov::Character auto* t, size_t n) { return splice(0, npos, zov::textOf(t, n)); }
    ZOVString& assign(size_t n, char c) { return replace(0, npos, n, c); }

    ZOVString& append(const ZOVString& s) { return splice(size(), 0, s.text_); }
    // The source range is tested by substr before the splice starts, so a bad i throws with this
    // string unchanged.
    ZOVString& append(const ZOVString& s, size_t i, size_t n) { return splice(size(), 0, s.view().substr(i, n)); }
    ZOVString& append(const zov::Character auto* t) { return splice(size(), 0, zov::textOf(t)); }
    ZOVString& append(const zov::Character auto* t, size_t n) { return splice(size(), 0, zov::textOf(t, n)); }
    // The count comes first. append('x', 3) compiles as well, but adds 120 bytes of value 3.
    ZOVString& append(size_t n, char c) { return replace(size(), 0, n, c); }
    ZOVString& operator+=(const ZOVString& s) { return append(s); }
    ZOVString& operator+=(const zov::Character auto* t) { return append(t); }
    // An integer converts to char here: s += 65 adds the letter A, not two digits.
    ZOVString& operator+=(char c) { return push_back(c); }
    ZOVString& push_back(char c);

    ZOVString& insert(size_t i, const ZOVString& s) { return splice(i, 0, s.text_); }
    ZOVString& insert(size_t i, const ZOVString& s, size_t j, size_t n);
    ZOVString& insert(size_t i, const zov::Character auto* t) { return splice(i, 0, zov::textOf(t)); }
    ZOVString& insert(size_t i, const zov::Character auto* t, size_t n) { return splice(i, 0, zov::textOf(t, n)); }
    ZOVString& insert(size_t i, size_t n, char c);

    ZOVString& replace(size_t i, size_t n, const ZOVString& s) { return splice(i, n, s.text_); }
    ZOVString& replace(size_t i, size_t n, const ZOVString& s, size_t j, size_t m);
    ZOVString& replace(size_t i, size_t n, const zov::Character auto* t) { return splice(i, n, zov::textOf(t)); }
    ZOVString& replace(size_t i, size_t n, const zov::Character auto* t, size_t m) {
        return splice(i, n, zov::textOf(t, m));
    }
    // The fill forms end here: assign(4, '-') arrives as replace(0, npos, 4, '-') and append(4,
    // '-') as replace(size(), 0, 4, '-').
    ZOVString& replace(size_t i, size_t n, size_t m, char c);

    ZOVString& erase(size_t i = 0, size_t n = npos);
    ZOVString& clear() { return erase(); }
    ZOVString& resize(size_t n, char c = '\0');
    ZOVString& reserve(size_t n);
    ZOVString& swap(ZOVString& other) noexcept;

    /// Reads up to the delimiter, which is consumed and not stored.
    std::istream& getline(std::istream& in, char delimiter = '\n');
    /// Reads one word.
    std::istream& getstring(std::istream& in);

    friend bool operator==(const ZOVString& a, const ZOVString& b) noexcept { return a.text_ == b.text_; }
    // Null equals no string, not even the empty one, and must be caught before std::string
    // measures it. The text b ends at its first NUL, so a string that contains a NUL is unequal to
    // every b.
    friend bool operator==(const ZOVString& a, const char* b) noexcept { return b && a.text_ == b; }
    // There is no form for character pointers, so s < t first builds a ZOVString from t.
    friend auto operator<=>(const ZOVString& a, const ZOVString& b) noexcept { return a.compare(b) <=> 0; }
    // The left side is taken by value, so a chain of additions can keep extending one temporary. a
    // += b is an lvalue, and without std::move the result would be copied.
    friend ZOVString operator+(ZOVString a, const ZOVString& b) { return std::move(a += b); }
    friend std::ostream& operator<<(std::ostream& out, const ZOVString& s) { return s.display(out); }

private:
    // The text may be a view of text_ itself, as in s.append(s), so it must not be read after a
    // change has moved or overwritten those bytes.
    ZOVString& splice(size_t i, size_t n, std::string_view text);
    std::string_view slice(size_t i, size_t n, const char* operation) const;

    std::string text_;
};

inline std::string_view zov::textOf(const ZOVString& s) noexcept { return s.view(); }

/// An immutable string. Copies share one body, and may be made and destroyed on different threads.
class ZOV_API ZOVConstString : public zov::TextReader<ZOVConstString> {
public:
    ZOVConstString() : ZOVConstString(ZOVString()) {}
    ZOVConstString(size_t n, char c) : ZOVConstString(ZOVString(n, c)) {}
    ZOVConstString(const char* t) : ZOVConstString(ZOVString(t)) {}
    ZOVConstString(const unsigned char* t) : ZOVConstString(ZOVString(t)) {}
    template <zov::Character C>
    ZOVConstString(const C* t, size_t n) : ZOVConstString(ZOVString(t, n)) {}
    ZOVConstString(const ZOVString& s, size_t i = 0, size_t n = npos);
    // Declaring the copy operations suppresses the implicit moves, so moving from a string copies
    // the pointer and leaves the source its body. A defaulted move would leave body_ null, and the
    // next view() would dereference it.
    ZOVConstString(const ZOVConstString& s) = default;
    ZOVConstString(const ZOVConstString& s, size_t i, size_t n = npos);
    // Only the holder changes, not the shared text. A view taken earlier dangles if this was the
    // last string to hold the old body.
    ZOVConstString& operator=(const ZOVConstString& s) = default;

    /// Valid while any copy of this string lives.
    std::string_view view() const noexcept { return body_->view(); }
    // The result has bytes of its own, so it can be changed and can outlive this string.
    ZOVString substr(size_t i = 0, size_t n = npos) const { return body_->substr(i, n); }
    std::ostream& display(std::ostream& out) const { return body_->display(out); }

    /// Here a null character pointer counts as the empty text.
    int compare_ignorecase(const ZOVConstString& s) const { return body_->compare_ignorecase(*s.body_); }
    int compare_ignorecase(size_t i, size_t n, const ZOVConstString& s, size_t j, size_t m) const {
        return body_->compare_ignorecase(i, n, *s.body_, j, m);
    }

    friend std::ostream& operator<<(std::ostream& out, const ZOVConstString& s) { return s.display(out); }

private:
    // Every reader dereferences this without a test, so each constructor has to set it; even the
    // default one goes through an empty ZOVString. The const is what lets copies share the body
    // without a lock.
    std::shared_ptr<const ZOVString> body_;
};
