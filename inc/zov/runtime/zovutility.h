// Conversions and other general services.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovstring.h>

#include <iosfwd>

class ZOVASNSubjectPublicKeyInfo;

class ZOV_API ZOVUtility {
public:
    /// The symbolic name of an error code, or its decimal text if it has none.
    static ZOVString getErrorString(int error);

    static ZOVString numToString(int number);
    static ZOVString numToString(unsigned int number);
    static ZOVString numToString(long number);
    static ZOVString numToString(unsigned long number);

    /// Writes the unread bytes, 16 to a line in hexadecimal and as text, between BEGIN and END lines with the label.
    static void hexdump(std::ostream& out, const ZOVASNCBuffer& bytes, const ZOVConstString& label);
    /// Two lower-case digits a byte.
    static ZOVString binaryToHexString(const ZOVASNCBuffer& bytes);
    /// Skips white space. Any other character, or an odd number of digits, throws ZOV_ERR_INVALID_ARGUMENT.
    static ZOVBuffer hexStringToBinary(const ZOVString& hex);

    /// One character a byte, zero bytes included.
    static ZOVString toString(const ZOVBuffer& bytes);
    /// From the host's character set to the network's, which here are the same.
    static ZOVString hostStringToNetString(const ZOVString& text);

    /// A key identifier: SHA-1 of the key's whole BIT STRING element, not of its bits alone as in RFC 5280, 4.2.1.2.
    static ZOVBuffer generateObjectId(const ZOVASNSubjectPublicKeyInfo& info);
};
