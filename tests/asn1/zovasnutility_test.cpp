// The DER helpers.
#include "engine.h"

#include <zov/asn1/zovasnutility.h>

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// The same mismatch of types, a NULL copied into an integer, is tried twice. It throws while the
// integer is mandatory; once the integer is optional it counts as absent, and its encoding is
// empty.
TEST(AsnDerHelpers, StatusesBecomeExceptions) {
    ZOVASNInteger number;
    EXPECT_ZOV_THROW(ZOVASNUtility::getDEREncoding(number), ZOVASNException, ASN_VALUE_NOT_SET, "");
    EXPECT_ZOV_THROW(ZOVASNUtility::setDEREncoding(viewOf(""), number), ZOVASNException, ASN_NO_MORE_DATA, "");
    EXPECT_ZOV_THROW(ZOVASNUtility::asncpy(number, ZOVASNNull()), ZOVASNException, ASN_WRONG_TYPE);
    number.set_optional(true);
    ZOVASNUtility::asncpy(number, ZOVASNNull());
    EXPECT_TRUE(ZOVASNUtility::getDEREncoding(number).empty());
}

TEST(AsnDerHelpers, CopiesCarryTheValueOnly) {
    // 02 01 05 is the integer 5, and the two bytes ffff lie behind the element. They are no error,
    // and the buffer still holds all five bytes after the reading.
    const ZOVBuffer der = bufferOf(fromHex("020105 ffff"));
    ZOVASNInteger secret(ASN_SECURE);
    ZOVASNUtility::setDEREncoding(der.get(), secret);
    EXPECT_EQ(der.size(), 5U);
    // The mark comes from ASN_SECURE on the object, not from the bytes read; the plain copy below
    // therefore encodes without it.
    EXPECT_TRUE(ZOVASNUtility::getDEREncoding(secret).isSensitiveData());

    ZOVASNInteger copy;
    ZOVASNUtility::asncpy(copy, secret);
    // Copying an object onto itself must keep its value.
    ZOVASNUtility::asncpy(copy, copy);
    EXPECT_EQ(numberOf(copy), 5);
    EXPECT_FALSE(ZOVASNUtility::getDEREncoding(copy).isSensitiveData());
}

TEST(AsnDerHelpers, WritesWholeFiles) {
    const TempDir dir;
    const ZOVString path(dir.write("der", "earlier and longer").c_str());
    // An object without a value fails before the file is touched, so the old content survives.
    EXPECT_ZOV_THROW(ZOVASNUtility::writeDEREncodingToFile(path, ZOVASNInteger()), ZOVASNException, ASN_VALUE_NOT_SET);
    EXPECT_EQ(dir.read("der"), "earlier and longer");
    ZOVASNUtility::writeDEREncodingToFile(path, ZOVASNNull());
    // The two bytes of NULL replace 18 older ones, so a file that was not truncated would show a
    // remainder.
    EXPECT_EQ(toHex(dir.read("der")), "0500");

    ZOVASNCBuffer rest = viewOf("abc");
    // Advancing by one leaves "bc" in the view, and just that is written, not the whole storage
    // behind it.
    rest.advance(1);
    ZOVASNUtility::writeDEREncodingToFile(path, rest);
    EXPECT_EQ(dir.read("der"), "bc");
    ZOVASNUtility::writeDEREncodingToFile(path, ZOVASNCBuffer());
    EXPECT_EQ(dir.read("der"), "");
}

TEST(AsnDerHelpers, AFullDiskIsNoSuccess) {
    // Error 2 is ENOENT and 28 is ENOSPC. On /dev/full a single byte fits the stream's buffer, so
    // the failure shows only when fclose flushes it; 100000 bytes overflow the buffer and fail in
    // fwrite already.
    const auto fails = [](const char* path, std::size_t size, const char* message) {
        const std::string bytes(size, 'x');
        EXPECT_ZOV_THROW(ZOVASNUtility::writeDEREncodingToFile(path, viewOf(bytes)), ZOVException,
                         ZOV_ERR_INVALID_RETURN_VALUE, message);
    };
    fails("/nonexistent/der", 1, "fopen: error 2");
    fails("/dev/full", 1, "fclose: error 28");
    fails("/dev/full", 100000, "fwrite: error 28");
}

}  // namespace
