// Finding, loading and registering the sibling libraries.
#include "runtime/librarylist.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovsystem.h>

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr char kSource[] = "zovlibrarymanager";
constexpr int kLoadThrew = 2;  // The number that messages give for a load that ended in an exception.

using EntryFunction = ZOVLibraryManager::EntryFunction;

enum class State { NotLoaded, Loaded, Loading };

struct LibraryInfo {
    ZOVString name;
    EntryFunction entry = nullptr;
    void* handle = nullptr;
    State state = State::Loading;
    unsigned long loadingThread = 0;
};

// The mutex is never held while a library is opened or closed, nor while a trace agent might run: both call back.
struct LibraryList {
    LibraryInfo* findLibraryInfo(const ZOVString& name) {
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const LibraryInfo& each) { return each.name == name; });
        return found == records.end() ? nullptr : &*found;
    }

    bool isLoadingOnThisThread() const {
        return std::any_of(records.begin(), records.end(), [](const LibraryInfo& each) {
            return each.state == State::Loading && each.loadingThread == zov_gettid();
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LibraryInfo> records;
    bool open = false;
};

// Never destroyed, since a sibling's static destructors may call the manager after shut-down. It then owns no memory.
LibraryList& libraries() {
    alignas(LibraryList) static unsigned char storage[sizeof(LibraryList)];
    static LibraryList* const list = new (storage) LibraryList;
    return *list;
}

/// Gives the handle from `open`, or traces what it threw and gives null.
template <class Open>
void* tryOpen(const Open& open) {
    try {
        return open();
    } catch (const ZOVException& failure) {
        ZOV_TRACE_EVENT(ZOVTrace::COMMON, ZOVTrace::EXCEPTION,
                        "loadLibraryReally() threw ZOVException below, setting rc = 2.");
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON, failure);
    } catch (...) {
        ZOV_TRACE_EVENT(ZOVTrace::COMMON, ZOVTrace::EXCEPTION,
                        "loadLibraryReally() threw unknown exception, setting rc = 2.");
    }
    return nullptr;
}

[[noreturn]] void throwLoadFailure(const char* operation, const ZOVString& name, const ZOVString& path, int number) {
    const ZOVString call = ZOVString(operation) + "(" + name + ", " + path + ")";
    const ZOVException failure(kSource, __LINE__, ZOV_ERR_LOAD_LIBRARY_FAILED, call, number);
    ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON, failure);
    throw failure;
}

/// True if the calling thread must open the library; otherwise `entry` is the answer.
bool beginLoad(const ZOVString& name, EntryFunction& entry) {
    LibraryList& list = libraries();
    std::unique_lock lock(list.mutex);
    while (list.open) {
        LibraryInfo* const info = list.findLibraryInfo(name);
        if (!info) {
            list.records.push_back({.name = name, .loadingThread = zov_gettid()});
            return true;
        }
        if (info->state != State::Loading) {
            if (info->state == State::Loaded) entry = info->entry;
            return false;
        }
        if (info->loadingThread == zov_gettid()) return false;
        // Inside an initialiser this thread holds the dynamic loader's lock, for which the other thread is waiting.
        if (list.isLoadingOnThisThread()) {
            info->loadingThread = zov_gettid();
            return true;
        }
        list.changed.wait(lock);
    }
    return false;
}

/// Records the outcome of an open, a null handle for a failure, and gives the entry function.
EntryFunction finishLoad(const ZOVString& name, void* handle) {
    LibraryList& list = libraries();
    std::unique_lock lock(list.mutex);
    LibraryInfo* const info = list.findLibraryInfo(name);
    if (!info) return nullptr;
    if (info->state == State::Loading) info->state = handle ? State::Loaded : State::NotLoaded;
    if (info->state == State::Loaded && !info->handle) info->handle = std::exchange(handle, nullptr);
    const EntryFunction entry = info->state == State::Loaded ? info->entry : nullptr;
    list.changed.notify_all();
    lock.unlock();
    // Another thread finished the same load first, and one reference is enough.
    if (handle) zov_free_library(handle);
    return entry;
}

/// Marks the newest loaded library as closed and gives its handle, or null when none is left.
void* takeNewestHandle(std::vector<ZOVString>& stillLoading) {
    LibraryList& list = libraries();
    const std::lock_guard lock(list.mutex);
    for (auto info = list.records.rbegin(); info != list.records.rend(); ++info) {
        if (info->state == State::Loading) stillLoading.push_back(info->name);
        if (info->state != State::Loaded) continue;
        info->state = State::NotLoaded;
        if (info->handle) return std::exchange(info->handle, nullptr);
    }
    return nullptr;
}

