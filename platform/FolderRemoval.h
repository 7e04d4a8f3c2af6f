#pragma once

#include <string>

namespace platform
{
/** Deletes base/outer/inner with everything in it, where another local user may be able to
    swap a folder for a link while the deletion runs (a shared temporary folder).

    On POSIX systems the tree is walked through open folder descriptors (openat, unlinkat,
    O_NOFOLLOW): nothing is ever reached through a link, a link met anywhere is removed as a
    link, and a folder swapped for a link between two steps is left alone. Nothing happens
    when base/outer is a link or no folder. Errors are ignored: this is clean-up.

    Returns false where the platform has no such walk (Windows); the caller then deletes the
    folder its own way.
*/
bool removeFolderWithoutFollowingLinks (const std::string& base, const char* outer, const char* inner);
} // namespace platform
