// Loading libcurl at run time, and one transfer through it.
#include <zov/http/zovthincurl.h>

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovsafeptr.h>
#include <zov/runtime/zovsystem.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr char kSource[] = "zovhttpclient";
constexpr char kNoLoad[] = "__THINCURL__NOLOAD__";
constexpr const char* kLibraryNames[] = {"libcurl.so.4",    "libcurl.so.3",    "libcurl.so",
                                         "libcurl.4.dylib", "libcurl.3.dylib", "libcurl.dylib"};
constexpr long kLongestMaxAge = 7200;

// The little of libcurl's stable binary interface that is used here, so that building needs none of its headers.
enum CurlOption : int {
    kTimeout = 13,
    kPost = 47,
    kPostFieldSize = 60,
    kHttpGet = 80,
    kMaxFileSize = 114,
    kWriteData = 10001,
    kUrl = 10002,
    kProxy = 10004,
    kPostFields = 10015,
    kHttpHeader = 10023,
    kWriteFunction = 20011,
};
constexpr long kGlobalAll = 3;
constexpr int kInfoResponseCode = 2097154;
constexpr int kCouldNotConnect = 7;
constexpr int kFileSizeExceeded = 63;
constexpr unsigned int kPlainHeader = 1;
constexpr int kLastRequest = -1;

// How libcurl's description of a header begins.
struct CurlHeader {
    const char* name;
    const char* value;
};

// Before version 7.84, libcurl's global set-up and clean-up are not thread-safe.
std::mutex globalStateMutex;

struct Unload {
    void operator()(void* handle) const { zov_free_library(handle); }
};
using LibraryHandle = std::unique_ptr<void, Unload>;
using CurlHandle = std::unique_ptr<void, void (*)(void*)>;

LibraryHandle tryLoading(const char* name) {
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Trying : " << name);
    void* handle = nullptr;
    if (zov_load_library(name, &handle) == 0) return LibraryHandle(handle);
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Failed to open CURL shared library: attempt");
    return nullptr;
}

LibraryHandle load(const ZOVString& preferred) {
    LibraryHandle handle = preferred.empty() ? nullptr : tryLoading(preferred.c_str());
    for (const char* name : kLibraryNames) {
        if (!handle) handle = tryLoading(name);
    }
    if (handle) return handle;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Failed to open CURL shared library: fatal");
    ZOV_THROW(ZOVException, ZOV_ERR_LOAD_LIBRARY_FAILED);
}

// Collects a body. Before version 8.4, libcurl's own limit sees only a declared length.
struct BodySink {
    ZOVString& body;
    size_t room;
    bool overflowed = false;
    std::exception_ptr failure = nullptr;

    // A short count makes libcurl give up; an exception must not pass through its frames.
    static size_t write(char* bytes, size_t size, size_t count, void* target) noexcept {
        BodySink& sink = *static_cast<BodySink*>(target);
        const size_t length = size * count;
        if (length > sink.room) {
            sink.overflowed = true;
            return 0;
        }
        try {
            sink.body.append(bytes, length);
        } catch (...) {
            sink.failure = std::current_exception();
            return 0;
        }
        sink.room -= length;
        return length;
    }
};

// One directive of a Cache-Control field: its name, and its argument as it stands, quotes included.
struct Directive {
    std::string_view name, argument;
};

constexpr std::string_view kWhitespace = " \t";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// Calls `use` for each directive of a Cache-Control field (RFC 9111, 5.2). A comma inside a quoted argument
// separates nothing, so that no directive is read out of another's argument.
template <class Use>
void forEachDirective(std::string_view field, Use use) {
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= field.size(); ++i) {
        if (i < field.size()) {
            const char c = field[i];
            if (quoted && c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') quoted = !quoted;
            if (quoted || c != ',') continue;
        }
        const std::string_view member = field.substr(start, i - start);
        start = i + 1;
        const size_t equals = member.find('=');
        const std::string_view name = trimmed(member.substr(0, equals));
        if (!name.empty()) use(Directive{name, equals == std::string_view::npos ? "" : member.substr(equals + 1)});
    }
}

