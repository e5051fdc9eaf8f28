// Conversions and other general services.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovdbconnectscope.h>
#include <zov/runtime/zovsharedptr.h>
#include <zov/runtime/zovstring.h>

#include <iosfwd>
#include <utility>
#include <vector>

/// The kind of a PEM block, by the label of its BEGIN line.
// NOLINTNEXTLINE(bugprone-reserved-identifier): callers know the type by this name.
enum _base64_msg_type : int {
    ZOV_PEM_NONE = 0,
    ZOV_PEM_MESSAGE = 1,           ///< PRIVACY-ENHANCED MESSAGE
    ZOV_PEM_CERTIFICATE = 2,       ///< CERTIFICATE
    ZOV_PEM_REQUEST = 3,           ///< NEW CERTIFICATE REQUEST
    ZOV_PEM_X509_CERTIFICATE = 4,  ///< X509 CERTIFICATE
    ZOV_PEM_PKCS7 = 5,             ///< PKCS #7 SIGNED DATA, or the PKCS#7 part of an S/MIME message
    ZOV_PEM_DSA_KEY = 6,           ///< DSA PRIVATE KEY
    ZOV_PEM_RSA_KEY = 7,           ///< RSA PRIVATE KEY
    ZOV_PEM_PRIVATE_KEY = 8,       ///< PRIVATE KEY
    ZOV_PEM_ENCRYPTED_KEY = 9,     ///< ENCRYPTED PRIVATE KEY
    ZOV_PEM_SECRET_KEY = 10,       ///< SECRET KEY
    ZOV_PEM_CRL = 11,              ///< CRL, or X509 CRL (RFC 7468, 5)
    ZOV_PEM_OTHER = 12,            ///< Any other label.
};

class ZOVASNSubjectPublicKeyInfo;
class ZOVDataStore;
class ZOVKRYAlgorithmFactory;
class ZOVPasswordEncryptor;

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

    // PEM (RFC 7468) and S/MIME (RFC 8551)

    enum PemStatus : int { PEM_OK = 0, PEM_NOT_ENDED = 1, PEM_BAD_BASE64 = 2, PEM_NO_BLOCK = 3 };
    using PemHeaders = std::vector<std::pair<ZOVString, ZOVString>>;

    /// Writes one block, in lines of 64 characters.
    static void pemdump(std::ostream& out, const ZOVASNCBuffer& bytes, const ZOVConstString& label);
    /// Skip to the next block and read it, up to the END line with exactly its label. They give a PemStatus, and after
    /// any but PEM_OK `body` is empty. A body that may be a key is sensitive. The block's header lines are appended to
    /// `headers`, unless that is null. A stream that has failed gives PEM_NOT_ENDED; an empty buffer gives PEM_OK.
    static int Base64DearmorPemToBuf(ZOVBuffer& body, _base64_msg_type& kind, std::istream& in,
                                     PemHeaders* headers = nullptr);
    static int Base64DearmorPemToBuf(ZOVBuffer& body, _base64_msg_type& kind, const ZOVBuffer& text,
                                     PemHeaders* headers = nullptr);
    /// Decodes the PKCS#7 part of an S/MIME message and gives its length; for other input gives 0 and leaves `body`.
    static int parseSMIME(ZOVASNBuffer& body, const ZOVBuffer& message);

    // Whole files. Both give 0, or -1 after a failure, which is traced and changes nothing.

    /// If `content` is sensitive, the bytes pass through no memory that is not wiped.
    static int readBinaryFile(const ZOVString& fileName, ZOVBuffer& content);
    /// Only creates: a file of that name must not exist.
    static int writeBinaryFile(const ZOVString& fileName, const ZOVASNCBuffer& content);

    // Opening a store. The caller deletes it; it is never null. An empty `factory` leaves the choice to the store.
    //
    // What exists is opened by its content, whatever its name, and is not changed by that: PEM or one DER certificate,
    // a PKCS#7 bundle, PKCS#12 (behind its locking front), or a key database. The failures of the store that fits, such
    // as a wrong password or a lock, are passed on. If none fits, as for PEM in which nothing can be read, they
    // throw ZOVDBException with ZOVDB_ERR_INVALID_DB_HEADER. So does an empty file, unless it is opened for writing and
    // its name does not end in ".kdb": that one becomes a PKCS#12 store.

    /// A missing file whose name ends in ".kdb" becomes a writable key database, even if `readOnly`. Any other becomes
    /// a PKCS#12 store, or with `readOnly` throws ZOVDB_ERR_DB_NOT_EXIST.
    static ZOVDataStore* openDataStore(const ZOVPasswordEncryptor& password, const ZOVString& fileName, bool readOnly,
                                       ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    /// Here the connect type says whether the file must exist, or is to be created as the kind that its name asks for.
    static ZOVDataStore* openDataStore(const ZOVDBConnectInfo::FILE& info);
    /// An empty image becomes a PKCS#12 store. That kind and a key database write their changes into `image`, which
    /// must outlive them and their duplicates. A key database is writable even if `readOnly`.
    static ZOVDataStore* openDataStoreString(const ZOVPasswordEncryptor& password, ZOVString& image, bool readOnly,
                                             ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});

    /// A key identifier: SHA-1 of the key's whole BIT STRING element, not of its bits alone as in RFC 5280, 4.2.1.2.
    static ZOVBuffer generateObjectId(const ZOVASNSubjectPublicKeyInfo& info);
};