bool closeNewestLibrary() {
    constexpr int kStillLoading = 571000;
    std::vector<ZOVString> stillLoading;
    void* const handle = takeNewestHandle(stillLoading);
    for (const ZOVString& name : stillLoading) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON,
                            ZOVException(kSource, __LINE__, kStillLoading,
                                         "Attempting to load " + name + " during static destruction!"));
    }
    if (!handle) return false;
    if (const int result = zov_free_library(handle); result != 0) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON,
                            ZOVException(kSource, __LINE__, ZOV_ERR_FREE_LIBRARY_FAILED, "zov_free_library", result));
    }
    return true;
}

}  // namespace

EntryFunction ZOVLibraryManager::loadLibrary(const ZOVString& name, const ZOVString& path) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "loadLibrary");
    EntryFunction entry = nullptr;
    if (!beginLoad(name, entry)) return entry;
    void* const handle = tryOpen([&] { return loadLibraryReally(name, path); });
    entry = finishLoad(name, handle);
    if (!handle) throwLoadFailure("loadLibraryReally", name, path, kLoadThrew);
    return entry;
}

void* ZOVLibraryManager::loadLibraryReally(const ZOVString& name, const ZOVString& path) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "loadLibraryReally");
    if (!path.empty()) {
        void* handle = nullptr;
        const int result = zov_load_library(path.c_str(), &handle);
        if (result != 0) throwLoadFailure("zov_load_library", name, path, result);
        return handle;
    }

    const ZOVString fileName = "lib" + name + "_64.so";
    const std::unique_ptr<char, void (*)(void*)> ownPath(zovveb_loaded_from(), std::free);
    if (ownPath) {
        ZOVString folder;
        zov_dirname(folder, ownPath.get());
        if (void* const handle = tryOpen([&] { return loadLibraryReally(name, folder + fileName); })) return handle;
    } else {
        ZOV_TRACE_EVENT(ZOVTrace::COMMON, ZOVTrace::EXCEPTION,
                        "zovveb_loaded_from() could not resolve veb path - trying global path");
    }
    return loadLibraryReally(name, fileName);
}

void ZOVLibraryManager::addLibEntry(const ZOVString& name, EntryFunction entry) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "addLibEntry");
    LibraryList& list = libraries();
    {
        const std::lock_guard lock(list.mutex);
        if (!list.open) return;
        if (LibraryInfo* const info = list.findLibraryInfo(name)) {
            info->entry = entry;
            return;
        }
        list.records.push_back({.name = name, .entry = entry, .state = State::Loaded});
    }
    ZOV_TRACE_EXCEPTION(
        ZOVTrace::COMMON,
        ZOVException(kSource, __LINE__, ZOV_ERR_LOAD_LIBRARY_FAILED,
                     name + " entry not found, hope you're running zovver, otherwise this is an error!"));
}

void ZOVLibraryManager::removeLibEntries(EntryFunction entry) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "removeLibEntries");
    LibraryList& list = libraries();
    const std::lock_guard lock(list.mutex);
    std::erase_if(list.records, [&](const LibraryInfo& each) { return each.entry == entry; });
    list.changed.notify_all();
}

char* zovveb_loaded_from() {
    // The address of a private constant: that of an exported function may lie in the calling program.
    Dl_info file{};
    return dladdr(kSource, &file) != 0 && file.dli_fname ? realpath(file.dli_fname, nullptr) : nullptr;
}

void zov::openLibraryList() {
    LibraryList& list = libraries();
    const std::lock_guard lock(list.mutex);
    list.open = true;
}

void zov::closeLibraryList() noexcept {
    try {
        // One at a time, because the destructors of a library may change the list.
        while (closeNewestLibrary()) {
        }
    } catch (...) {
        ZOV_TRACE_EVENT(ZOVTrace::COMMON, ZOVTrace::EXCEPTION, "zov_free_library() threw unknown exception.");
    }
    LibraryList& list = libraries();
    const std::lock_guard lock(list.mutex);
    list.open = false;
    list.records = std::vector<LibraryInfo>();
    list.changed.notify_all();
}
