// HTTP transfers through libcurl, which is opened at run time.
#pragma once

#include <zov/runtime/zovstring.h>

#include <memory>

/// Holds libcurl for as long as it lives.
class ZOV_API zovThinCURL {
public:
    /// Tries the file `name`, unless that is empty, and then libcurl's usual names; "__THINCURL__NOLOAD__" loads
    /// nothing. Throws ZOVException with ZOV_ERR_LOAD_LIBRARY_FAILED or ZOV_ERR_GET_FUNC_ADDRESS_FAILED.
    explicit zovThinCURL(ZOVString name);
    virtual ~zovThinCURL();

    /// Sends one request and appends the reply's body to `response`, whatever the HTTP status; redirects are not
    /// followed. `data` is the body of a POST, or text to append to the URL of a GET after a "/".
    /// A `maxAge` of 0 is replaced by the seconds that the reply's Cache-Control max-age leaves it after its Age, at
    /// most 7200, or by 0 without a max-age; by a negative number if it is stale already or says no-store, so that
    /// no cache keeps it. A `timeout` (seconds) or `maxPayload` (bytes) of 0 sets no limit.
    ///
    /// Gives 0, libcurl's own result code (63 for a body declared too long), or one of:
    /// - ZOV_HTTPCLN_ERR_CHANNEL_INIT_ERROR, if no library is held;
    /// - ZOV_HTTPCLN_ERR_OPEN_CONNECTION_FAILED;
    /// - ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR with `response` empty, if the body turns out too long.
    int getviaCURLDynaLink(ZOVString url, ZOVString data, ZOVString headerLine, bool post, ZOVString proxy,
                           ZOVString& response, int& maxAge, int timeout, int maxPayload);

private:
    class Library;
    std::unique_ptr<Library> library_;
};
