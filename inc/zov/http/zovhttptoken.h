// The words and signs into which an HTTP response is cut.
#pragma once

#include <zov/runtime/zovstring.h>

#include <iosfwd>

// clang-format off
/// The symbols in the order of their values. The tokeniser gives none after `number`, nor `eq`, `rbrace` or `ctl`.
#define ZOV_HTTP_SYMBOLS(X) \
    X(unknown) X(lparen) X(rparen) X(lt) X(gt) X(at) X(comma) X(semicolon) X(colon) X(slash) X(backslash) \
    X(lsqbracket) X(rsqbracket) X(question_mark) X(eq) X(lbrace) X(rbrace) X(dot) X(quote) X(token) X(space) X(tab) \
    X(cr) X(lf) X(ctl) X(number) X(comment) X(http_get) X(http_head) X(http_post) X(http_put) X(http_delete) \
    X(http_trace) X(http_connect) X(http) X(http_version_1_0) X(http_version_1_1) X(status_code) X(reason_phrase) \
    X(cache_control) X(connection) X(date) X(pragma) X(trailer) X(transfer_encoding) X(upgrade) X(via) X(warning) \
    X(accept_ranges) X(age) X(etag) X(location) X(proxy_authenticate) X(retry_after) X(server) X(vary) \
    X(www_authenticate) X(allow) X(content_encoding) X(content_language) X(content_length) X(content_location) \
    X(content_md5) X(content_range) X(content_type) X(expires) X(last_modified) X(extension_header) X(no_cache) \
    X(no_store) X(max_age) X(min_fresh) X(no_transform) X(only_if_cached) X(cache_extension) X(cache_public) \
    X(cache_private) X(must_revalidate) X(proxy_revalidate) X(s_maxage) X(close) X(persistent) X(chunked)
// clang-format on

#define ZOV_HTTP_SYMBOL_ENUMERATOR(name) name,
enum class ZOVSymbol : int { ZOV_HTTP_SYMBOLS(ZOV_HTTP_SYMBOL_ENUMERATOR) };
#undef ZOV_HTTP_SYMBOL_ENUMERATOR

/// A symbol, with the text of a word or the value of a number.
class ZOV_API ZOVToken {
public:
    ZOVToken();

    /// Back to `unknown`, without a value.
    void reset();
    void setSymbol(ZOVSymbol symbol);
    ZOVSymbol getSymbol() const;
    /// Each leaves the other value as it is.
    void setValue(long value);
    void setValue(const char* value);
    bool hasValue() const;
    long number() const;
    /// Never null; valid until the token changes.
    const char* string() const;

    /// Compares only the symbols.
    bool operator==(const ZOVToken& other) const;
    void dump(std::iostream& out) const;

private:
    ZOVSymbol symbol_ = ZOVSymbol::unknown;
    bool hasValue_ = false;
    ZOVString string_;
    long number_ = 0;
};
