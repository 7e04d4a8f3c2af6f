/*
 * Keeps update attempts as JSON lines in one file. Appending turns an attempt into a JSON object
 * and adds it to the end; reading parses line by line and drops what does not convert back. The
 * search for failure logs rests on that reading and on the outcome derived from the codes. No
 * attempts are cached, so each read goes to the file again.
 */
#include "update/UpdateHistory.h"

#include "session/OperationResult.h"

namespace update
{
namespace
{
// Pairs with textOf: an empty text is written as null, and null or any other non-string value is
// read back as an empty text.
juce::var textOrNull (const std::string& text)
{
    return text.empty() ? juce::var() : juce::var (juce::String (text));
}

std::string textOf (const juce::var& value)
{
    return value.isString() ? value.toString().toStdString() : std::string();
}
} // namespace

std::string UpdateAttempt::outcome() const
{
    // An empty optional equals no number, so an attempt that carries only a module code falls
    // through to "failed", even when that code is 0.
    if (resultCode == session::codeNumber (session::ResultCode::ok))
        return "updated";

    if (resultCode == session::codeNumber (session::ResultCode::stoppedOnRequest))
        return "interrupted";

    return "failed";
}

UpdateHistory::UpdateHistory (juce::File folder) : historyFile (folder.getChildFile (fileName)) {}

juce::var UpdateHistory::toJson (const UpdateAttempt& attempt)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("time", attempt.time.toISO8601 (true));
    object->setProperty ("operation", textOrNull (attempt.operation));
    object->setProperty ("serial", textOrNull (attempt.serial));
    object->setProperty ("model", textOrNull (attempt.model));
    object->setProperty ("mcuBefore", textOrNull (attempt.mcuBefore));
    object->setProperty ("mcuAfter", textOrNull (attempt.mcuAfter));
    object->setProperty ("bluetoothBefore", textOrNull (attempt.bluetoothBefore));
    object->setProperty ("bluetoothAfter", textOrNull (attempt.bluetoothAfter));
    object->setProperty ("result", juce::String (attempt.outcome()));
    object->setProperty ("resultCode", attempt.resultCode ? juce::var (*attempt.resultCode) : juce::var());
    object->setProperty ("failureLine", textOrNull (attempt.failureLine));
    object->setProperty ("moduleCode", attempt.moduleCode ? juce::var (*attempt.moduleCode) : juce::var());
    object->setProperty ("updaterVersion", textOrNull (attempt.updaterVersion));
    object->setProperty ("runLog", textOrNull (attempt.runLog));
    return juce::var (object.release());
}

std::optional<UpdateAttempt> UpdateHistory::fromJson (const juce::var& json)
{
    // Exactly one code must be an integer: both or neither makes the two sides equal and the line
    // is refused. An attempt's resultCode starts at 0, so whoever sets moduleCode must also clear
    // resultCode, or the written line is skipped on reading.
    if (! json.isObject() || json["resultCode"].isInt() == json["moduleCode"].isInt())
        return std::nullopt;

    UpdateAttempt attempt;
    attempt.time = juce::Time::fromISO8601 (json["time"].toString());
    attempt.operation = textOf (json["operation"]);
    attempt.serial = textOf (json["serial"]);
    attempt.model = textOf (json["model"]);
    attempt.mcuBefore = textOf (json["mcuBefore"]);
    attempt.mcuAfter = textOf (json["mcuAfter"]);
    attempt.bluetoothBefore = textOf (json["bluetoothBefore"]);
    attempt.bluetoothAfter = textOf (json["bluetoothAfter"]);
    // The empty case must be assigned too: the field's default of 0 would otherwise turn a module
    // failure into "updated".
    attempt.resultCode = json["resultCode"].isInt() ? std::optional<int> (static_cast<int> (json["resultCode"])) : std::nullopt;
    attempt.failureLine = textOf (json["failureLine"]);
    attempt.updaterVersion = textOf (json["updaterVersion"]);
    attempt.runLog = textOf (json["runLog"]);

    if (json["moduleCode"].isInt())
        attempt.moduleCode = static_cast<int> (json["moduleCode"]);

    return attempt;
}

bool UpdateHistory::append (const UpdateAttempt& attempt) const
{
    if (! historyFile.getParentDirectory().createDirectory())
        return false;

    // The one-line form matters because read() takes each line as a whole object; an object spread
    // over several lines would be lost.
    return historyFile.appendText (juce::JSON::toString (toJson (attempt), true) + "\n", false, false, "\n");
}

std::vector<UpdateAttempt> UpdateHistory::read() const
{
    juce::StringArray lines;
    historyFile.readLines (lines);

    std::vector<UpdateAttempt> attempts;

    // A line that does not parse gives a void value, which fromJson refuses, so a damaged or blank
    // line costs only itself.
    for (const auto& line : lines)
        if (auto attempt = fromJson (juce::JSON::parse (line)))
            attempts.push_back (std::move (*attempt));

    return attempts;
}

std::set<std::string> UpdateHistory::runLogsOfFailuresSince (juce::Time since) const
{
    std::set<std::string> logs;

    // Interrupted attempts do not count, an attempt exactly at since does, and the set keeps one
    // entry for a log named by several failures.
    for (const auto& attempt : read())
        if (attempt.outcome() == "failed" && attempt.time >= since && ! attempt.runLog.empty())
            logs.insert (attempt.runLog);

    return logs;
}
} // namespace update
