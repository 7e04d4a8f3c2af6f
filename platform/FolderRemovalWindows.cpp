#include "platform/FolderRemoval.h"

namespace platform
{
// No descriptor-relative calls here: the caller deletes the folder its own way.
bool removeFolderWithoutFollowingLinks (const std::string&, const char*, const char*)
{
    return false;
}
} // namespace platform
