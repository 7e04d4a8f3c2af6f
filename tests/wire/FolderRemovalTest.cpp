// The clean-up of <temp>/lib/lib walks folder descriptors and never follows a link.

#include "platform/FolderRemoval.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/** A fresh folder standing for the user's temporary folder, removed afterwards. */
struct TemporaryBase
{
    // mkdtemp replaces the six X characters in place and creates the folder, so the pattern has to
    // be a writable array and not a string literal.
    TemporaryBase()
    {
        char pattern[] = "/tmp/orvik-removal-XXXXXX";
        path = ::mkdtemp (pattern);
    }

    ~TemporaryBase()
    {
        // With an error code remove_all reports a failure through it instead of throwing
        // filesystem_error, which must not leave a destructor.
        std::error_code ignored;
        fs::remove_all (path, ignored);
    }

    fs::path path;
};

void writeFile (const fs::path& path)
{
    fs::create_directories (path.parent_path());
    std::ofstream (path) << "x";
}
} // namespace

TEST (FolderRemoval, RemovesTheInnerFolderWithADeepTreeAndKeepsItsNeighbours)
{
    TemporaryBase base;
    auto deep = base.path / "lib" / "lib";

    // Level 0 puts file0 directly in lib/lib, level 9 puts file9 nine "sub" folders below it.
    for (int level = 0; level < 10; ++level)
    {
        writeFile (deep / ("file" + std::to_string (level)));
        deep /= "sub";
    }

    writeFile (base.path / "lib" / "keep.txt");

    EXPECT_TRUE (platform::removeFolderWithoutFollowingLinks (base.path.string(), "lib", "lib"));

    // symlink_status looks at the entry itself, so even a dangling link left at this place would
    // count as existing.
    EXPECT_FALSE (fs::exists (fs::symlink_status (base.path / "lib" / "lib")));
    EXPECT_TRUE (fs::exists (base.path / "lib" / "keep.txt"));
}

TEST (FolderRemoval, LinksAnywhereAreRemovedAsLinksAndTheirTargetsKept)
{
    struct Case
    {
        const char* what;
        fs::path link;          ///< relative to the base
        bool linkRemoved;       ///< the link itself goes (false: deleting stops before it)
    };

    for (const auto& c : { Case { "a link deep inside the tree", "lib/lib/a/b/link", true },
                           Case { "the inner folder is a link", "lib/lib", true },
                           Case { "the outer folder is a link", "lib", false } })
    {
        SCOPED_TRACE (c.what);
        TemporaryBase base;
        const auto precious = base.path / "precious";
        writeFile (precious / "lib" / "keep.txt");
        writeFile (precious / "keep.txt");

        // The folders above the link must be real ones: "lib/lib/a/b/link" needs lib/lib/a/b,
        // "lib/lib" needs lib. For "lib" the parent is the base, which already exists.
        if (c.link != "lib")
            fs::create_directories ((base.path / c.link).parent_path());

        // With "lib" as the link, the path lib/lib leads to precious/lib, which is why a file to
        // keep was put there too.
        fs::create_directory_symlink (precious, base.path / c.link);

        platform::removeFolderWithoutFollowingLinks (base.path.string(), "lib", "lib");

        EXPECT_TRUE (fs::exists (precious / "keep.txt"));
        EXPECT_TRUE (fs::exists (precious / "lib" / "keep.txt"));
        // A removed link gives the status not found, which is no symlink, so the first two cases
        // expect false and the last expects true.
        EXPECT_EQ (fs::is_symlink (fs::symlink_status (base.path / c.link)), ! c.linkRemoved);
    }
}

TEST (FolderRemoval, AFileInPlaceOfTheInnerFolderIsRemovedAndAMissingOneIsNoError)
{
    TemporaryBase base;
    writeFile (base.path / "lib" / "lib");
    platform::removeFolderWithoutFollowingLinks (base.path.string(), "lib", "lib");
    EXPECT_FALSE (fs::exists (base.path / "lib" / "lib"));

    // The call before removed the entry but not the outer folder, so here only the inner name is
    // missing. The next call lacks the base as well.
    EXPECT_TRUE (platform::removeFolderWithoutFollowingLinks (base.path.string(), "lib", "lib"));
    EXPECT_TRUE (platform::removeFolderWithoutFollowingLinks ((base.path / "missing").string(), "lib", "lib"));
}
