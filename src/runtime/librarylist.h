// The library manager's part in start-up and shut-down.
#pragma once

namespace zov {

/// Lets the manager load and register libraries.
void openLibraryList();
/// Closes every library that the manager opened, newest first, and forgets them all.
void closeLibraryList() noexcept;

}  // namespace zov
