// Database files and images.
#include "medium.h"

#include "descriptor.h"
#include "schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <set>
#include <utility>

namespace zov::keydb {
namespace {

// Two implementations of Medium live here, and the dynamic type of the connect information chooses
// between them. For a file, the path and header are checked and SQLite then does the locking and
// writing. An image is worked on through a private copy: connection refreshes the copy,
// beginChange claims the caller's string within the process, publish writes the copy back and
// endChange gives up the claim. The claims are kept in one process-wide set under one mutex.
[[noreturn]] void failToOpen(const ZOVString& path) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_EXIST, path);
    ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_OPEN_FAILED, path, error);
}

// A later chdir cannot redirect an absolute path, and SQLite cannot take it for a URI or for ":memory:".
ZOVString resolved(const ZOVString& path) {
    char absolute[PATH_MAX];
    // realpath fails for a file that does not exist, so create may call this only once it has made
    // the file.
    if (!realpath(path.c_str(), absolute)) failToOpen(path);
    return absolute;
}

ZOVString pathOf(const ZOVDBConnectInfo::OBJECT& info) {
    const auto* const file = dynamic_cast<const ZOVDBConnectInfo::FILE*>(&info);
    if (!file) ZOV_THROW(ZOVDBException, ZOV_ERR_INVALID_ARGUMENT, "Unknown kind of connect information");
    ZOVString path = file->getPath();
    // The system calls stop at a zero byte, so a name with one would quietly mean the shorter file
    // before it.
    if (path.find('\0') != ZOVString::npos) {
        ZOV_THROW(ZOVDBException, ZOV_ERR_INVALID_ARGUMENT, "The file name contains a zero byte");
    }
    return path;
}

class FileMedium final : public Medium {
public:
    explicit FileMedium(const ZOVString& absolutePath) : path_(absolutePath), connection_(Connection::toFile(path_)) {}

    static std::unique_ptr<Medium> create(const ZOVString& path, const Initialiser& initialise) {
        // O_EXCL makes the test for an existing file and its creation one step. The descriptor
        // only claims the name; SQLite opens the empty file by its path.
        const Descriptor file(path.c_str(), O_RDONLY | O_CREAT | O_EXCL);
        if (file.number < 0) {
            const int error = errno;
            if (error == EEXIST) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_ALREADY_EXISTS, path);
            ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CREATE_FAILED, path, error);
        }
        // The umask may have taken away even the owner's rights. Some file systems have no modes, and refuse.
        fchmod(file.number, Descriptor::kMode);
        try {
            auto medium = std::make_unique<FileMedium>(resolved(path));
            initialise(medium->connection());
            return medium;
        } catch (...) {
            // Only a file made by this call gets here, as the earlier failures throw outside the
            // try. The medium is already destroyed, so its connection is closed before the file
            // goes.
            unlink(path.c_str());
            throw;
        }
    }

    static std::unique_ptr<Medium> open(const ZOVString& absolutePath) {
        // Without O_NONBLOCK a named pipe would wait for a writer.
        const Descriptor file(absolutePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        struct stat status {};
        if (file.number < 0 || fstat(file.number, &status) != 0) failToOpen(absolutePath);
        unsigned char header[kFileHeaderSize];
        // Anything but a regular file counts as having no bytes, and so fails the header check
        // without being read.
        const long length = S_ISREG(status.st_mode) ? pread(file.number, header, sizeof header, 0) : 0;
        if (length < 0) failToOpen(absolutePath);
        checkFileHeader({header, static_cast<size_t>(length)});
        return std::make_unique<FileMedium>(absolutePath);
    }

    // Opening by path repeats the header check, and throws if the file has gone since.
    std::unique_ptr<Medium> duplicate() const override { return open(path_); }
    Connection& connection() override { return *connection_; }

private:
    ZOVString path_;
    std::unique_ptr<Connection> connection_;
};

// Managers that know nothing of each other may share a string, so what orders them belongs to the process.
struct ImageLocks {
    std::mutex mutex;  // Held while any image is read or replaced.
    std::condition_variable released;
    // Strings are told apart by address, so two managers over the same object wait for each other,
    // while equal strings elsewhere do not.
    std::set<const ZOVString*> beingChanged;
};

