#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace update
{
/** One update attempt as the history keeps it: what ran on which amplifier, the versions before
    and after, and how it ended. An empty text is not known (written as null). */
struct UpdateAttempt
{
    juce::Time time;              ///< when the attempt ended
    std::string operation;        ///< "window", "--path" or "--bt"
    std::string serial;
    std::string model;            ///< e.g. "Orvik GO"
    std::string mcuBefore;
    std::string mcuAfter;         ///< the verified version, or mcuBefore when nothing was installed
    std::string bluetoothBefore;
    std::string bluetoothAfter;   ///< the version the module took, or bluetoothBefore
    std::string failureLine;      ///< the line that said what failed
    std::string updaterVersion;   ///< the version of the updater that made the attempt
    std::string runLog;           ///< the file name of the log of the run that made it (in the same folder)

    /** How the attempt ended: exactly one of the two is set. resultCode is a session::ResultCode
        number; moduleCode the Bluetooth module's own failure code, which is never one of ours
        even when the numbers are equal (each written as null when the other is set). */
    std::optional<int> resultCode = 0;
    std::optional<int> moduleCode;

    /** "updated" (code 0), "interrupted" (stoppedOnRequest: the window closed during the
        update, or a console update was interrupted) or "failed" (any other code, and every module code). */
    std::string outcome() const;
};

/** The update history: one JSON object per line (see docs/logs-and-history.md), appended to
    "history.jsonl" in a folder, readable by a person and parseable by a program. */
class UpdateHistory
{
public:
    /** The history in folder (update::logFolder() for the updater's own). */
    explicit UpdateHistory (juce::File folder);

    /** Appends attempt as one line, creating the folder and the file when needed. Returns false
        when they cannot be written; nothing else happens then (a history that cannot be written
        never fails an update). */
    bool append (const UpdateAttempt& attempt) const;

    /** Every attempt in the file, oldest first; lines that are not an attempt are skipped. */
    std::vector<UpdateAttempt> read() const;

    /** The run logs (file names) that the attempts which failed at since or later name. */
    std::set<std::string> runLogsOfFailuresSince (juce::Time since) const;

    const juce::File& file() const noexcept { return historyFile; }

    static constexpr const char* fileName = "history.jsonl";

    /** An attempt as the JSON object of its line, and back (nothing for anything else). */
    static juce::var toJson (const UpdateAttempt& attempt);
    static std::optional<UpdateAttempt> fromJson (const juce::var& json);

private:
    juce::File historyFile;
};
} // namespace update
