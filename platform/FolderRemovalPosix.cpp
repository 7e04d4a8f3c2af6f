#include "platform/FolderRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform
{
namespace
{
    /** Deeper trees are left: each level holds one descriptor open. */
    constexpr int maxDepth = 64;

    /** Owns one file descriptor. */
    class Descriptor
    {
    public:
        explicit Descriptor (int descriptor) : fd (descriptor) {}
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        int get() const noexcept { return fd; }

    private:
        int fd;
    };

    int openFolderAt (int parent, const char* name)
    {
        // O_NOFOLLOW: a link in place of the folder makes this fail instead of leading away.
        return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    void removeEntryAt (int parent, const char* name, int depth);

    /** Removes everything inside the open folder. */
    void removeContents (int folder, int depth)
    {
        // fdopendir takes over its descriptor, so it gets a copy of ours.
        const auto copy = ::dup (folder);

        if (copy < 0)
            return;

        auto* listing = ::fdopendir (copy);

        if (listing == nullptr)
        {
            ::close (copy);
            return;
        }

        // Names first, removal after: the listing is not changed while it is read.
        std::vector<std::string> names;

        while (auto* entry = ::readdir (listing))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);

        ::closedir (listing);

        for (const auto& name : names)
            removeEntryAt (folder, name.c_str(), depth);
    }

    /** Removes parent/name: a folder with its contents, anything else (links included) itself. */
    void removeEntryAt (int parent, const char* name, int depth)
    {
        struct stat info {};

        if (::fstatat (parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;

        if (! S_ISDIR (info.st_mode))
        {
            ::unlinkat (parent, name, 0);
            return;
        }

        if (depth >= maxDepth)
            return;

        {
            const Descriptor folder (openFolderAt (parent, name));

            // Swapped for a link (or anything else) since the look: leave it.
            if (folder.get() < 0)
                return;

            removeContents (folder.get(), depth + 1);
        }

        // Fails harmlessly if the name no longer is an empty folder.
        ::unlinkat (parent, name, AT_REMOVEDIR);
    }
} // namespace

bool removeFolderWithoutFollowingLinks (const std::string& base, const char* outer, const char* inner)
{
    if (base.empty() || outer == nullptr || inner == nullptr)
        return true;

    // The base folder itself is the user's own choice and may be reached through a link.
    const Descriptor baseFolder (::open (base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (baseFolder.get() < 0)
        return true;

    const Descriptor outerFolder (openFolderAt (baseFolder.get(), outer));

    if (outerFolder.get() >= 0)
        removeEntryAt (outerFolder.get(), inner, 0);

    return true;
}
} // namespace platform