// What the Cache-Control fields and the Age field of a reply say of the time that a cache may keep it.
struct Freshness {
    bool noStore = false;
    std::optional<long> maxAge;  // The first max-age (RFC 9111, 4.2.1), within the range of an int.
    long age = 0;                // Seconds that caches before us already held it (RFC 9111, 5.1).

    void readCacheControl(std::string_view field) {
        forEachDirective(field, [&](const Directive& directive) {
            if (zov::equalsIgnoringCase(directive.name, "no-store")) noStore = true;
            if (maxAge || !zov::equalsIgnoringCase(directive.name, "max-age")) return;
            // Up to the first character that is not a digit, as it has always been read; one without a number is
            // no max-age.
            const std::string argument(directive.argument);
            char* end = nullptr;
            const long seconds = std::strtol(argument.c_str(), &end, 10);
            if (end != argument.c_str()) maxAge = std::clamp<long>(seconds, INT_MIN, INT_MAX);
        });
    }

    // The first member of a list, and nothing that is not a non-negative integer: a cache ignores an invalid Age
    // (RFC 9111, 5.1), and takes one too large for it as the largest that it holds (RFC 9111, 1.2.2).
    void readAge(std::string_view field) {
        const std::string_view first = trimmed(field.substr(0, field.find(',')));
        if (first.empty() || first.find_first_not_of("0123456789") != std::string_view::npos) return;
        long seconds = 0;
        for (const char digit : first) seconds = std::min<long>(seconds * 10 + (digit - '0'), INT_MAX);
        age = seconds;
    }

    // The seconds left to the reply (RFC 9111, 4.2.3), at most kLongestMaxAge; 0 without a max-age. A reply that may
    // not be stored, or that is stale already, gives a negative number, so that no cache keeps it.
    int secondsLeft() const {
        if (noStore) return -1;
        if (!maxAge) return 0;
        const long left = *maxAge - age;
        if (left == 0) return -1;
        return static_cast<int>(std::clamp<long>(left, INT_MIN, kLongestMaxAge));
    }
};

}  // namespace

/// libcurl, loaded and set up.
class __attribute__((visibility("hidden"))) zovThinCURL::Library {
public:
    explicit Library(const ZOVString& preferred) : handle_(load(preferred)) {
        require(globalInit, "curl_global_init");
        require(easyInit, "curl_easy_init");
        require(easySetopt, "curl_easy_setopt");
        require(easyPerform, "curl_easy_perform");
        require(easyStrerror, "curl_easy_strerror");
        require(easyCleanup, "curl_easy_cleanup");
        require(globalCleanup, "curl_global_cleanup");
        require(slistAppend, "curl_slist_append");
        require(slistFreeAll, "curl_slist_free_all");
        bind(easyHeader, "curl_easy_header");
        require(easyGetinfo, "curl_easy_getinfo");
        const std::lock_guard lock(globalStateMutex);
        globalInit(kGlobalAll);
    }
    ~Library() {
        const std::lock_guard lock(globalStateMutex);
        globalCleanup();
    }

    // Every Cache-Control field counts, since a no-store may come in any of them.
    int maxAgeOf(void* transfer) const {
        if (!easyHeader) return 0;
        Freshness freshness;
        CurlHeader* header = nullptr;
        for (size_t index = 0; easyHeader(transfer, "Cache-Control", index, kPlainHeader, kLastRequest, &header) == 0;
             ++index) {
            freshness.readCacheControl(zov::textOf(header->value));
        }
        if (easyHeader(transfer, "Age", 0, kPlainHeader, kLastRequest, &header) == 0) {
            freshness.readAge(zov::textOf(header->value));
        }
        return freshness.secondsLeft();
    }

