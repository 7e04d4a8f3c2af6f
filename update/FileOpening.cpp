/*
 * Opens a file as a handle that closes itself; an empty path gives null.
 */
#include "update/FileOpening.h"

#include "platform/Utf8SystemCalls.h"

namespace update
{
UniqueFile openForReading (const std::string& utf8Path)
{
    if (utf8Path.empty())
        return nullptr;

    return UniqueFile (platform::openFileForReading (utf8Path));
}
} // namespace update
