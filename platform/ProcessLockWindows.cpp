/*
 * Takes the lock in the constructor and keeps it for as long as the file handle stays open. The
 * constructor opens the file, then tries to lock one byte of it without waiting, and each way out
 * sets the outcome, the reason or both to match. Only a successful lock stores the handle, so the
 * destructor has something to close in that case alone.
 */
#include "platform/ProcessLock.h"

#include <windows.h>

#include <filesystem>

namespace platform
{
namespace
{
std::string systemMessage (DWORD error)
{
    char* text = nullptr;
    // The system allocates the text, hence the pointer to a pointer. Inserts are ignored because
    // no arguments are passed for them.
    const auto length = FormatMessageA (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*> (&text), 0, nullptr);
    std::string message = length > 0 ? std::string (text, length) : "system error " + std::to_string (error);
    LocalFree (text);

    // System messages usually end in a full stop and a line break; without them the text fits
    // inside a longer line.
    while (! message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();

    return message;
}
} // namespace

ProcessLock::ProcessLock (const std::string& utf8Path)
{
    std::wstring widePath;

    try
    {
        widePath = std::filesystem::u8path (utf8Path).wstring();
    }
    catch (const std::exception&)
    {
        reason = "the path is not valid UTF-8";
        return;
    }

    // Shared for reading, writing and deleting: the lock, not the opening, keeps others out.
    const auto file = CreateFileW (widePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
    {
        reason = systemMessage (GetLastError());
        return;
    }

    // Zeroed, it places the range at offset 0, and the call asks for one byte. Every holder must
    // lock this same byte to collide; it may lie past the end of an empty file.
    OVERLAPPED range {};

    if (LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
    {
        handle = reinterpret_cast<std::intptr_t> (file);
        outcome = State::held;
        return;
    }

    // Read before CloseHandle, which may overwrite the thread's last error.
    const auto error = GetLastError();
    CloseHandle (file);

    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION)
    {
        outcome = State::heldElsewhere;
        return;
    }

    // The outcome is still unavailable here, its initial value.
    reason = systemMessage (error);
}

ProcessLock::~ProcessLock()
{
    if (handle != -1)
        CloseHandle (reinterpret_cast<HANDLE> (handle)); // closing the handle lets the lock go
}
} // namespace platform
