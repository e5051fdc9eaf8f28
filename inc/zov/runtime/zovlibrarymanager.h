// Loading the sibling libraries, behind which all outside code stays.
#pragma once

#include <zov/runtime/zovstring.h>

/// Opens each sibling library once in a process. Any thread may call it, also from a sibling's static initialisers and
/// destructors. Outside the time between start-up and shut-down it loads and registers nothing.
///
/// A sibling registers itself while it is being opened:
///
///     const ZOVLibraryManager::Registration registration("zov8mosk", connect);
class ZOV_API ZOVLibraryManager {
public:
    /// What a sibling's entry function takes and gives is agreed between it and its caller.
    using EntryFunction = void* (*)(void*);

    /// Keeps an entry function registered for as long as it lives.
    class Registration {
    public:
        Registration(const ZOVString& name, EntryFunction entry) : entry_(entry) { addLibEntry(name, entry); }
        ~Registration() { removeLibEntries(entry_); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        EntryFunction entry_;
    };

    ZOVLibraryManager() = delete;

    /// The entry function of the library `name`, opened from `path` or, if that is empty, as lib<name>_64.so from this
    /// library's folder and then from the system's search path.
    /// The call whose load fails throws ZOVException with ZOV_ERR_LOAD_LIBRARY_FAILED. The result is null after such a
    /// failure, for a library that did not register under `name`, and for one that asks for itself while it loads.
    static EntryFunction loadLibrary(const ZOVString& name, const ZOVString& path = {});
    /// Opens the file in the same way, without keeping a record, and gives a handle for zov_free_library.
    static void* loadLibraryReally(const ZOVString& name, const ZOVString& path);

    static void addLibEntry(const ZOVString& name, EntryFunction entry);
    /// Forgets every library that has this entry function.
    static void removeLibEntries(EntryFunction entry);
};

/// The resolved, absolute path of this library's file, which the caller releases with free; null if it is not known.
extern "C" ZOV_API char* zovveb_loaded_from();
