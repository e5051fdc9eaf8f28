// Opening whichever kind of store a file or an image holds.
#include "internal/asn1/ber.h"
#include "runtime/filedescriptor.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/keydb/zovdbdatastore.h>
#include <zov/keydb/zovdbexception.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/pem/zovp7datastore.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr char kSource[] = "zovutility";

using Factory = ZOVSharedPtr<const ZOVKRYAlgorithmFactory>;
using Info = ZOVDBConnectInfo;

/// Enough to tell the forms apart, so that a large database is never read whole.
constexpr size_t kHeadSize = 64;

/// What the first bytes say. Trying each store in turn would not do: the PEM reader finds a block inside any file, such
/// as in the content of a signed message, and the PKCS#12 store overwrites one that is all zeros.
enum class Form { kEmpty, kContentInfo, kPfx, kBinary, kTextOrCertificate };

Form formOf(zov::Bytes head) {
    if (head.empty()) return Form::kEmpty;
    // The header of a SEQUENCE in either length form, whose content the head holds only the start of.
    zov::BerCursor<zov::Encoding::kBer> sequence(head);
    zov::BerIdentifier outer;
    zov::BerLength length;
    if (sequence.nextIs(zov::kSequenceIdentifier) && sequence.readHeader(outer, length) == 0 &&
        sequence.rest().size() >= 3) {
        // The first element of the SEQUENCE: a content type (RFC 2315, 7), version 3 (RFC 7292, 4), a TBSCertificate.
        zov::BerCursor<> first(sequence.rest());
        constexpr unsigned char kVersion3[] = {3};
        if (first.nextIs(zov::kObjectIdIdentifier)) return Form::kContentInfo;
        const std::optional<zov::Bytes> version = first.content(zov::kIntegerIdentifier);
        if (version && zov::asText(*version) == zov::asText(kVersion3)) return Form::kPfx;
        if (first.nextIs(zov::kSequenceIdentifier)) return Form::kTextOrCertificate;
    }
    return std::find(head.begin(), head.end(), 0) != head.end() ? Form::kBinary : Form::kTextOrCertificate;
}

Form formOfFile(const ZOVString& path) {
    const auto file = zov::FileDescriptor::open(path.c_str(), O_RDONLY);
    std::array<unsigned char, kHeadSize> head{};
    const long count = file ? file.readSome(head) : -1;
    if (count < 0) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_OPENED, path, errno);
    const Form form = formOf(zov::Bytes(head.data(), static_cast<size_t>(count)));
    explicit_bzero(head.data(), head.size());  // It may be the start of a private key.
    return form;
}

/// Throws unless the path is free or names a regular file. Reading a pipe or a device might never end.
bool fileExists(const ZOVString& path) {
    if (path.find('\0') != ZOVString::npos)
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "zero byte in the file name");
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_OPENED, path, errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_OPENED, "not a regular file: " + path);
    return true;
}

bool hasDatabaseName(const ZOVString& path) { return path.view().ends_with(".kdb"); }

const ZOVKRYAlgorithmFactory* factoryOrNull(const Factory& factory) { return factory ? factory.get() : nullptr; }

Info::FILE describeFile(const ZOVString& path, const ZOVPasswordEncryptor& password, Info::ConnectType type,
                        Info::AccessMode mode, const Factory& factory) {
    size_t stem = path.view().find_last_of("./");
    if (stem == std::string_view::npos || path.view()[stem] == '/') stem = path.size();
    return {ZOVConstString(path, 0, stem), password, type,   mode, factoryOrNull(factory),
            ZOVConstString(path, stem),    ".rdb",   ".crl", false};
}

ZOVDataStore* openDatabase(const Info::OBJECT& info) {
    const std::unique_ptr<ZOVDBManager> manager(ZOVDBManager::connectDB(info));
    return new ZOVDBDataStore(*manager, info.getLogicalDBPassword(),
                              info.usesPBES2() || manager->getDBKind() == ZOVDBManager::DB_KIND_PBES2);
}

