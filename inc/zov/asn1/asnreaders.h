// Step-by-step BER readers, for callers that walk an encoding by hand (X.690, 8.1).
//
// A reader takes the caller's position and the count of bytes that remain there. It returns 0 and moves both past
// what it read, or returns an ASN code and leaves both alone, with nothing allocated. The value readers start at the
// first content octet and consume `length` bytes. Release the copies that they hand out with zovasn_free.
#pragma once

#include <zov/runtime/zovapi.h>

#include <ctime>

/// The content octets of an OBJECT IDENTIFIER, owned by whoever receives them.
struct asn_object_identifier_struct {
    unsigned int length;
    unsigned char* data;
};

extern "C" {

/// The identifier and the length octets. Forms longer than needed pass; a number beyond 32 bits is
/// ASN_VALUE_OVERFLOW. The indefinite form gives `definite` 0 and length 0.
ZOV_API int zovasn_GetType(unsigned char** cursor, unsigned int* remaining, unsigned int* tag,
                           unsigned int* constructed, unsigned int* tagClass);
ZOV_API int zovasn_GetLength(unsigned char** cursor, unsigned int* remaining, unsigned int* definite,
                             unsigned int* length);
/// Reads nothing.
ZOV_API int zovasn_GetNullValue(unsigned char** cursor, unsigned int* remaining);
/// At most 8 content octets. The unused bits of the copy are cleared.
ZOV_API int zovasn_GetBitstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                     unsigned char** copy, unsigned int* bitCount);
/// Empty content is ASN_INVALID_LENGTH.
ZOV_API int zovasn_GetOctetstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                       unsigned char** copy, unsigned int* copyLength);
/// The local calendar time of a UTCTime text. The years 00 to 49 are 2000 to 2049 (RFC 5280, 4.1.2.5.1).
ZOV_API int zovasn_UTCStrToLocTime(const char* text, std::tm* local);
}

/// At most 8 content octets, as a signed number.
ZOV_API int zovasn_GetIntegerValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, long* value);
/// 1 to 8 content octets, as they stand for `order` 0 and reversed for any other.
ZOV_API int zovasn_GetIntegerValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                   unsigned char** copy, unsigned int* copyLength, int order);
ZOV_API int zovasn_GetLongIntegerValueLittleEndian(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                                   unsigned char** copy, unsigned int* copyLength);
ZOV_API int zovasn_GetLongIntegerValueBigEndian(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                                unsigned char** copy, unsigned int* copyLength);
/// `text` is the caller's area of `length` + 1 bytes; it receives the content and a NUL.
ZOV_API int zovasn_GetCharstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, char* text);
/// The content is not interpreted, and what `oid` held before is not released.
ZOV_API int zovasn_GetOIDValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                               asn_object_identifier_struct* oid);

/// The library's own allocator. Failure throws std::bad_alloc.
ZOV_API void* zovasn_malloc(unsigned int size);
ZOV_API void* zovasn_calloc(unsigned int count, unsigned int size);
ZOV_API void* zovasn_realloc(void* block, unsigned int size);
ZOV_API void zovasn_free(void* block);