    int (*globalInit)(long flags) = nullptr;
    void* (*easyInit)() = nullptr;
    int (*easySetopt)(void* transfer, CurlOption option, ...) = nullptr;  // It reads every number as a long.
    int (*easyPerform)(void* transfer) = nullptr;
    const char* (*easyStrerror)(int code) = nullptr;
    void (*easyCleanup)(void* transfer) = nullptr;
    void (*globalCleanup)() = nullptr;
    void* (*slistAppend)(void* list, const char* text) = nullptr;
    void (*slistFreeAll)(void* list) = nullptr;
    // Null before version 7.83.
    int (*easyHeader)(void* transfer, const char* name, size_t index, unsigned int origin, int request,
                      CurlHeader** header) = nullptr;
    int (*easyGetinfo)(void* transfer, int info, ...) = nullptr;

private:
    template <class Function>
    bool bind(Function*& function, const char* name) {
        void* address = nullptr;
        zov_get_func_address(handle_.get(), name, &address);
        function = reinterpret_cast<Function*>(address);
        if (!address) ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, name << " symbol not defined in library");
        return address != nullptr;
    }
    template <class Function>
    void require(Function*& function, const char* name) {
        if (!bind(function, name)) ZOV_THROW(ZOVException, ZOV_ERR_GET_FUNC_ADDRESS_FAILED);
    }

    LibraryHandle handle_;
};

zovThinCURL::zovThinCURL(ZOVString name) {
    if (name == kNoLoad) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "CURL load disabled");
    } else {
        library_ = std::make_unique<Library>(name);
    }
}

zovThinCURL::~zovThinCURL() = default;

int zovThinCURL::getviaCURLDynaLink(ZOVString url, ZOVString data, ZOVString headerLine, bool post, ZOVString proxy,
                                    ZOVString& response, int& maxAge, int timeout, int maxPayload) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "zovThinCURL::getviaCURLDynaLink()");
    if (!library_) return ZOV_HTTPCLN_ERR_CHANNEL_INIT_ERROR;
    const Library& curl = *library_;
    const CurlHandle transfer(ZOVSafePtr<void>(curl.easyInit()).get(), curl.easyCleanup);
    const auto set = [&](CurlOption option, auto value) { curl.easySetopt(transfer.get(), option, value); };

    if (!proxy.empty()) set(kProxy, proxy.c_str());
    if (post) {
        set(kPost, 1L);
        set(kPostFields, data.data());
        set(kPostFieldSize, static_cast<long>(data.size()));
    } else {
        set(kHttpGet, 1L);
        if (!data.empty()) url.append("/").append(data);
    }
    set(kUrl, url.c_str());
    set(kTimeout, long{timeout});
    CurlHandle headers(nullptr, curl.slistFreeAll);
    if (!headerLine.empty()) {
        headers.reset(curl.slistAppend(nullptr, headerLine.c_str()));
        if (!headers) throw std::bad_alloc();
        set(kHttpHeader, headers.get());
    }
    BodySink sink{response, maxPayload == 0 ? SIZE_MAX : static_cast<size_t>(std::max(maxPayload, 0))};
    set(kWriteFunction, &BodySink::write);
    set(kWriteData, &sink);
    if (maxPayload > 0) set(kMaxFileSize, long{maxPayload});

    const size_t sizeBefore = response.size();
    const int code = curl.easyPerform(transfer.get());
    // The status decides nothing: callers judge a reply by whether its body decodes and verifies.
    long status = 0;
    curl.easyGetinfo(transfer.get(), kInfoResponseCode, &status);
    if (sink.failure) std::rethrow_exception(sink.failure);
    if (code != 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "curl_easy_perform() failed: " << curl.easyStrerror(code));
        // A newer libcurl stops an undeclared body itself, and leaves us its first part.
        const bool cutShort = sink.overflowed || (code == kFileSizeExceeded && response.size() > sizeBefore);
        if (!cutShort) return code == kCouldNotConnect ? ZOV_HTTPCLN_ERR_OPEN_CONNECTION_FAILED : code;
        response.clear();
        return ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "CURL bytes retrieved: " << response.size());
    if (maxAge == 0) maxAge = curl.maxAgeOf(transfer.get());
    return 0;
}