/// Null if the back end does not know the content for a database. Its other failures are about one that is.
ZOVDataStore* tryDatabase(const Info::OBJECT& info) {
    try {
        return openDatabase(info);
    } catch (const ZOVException& failure) {
        if (failure.getError() != ZOVDB_ERR_INVALID_DB_HEADER) throw;
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, failure);
        return nullptr;
    }
}

template <class Store, class... Arguments>
ZOVDataStore* tryStore(Arguments&&... arguments) {
    try {
        return new Store(arguments...);
    } catch (const ZOVException& failure) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, failure);
        return nullptr;
    }
}

template <class... Arguments>
ZOVDataStore* openPkcs12(Arguments&&... arguments) {
    return new ZOVP12DataStore(std::make_unique<ZOVP12DataStoreImpl>(arguments...));
}

/// `source` is a file name or an image, as the stores' constructors take it. `info` describes the same for the back
/// end.
template <class Source, class OpenPfx>
ZOVDataStore* openByForm(Form form, Source&& source, const Info::OBJECT& info, bool readOnly, const Factory& factory,
                         OpenPfx openPfx) {
    constexpr const char* kNoLabel = nullptr;
    if (form == Form::kPfx) return openPfx();
    if (form == Form::kContentInfo) return new ZOVP7DataStore(source, kNoLabel, readOnly, factory);

    ZOVDataStore* store = form == Form::kBinary ? tryDatabase(info) : nullptr;
    if (!store) store = tryStore<ZOVPemDataStore>(info.getLogicalDBPassword(), source, kNoLabel, readOnly, factory);
    if (!store) store = tryStore<ZOVP7DataStore>(source, kNoLabel, readOnly, factory);
    if (!store) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_HEADER,
                  "not readable as PEM, PKCS#7, PKCS#12 or a key database");
    }
    return store;
}

template <class OpenPfx>
ZOVDataStore* openExistingFile(const Info::FILE& info, const Factory& factory, OpenPfx openPfx) {
    const ZOVString path = info.getPath();
    const Form form = formOfFile(path);
    // An empty file with a database's name may be one that another process is just creating.
    if (form == Form::kEmpty && !info.isReadOnly() && !hasDatabaseName(path)) return openPfx();
    return openByForm(form, path.c_str(), info, info.isReadOnly(), factory, openPfx);
}

}  // namespace

ZOVDataStore* ZOVUtility::openDataStore(const ZOVPasswordEncryptor& password, const ZOVString& fileName, bool readOnly,
                                        Factory factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "openDataStore");
    const auto openPfx = [&] { return openPkcs12(password, fileName.c_str(), readOnly, factory); };
    if (fileExists(fileName)) {
        const auto mode = readOnly ? Info::ACCESS_READ_ONLY : Info::ACCESS_READ_WRITE;
        return openExistingFile(describeFile(fileName, password, Info::CONNECT_OPEN, mode, factory), factory, openPfx);
    }
    if (!hasDatabaseName(fileName)) return openPfx();
    return openDatabase(describeFile(fileName, password, Info::CONNECT_CREATE, Info::ACCESS_READ_WRITE, factory));
}

ZOVDataStore* ZOVUtility::openDataStore(const ZOVDBConnectInfo::FILE& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "openDataStore");
    const ZOVString path = info.getPath();
    const auto openPfx = [&] { return openPkcs12(info); };
    if (info.createsDatabase()) return hasDatabaseName(path) ? openDatabase(info) : openPfx();
    if (!fileExists(path)) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_EXIST, path);
    return openExistingFile(info, Factory(info.getKRYAlgorithmFactory()->duplicate()), openPfx);
}

ZOVDataStore* ZOVUtility::openDataStoreString(const ZOVPasswordEncryptor& password, ZOVString& image, bool readOnly,
                                              Factory factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "openDataStoreString");
    const auto openPfx = [&] { return openPkcs12(password, image, readOnly, factory); };
    if (image.empty()) return openPfx();
    const Info::STRING info({}, image, password, Info::CONNECT_OPEN, Info::ACCESS_READ_WRITE, factoryOrNull(factory));
    return openByForm(formOf(zov::asBytes(image.view().substr(0, kHeadSize))), image, info, readOnly, factory, openPfx);
}