// Never destroyed, because a static store of the application may outlive this library's statics.
ImageLocks& imageLocks() {
    static auto* const locks = new ImageLocks;
    return *locks;
}

// Works on a copy, which it takes anew whenever the string differs from it.
class ImageMedium final : public Medium {
public:
    explicit ImageMedium(ZOVString& image) : image_(image) {}
    // A medium dropped in the middle of a change must not leave the string claimed, or later
    // changes to it would time out.
    ~ImageMedium() override { endChange(); }

    static std::unique_ptr<Medium> create(ZOVString& image, const Initialiser& initialise) {
        auto medium = std::make_unique<ImageMedium>(image);
        medium->copy_ = Connection::toImage({});
        initialise(*medium->copy_);
        // The slow initialising is over by now. The test for an empty image and the write share
        // one lock, and an initialiser that throws leaves the string untouched.
        const std::lock_guard lock(imageLocks().mutex);
        if (!image.empty()) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_ALREADY_EXISTS, "The image is not empty");
        medium->writeBack();
        return medium;
    }

    std::unique_ptr<Medium> duplicate() const override { return std::make_unique<ImageMedium>(image_); }

    Connection& connection() override {
        // During a change the copy is ahead of the string, and a refresh would throw the
        // uncommitted work away.
        if (!changing_) {
            const std::lock_guard lock(imageLocks().mutex);
            // The header is enough for reading, because SQLite keeps a change counter in it.
            // beginChange compares the whole image, since its copy will replace the string.
            refresh(kFileHeaderSize);
        }
        return *copy_;
    }

    void beginChange() override {
        ImageLocks& locks = imageLocks();
        std::unique_lock lock(locks.mutex);
        // Waiting lets go of the mutex, so the manager holding the claim can publish and finish.
        if (!locks.released.wait_for(lock, kLockTimeout, [&] { return !locks.beingChanged.contains(&image_); })) {
            ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_LOCK_FAILED, "The image is being changed");
        }
        // This precedes the claim, so if it throws there is nothing to release.
        refresh(std::string_view::npos);
        locks.beingChanged.insert(&image_);
        changing_ = true;
    }

    void publish() override {
        const std::lock_guard lock(imageLocks().mutex);
        writeBack();
    }

    void endChange() noexcept override {
        // The exchange makes a second call harmless: it cannot release a claim that another medium
        // has taken since.
        if (!std::exchange(changing_, false)) return;
        ImageLocks& locks = imageLocks();
        const std::lock_guard lock(locks.mutex);
        locks.beingChanged.erase(&image_);
        // Waiters may want different strings, so waking just one could wake the wrong one.
        locks.released.notify_all();
    }

private:
    // The caller holds the mutex. A new image that fails the header check leaves the old copy in
    // place.
    void refresh(size_t bytesToCompare) {
        const std::string_view image = image_.view();
        if (copy_ && asText(copy_->image()).substr(0, bytesToCompare) == image.substr(0, bytesToCompare)) return;
        if (image.empty()) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_NOT_EXIST, "The image is empty");
        checkFileHeader(asBytes(image));
        copy_ = Connection::toImage(asBytes(image));
    }

    // The new string is complete before the old one goes.
    void writeBack() { image_ = ZOVString(asText(copy_->image())); }

    // The caller's string has to outlive this medium and stay at its address, which is also its
    // key in beingChanged.
    ZOVString& image_;
    std::unique_ptr<Connection> copy_;
    bool changing_ = false;
};

}  // namespace

std::unique_ptr<Medium> Medium::create(const ZOVDBConnectInfo::OBJECT& info, const Initialiser& initialise) {
    const auto* const string = dynamic_cast<const ZOVDBConnectInfo::STRING*>(&info);
    return string ? ImageMedium::create(string->getImage(), initialise) : FileMedium::create(pathOf(info), initialise);
}

std::unique_ptr<Medium> Medium::open(const ZOVDBConnectInfo::OBJECT& info) {
    const auto* const string = dynamic_cast<const ZOVDBConnectInfo::STRING*>(&info);
    // A file is checked at once, but an image only at the first call of connection or beginChange.
    return string ? std::make_unique<ImageMedium>(string->getImage()) : FileMedium::open(resolved(pathOf(info)));
}

}  // namespace zov::keydb
