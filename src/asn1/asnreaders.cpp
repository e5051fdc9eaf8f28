// The exported BER readers and memory hooks.
#include <zov/asn1/asnreaders.h>
#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovmemory.h>

#include "asn1/leaf.h"
#include "internal/asn1/ber.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned int kLongestNumber = sizeof(long);

// Moves the cursor past `length` bytes that are known to be there, and gives them.
zov::Bytes take(unsigned char** cursor, unsigned int* remaining, std::size_t length) {
    const zov::Bytes taken(*cursor, length);
    *cursor += length;
    *remaining -= static_cast<unsigned int>(length);
    return taken;
}

int checkContent(unsigned int length, unsigned int remaining) {
    if (length == 0) return ASN_INVALID_LENGTH;
    return length > remaining ? ASN_NO_MORE_DATA : 0;
}

unsigned char* copyOf(zov::Bytes bytes) {
    auto* const copy = static_cast<unsigned char*>(zov_malloc(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), copy);
    return copy;
}

}  // namespace

int zovasn_GetType(unsigned char** cursor, unsigned int* remaining, unsigned int* tag, unsigned int* constructed,
                   unsigned int* tagClass) {
    if (*remaining == 0) return ASN_NO_MORE_DATA;
    zov::Bytes rest(*cursor, *remaining);
    zov::BerIdentifier id;
    const int status = zov::readBerIdentifier(rest, id);
    *constructed = id.constructed;
    *tagClass = static_cast<unsigned int>(id.tagClass);
    if (status != 0) return status;
    *tag = id.tag;
    take(cursor, remaining, *remaining - rest.size());
    return 0;
}

int zovasn_GetLength(unsigned char** cursor, unsigned int* remaining, unsigned int* definite, unsigned int* length) {
    zov::Bytes rest(*cursor, *remaining);
    zov::BerLength found;
    const int status = zov::readBerLength(rest, found);
    *definite = found.definite;
    *length = found.value;
    take(cursor, remaining, *remaining - rest.size());
    return status;
}

int zovasn_GetIntegerValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, long* value) {
    if (length > kLongestNumber) return ASN_VALUE_OVERFLOW;
    if (length > *remaining) return ASN_NO_MORE_DATA;
    *value = zov::signedBigEndian(take(cursor, remaining, length));
    return 0;
}

int zovasn_GetIntegerValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, unsigned char** copy,
                           unsigned int* copyLength, int order) {
    if (length > kLongestNumber) return ASN_VALUE_OVERFLOW;
    ZOV_RETURN_IF_ERROR(zovasn_GetOctetstringValue(cursor, remaining, length, copy, copyLength));
    if (order != 0) std::reverse(*copy, *copy + length);
    return 0;
}

int zovasn_GetLongIntegerValueLittleEndian(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                           unsigned char** copy, unsigned int* copyLength) {
    return zovasn_GetIntegerValue(cursor, remaining, length, copy, copyLength, 1);
}

int zovasn_GetLongIntegerValueBigEndian(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                                        unsigned char** copy, unsigned int* copyLength) {
    return zovasn_GetIntegerValue(cursor, remaining, length, copy, copyLength, 0);
}

int zovasn_GetNullValue(unsigned char**, unsigned int*) { return 0; }

int zovasn_GetBitstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, unsigned char** copy,
                             unsigned int* bitCount) {
    if (length > kLongestNumber) return ASN_VALUE_OVERFLOW;
    ZOV_RETURN_IF_ERROR(checkContent(length, *remaining));
    const unsigned int unused = **cursor;
    const unsigned int byteCount = length - 1;
    if (unused > 7 || (unused != 0 && byteCount == 0)) return ASN_INVALID_ENCODING;

    *copy = copyOf({*cursor + 1, byteCount});
    if (byteCount != 0) (*copy)[byteCount - 1] = zov::withoutUnusedBits((*copy)[byteCount - 1], unused);
    *bitCount = 8 * byteCount - unused;
    take(cursor, remaining, length);
    return 0;
}

int zovasn_GetOctetstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                               unsigned char** copy, unsigned int* copyLength) {
    ZOV_RETURN_IF_ERROR(checkContent(length, *remaining));
    *copy = copyOf({*cursor, length});
    *copyLength = length;
    take(cursor, remaining, length);
    return 0;
}

int zovasn_GetCharstringValue(unsigned char** cursor, unsigned int* remaining, unsigned int length, char* text) {
    ZOV_RETURN_IF_ERROR(checkContent(length, *remaining));
    if (!text) return ASN_INVALID_PARAMETER;
    const std::string_view content = zov::asText(take(cursor, remaining, length));
    *std::copy(content.begin(), content.end(), text) = '\0';
    return 0;
}

int zovasn_GetOIDValue(unsigned char** cursor, unsigned int* remaining, unsigned int length,
                       asn_object_identifier_struct* oid) {
    if (!oid) return ASN_INVALID_PARAMETER;
    return zovasn_GetOctetstringValue(cursor, remaining, length, &oid->data, &oid->length);
}

int zovasn_UTCStrToLocTime(const char* text, std::tm* local) {
    if (!text || !local) return ASN_INVALID_PARAMETER;
    const std::string_view whole(text);
    std::tm utc{};
    if (whole.size() <= 10 ||
        std::sscanf(text, "%2d%2d%2d%2d%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour, &utc.tm_min) != 5) {
        return ASN_INVALID_ENCODING;
    }

    std::size_t zone = 10;
    if (text[zone] != 'Z' && text[zone] != '+' && text[zone] != '-') {
        if (whole.size() <= 12 || std::sscanf(text + zone, "%2d", &utc.tm_sec) != 1) return ASN_INVALID_ENCODING;
        zone = 12;
    }
    if (text[zone] == '+' || text[zone] == '-') {
        int hours = 0;
        int minutes = 0;
        if (std::sscanf(text + zone + 1, "%2d%2d", &hours, &minutes) != 2) return ASN_INVALID_ENCODING;
        utc.tm_min -= (text[zone] == '+' ? 1 : -1) * (60 * hours + minutes);
    } else if (text[zone] != 'Z') {
        return ASN_INVALID_ENCODING;
    }
    if (utc.tm_year < 50) utc.tm_year += 100;
    utc.tm_mon -= 1;

    const std::time_t instant = timegm(&utc);
    tzset();
    return zov_localtime(&instant, local) ? 0 : ASN_INVALID_VALUE;
}

void* zovasn_malloc(unsigned int size) { return zov_malloc(size); }
void* zovasn_calloc(unsigned int count, unsigned int size) { return zov_calloc(count, size); }
void* zovasn_realloc(void* block, unsigned int size) { return zov_realloc(block, size); }
void zovasn_free(void* block) { zov_free(block); }
