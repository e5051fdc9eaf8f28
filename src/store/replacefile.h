// Replacing a file so that a failure, a kill or a power cut leaves the whole old or the whole new content.
#pragma once

#include "runtime/filedescriptor.h"

#include <zov/runtime/zovstring.h>

#include <functional>

namespace zov {

struct FileReplacement {
    /// 0, or the errno value of the step that failed.
    int error = 0;
    /// The failure is that this process may not put a file with the old owner in the old one's place, as in a directory
    /// that it cannot write. Writing in place may still work.
    bool refused = false;
    /// The new file, open for reading and writing, if it has taken the old one's place. That goes with an error in one
    /// case only: the directory could not be synchronised afterwards, so a power cut may bring the old file back.
    FileDescriptor file;
};

/// Writes a temporary file beside the one that `path` resolves to, with its mode, owner and access list (0600 if there
/// is none yet), synchronises it, renames it and synchronises the directory. No temporary file is left after a failure.
///
/// `prepare` gets the temporary file while it is still empty, say to lock it, and returns 0 or an errno value.
[[nodiscard]] FileReplacement replaceFile(const ZOVString& path, Bytes content,
                                          int (*prepare)(int descriptor) = nullptr);
/// The same for content that `write` gives the temporary file in pieces, `length` bytes in all, so that no copy of it
/// all need be held. It returns false, with errno set, if a write fails, and may throw, which removes the file too.
[[nodiscard]] FileReplacement replaceFile(const ZOVString& path, size_t length,
                                          const std::function<bool(const FileDescriptor& file)>& write);

/// The absolute path, free of symbolic links, of a file that need not exist yet. Empty, with errno set, if its
/// directory cannot be reached. A store resolves its path when it opens, so that a later chdir cannot redirect it.
ZOVString resolvePath(const ZOVString& path);

}  // namespace zov
