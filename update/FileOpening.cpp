#include "update/FileOpening.h"

#ifdef _WIN32
 #include <filesystem>
#endif

namespace files
{
UniqueFile openForReading (const std::string& utf8Path)
{
    if (utf8Path.empty())
        return nullptr;

   #ifdef _WIN32
    try
    {
        return UniqueFile (_wfopen (std::filesystem::u8path (utf8Path).c_str(), L"rb"));
    }
    catch (const std::exception&)
    {
        return nullptr; // not valid UTF-8
    }
   #else
    return UniqueFile (std::fopen (utf8Path.c_str(), "rb"));
   #endif
}
} // namespace files
