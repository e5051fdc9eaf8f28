// DER encoding, decoding and copying, with exceptions in place of statuses.
#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <cerrno>
#include <cstdio>

namespace {

// Encodes ASN.1 objects to DER and decodes them again, throwing when the engine returns an error
// status. Copying is an encode followed by a decode, and the object form of the file writer
// encodes first, then passes the bytes to the other overload.
constexpr char kSource[] = "zovasnutility";

}  // namespace

ZOVBuffer ZOVASNUtility::getDEREncoding(const ZOVASNObject& object) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getDEREncoding");
    ZOVASNBuffer der;
    ZOV_CHECK_ASN(object.write(der));
    return ZOVBuffer(std::move(der));
}

void ZOVASNUtility::setDEREncoding(const ZOVASNCBuffer& der, ZOVASNObject& object) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setDEREncoding(const ZOVASNCBuffer)");
    // read() needs a buffer it can modify, and der is const.
    ZOVASNCBuffer view = der;
    ZOV_CHECK_ASN(object.read(view));
}

ZOVASNObject& ZOVASNUtility::asncpy(ZOVASNObject& target, const ZOVASNObject& source) {
    // The encoding is complete before target is touched, so a source that fails to encode leaves
    // target as it was.
    setDEREncoding(getDEREncoding(source).get(), target);
    return target;
}

void ZOVASNUtility::writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNCBuffer& data) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "writeDEREncodingToFile");
    std::FILE* const file = std::fopen(fileName.c_str(), "wbe");
    if (!file) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_RETURN_VALUE, "fopen", int{errno});

    // The stream's own buffer would be freed without being wiped.
    if (data.isSecure()) std::setvbuf(file, nullptr, _IONBF, 0);
    // fwrite returns 0 for a size of 0, so empty data has to count as written without a call.
    const bool written = data.data_len == 0 || std::fwrite(data.data, data.data_len, 1, file) == 1;
    // Saved now because fclose may overwrite errno. The stream is closed before either throw, so a
    // failed write does not leak it.
    const int writeError = errno;
    // Buffered bytes may reach the file only here, so a full disk can first show up as a failed
    // close.
    const bool closed = std::fclose(file) == 0;
    if (!written) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_RETURN_VALUE, "fwrite", writeError);
    if (!closed) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_RETURN_VALUE, "fclose", int{errno});
}

void ZOVASNUtility::writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNObject& object) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "writeDEREncodingToFile");
    writeDEREncodingToFile(fileName, getDEREncoding(object).get());
}
