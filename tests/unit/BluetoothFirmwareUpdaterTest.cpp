// Tests of the Bluetooth module updater against a scriptable fake of the vendor library.
//
// The fake replaces the library at link time: this file defines every member of CProduction,
// so the linker never takes the project's stand-in from its archive for this test binary.
// Suites whose names end in "Slow" wait for real time-outs (about 30 s).

#include "app/BluetoothProgressToConsole.h"
#include "ui/UpdateProgressToWindow.h"
#include "update/BluetoothFirmwareUpdater.h"
#include "update/UpdateSteps.h"
#include "session/OperationResult.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

//==============================================================================
// The fake library. Each test scripts what RefreshDevice, Download and SetFirmwareFile do.
namespace fakelib
{
// What the fake library does and what it was asked to do. An empty function means silence: no
// event comes, and SetFirmwareFile answers 0 without touching the record.
struct Script
{
    /** Run by RefreshDevice on the caller's thread, with the callback. */
    std::function<void (ControllerEventCallback)> onRefresh;
    /** Run by Download with the callback: on the library's own thread, or inside the call
        itself when synchronous (a library may report from inside its calls). */
    std::function<void (ControllerEventCallback)> onDownload;
    // False runs onDownload on a thread of the fake's own, true runs it before Download returns.
    // Tests whose sleeps only record use true, because their waits pass in no time and a thread
    // might report too late.
    bool synchronous = false;
    std::function<int (DS_FIRMWARE_INFO*)> onSetFirmwareFile;

    // What the updater did.
    std::vector<std::string> calls;
    // Key and value pairs in call order, so a test can check the sequence as well as the contents.
    std::vector<std::pair<std::u16string, std::u16string>> configuration;
    std::u16string firmwarePath;
    unsigned int initializeMode = 0;
    unsigned int refreshMask = 0;
    int destroyed = 0;
};

// Shared by all fake objects, because the updater sees nothing but CProduction and a test has no
// other way in. It outlives each object and must be reset between cases, after the previous object
// is gone.
Script script;
} // namespace fakelib

// The fake's state per library object: the callback stays null until Initialize stores it, and the
// thread is started only by a Download that is scripted and not synchronous.
class CProductionImpl
{
public:
    ControllerEventCallback callback = nullptr;
    std::thread worker;
};

CProduction::CProduction() : impl (std::make_unique<CProductionImpl>()) {}

// Joins before the members go, since destroying a joinable std::thread ends the process. The count
// rises after the join, so a destroyed object has no thread still using the script.
CProduction::~CProduction()
{
    if (impl->worker.joinable())
        impl->worker.join();

    ++fakelib::script.destroyed;
}

// Keeps the callback for later events and records the mode. It answers 0 without sending any event
// itself.
int CProduction::Initialize (unsigned int mode, int (*callback) (int, unsigned long, unsigned int, long))
{
    fakelib::script.calls.push_back ("Initialize");
    fakelib::script.initializeMode = mode;
    impl->callback = callback;
    return 0;
}

// Copies the path up to its zero unit. The units are appended, so firmwarePath holds one clean
// path only if there was a single call since the script was reset.
int CProduction::SetFirmwareFile (const unsigned short* path, DS_FIRMWARE_INFO* info)
{
    fakelib::script.calls.push_back ("SetFirmwareFile");

    for (; *path != 0; ++path)
        fakelib::script.firmwarePath += static_cast<char16_t> (*path);

    return fakelib::script.onSetFirmwareFile ? fakelib::script.onSetFirmwareFile (info) : 0;
}

// Copies both zero-terminated texts, as the caller's buffers need not outlive the call. The third
// argument is not recorded.
void CProduction::SetConfiguration (const unsigned short* key, const unsigned short* value, int)
{
    auto text = [] (const unsigned short* units)
    {
        std::u16string result;

        for (; *units != 0; ++units)
            result += static_cast<char16_t> (*units);

        return result;
    };

    fakelib::script.calls.push_back ("SetConfiguration");
    fakelib::script.configuration.emplace_back (text (key), text (value));
}

// Runs the script inside the call, so a module reported here is known to the updater before
// RefreshDevice returns.
void CProduction::RefreshDevice (unsigned int mask)
{
    fakelib::script.calls.push_back ("RefreshDevice");
    fakelib::script.refreshMask = mask;

    if (fakelib::script.onRefresh)
        fakelib::script.onRefresh (impl->callback);
}

// The return value is 0 whatever the script does, so a failure can reach the updater only through
// the events.
int CProduction::Download()
{
    fakelib::script.calls.push_back ("Download");

    // There are three ways on: report inside the call, report from a new thread, or stay silent
    // when nothing is scripted. The threaded way works once per object, because assigning to a
    // std::thread that is still joinable ends the process.
    if (fakelib::script.onDownload && fakelib::script.synchronous)
        fakelib::script.onDownload (impl->callback);
    else if (fakelib::script.onDownload)
        impl->worker = std::thread ([callback = impl->callback] { fakelib::script.onDownload (callback); });

    return 0;
}

//==============================================================================
namespace
{
/** Records what the updater tells its listener. */
class RecordingListener : public update::BluetoothDownloadListener
{
public:
    // Locked because events may arrive on the fake library's worker thread while the test's thread
    // is waiting.
    void onProgress (int32_t percent) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        progress.push_back (percent);
    }

    void onResult (int32_t result) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        results.push_back (result);
    }

    std::mutex mutex;
    std::vector<int32_t> progress;
    std::vector<int32_t> results;
};

// The first callback argument is the event number and the third its value. The tests use event 1
// for the module's state (1 is ready), 6 for an error text, 7 for a percentage and 9 for the end
// with its result.
void reportModuleReady (ControllerEventCallback callback) { callback (1, 0, 1, 0); }

// The holder is a pointer to a pointer, so it can be empty on two levels: no holder at all, or a
// holder of nothing. WithoutALibraryObjectGivesMinusOneAndAnEmptyVersion covers both.
update::CProductionHolder newLibrary()
{
    return std::make_unique<std::unique_ptr<CProduction>> (std::make_unique<CProduction>());
}

// Gives each test a fresh script and keeps the last updater alive, so its state can still be read
// and late events can still be sent to it after the download returned.
class BluetoothUpdaterTest : public testing::Test
{
protected:
    // The old updater has to go first: deleting its library object joins the worker, which may
    // still run the script's function, and raises destroyed on the old script. In the other order
    // a new case could start with destroyed at 1. Tests with several cases call this themselves
    // between them; the listener's lists are not cleared.
    void SetUp() override
    {
        lastUpdater.reset();
        fakelib::script = {};
        sleeps.clear();
    }

    void TearDown() override { lastUpdater.reset(); }

    /** Runs a whole download with the given sleep, heard by listener; returns its result. The
        updater stays, and with it the download's state (state()), until the next case. */
    int32_t runDownload (update::SleepFunction sleep)
    {
        // Without this reset the new updater would be built while the old one still existed,
        // because the assignment further down destroys the old one only afterwards.
        lastUpdater.reset();
        auto holder = newLibrary();
        lastUpdater = std::make_unique<update::BluetoothFirmwareUpdater> (holder, std::move (sleep));
        lastUpdater->setListener (&listener);
        return lastUpdater->download();
    }

    /** The state of the download runDownload ran, as the library's events left it. */
    const update::BluetoothDownloadState& state() const { return lastUpdater->downloadState(); }

    /** A sleep that only records, so the 3 s and 30 s waits cost nothing. */
    update::SleepFunction recordingSleep()
    {
        // Returns at once and notes the length asked for, so a wait is checked by its entries: 60
        // entries of 500 stand for 30 s.
        return [this] (int milliseconds) { sleeps.push_back (milliseconds); };
    }

    RecordingListener listener;
    std::vector<int> sleeps;
    std::unique_ptr<update::BluetoothFirmwareUpdater> lastUpdater;
};

/** A download state of a test's own that the library's events go to while it lives: the
    events without a library behind them. */
struct DirectEvents
{
    // Attaches the listener so that events sent directly are heard just as in a real download.
    explicit DirectEvents (update::BluetoothDownloadListener& listener) { state.listener = &listener; }

    update::BluetoothDownloadState state;
    // Declared after state because it is bound to it: it is built once state exists and is gone
    // before state is destroyed.
    update::CurrentBluetoothDownload current { state };
};

using BluetoothDownload = BluetoothUpdaterTest;
using BluetoothErrorEvent = BluetoothUpdaterTest;
using BluetoothFirmwareFileVersion = BluetoothUpdaterTest;
using BluetoothDownloadSlow = BluetoothUpdaterTest;
} // namespace

//==============================================================================
TEST_F (BluetoothDownload, CallsTheLibraryInTheExpectedOrderWithTheExpectedArguments)
{
    // The module is ready within the first search and the end event reports 0, so the recorded
    // calls are those of a download without any waiting.
    fakelib::script.onRefresh = reportModuleReady;
    fakelib::script.onDownload = [] (ControllerEventCallback callback) { callback (9, 0, 0, 0); };
    // Inside the call: with sleeps that only record, an end event from another thread could
    // come after the whole 30-second wait, which is a failure of its own.
    fakelib::script.synchronous = true;

    auto holder = newLibrary();
    {
        // The inner block ends the updater's life before the checks below, which expect the
        // library object to be deleted with it and not earlier.
        update::BluetoothFirmwareUpdater updater (holder, recordingSleep());
        EXPECT_EQ (holder, nullptr) << "the updater takes the holder over";
        // The path is UTF-8 on this side: the two bytes C3 A4 must reach the library as the single
        // unit U+00E4. The script fills in no version, so the answer is an empty text and not a
        // refusal.
        EXPECT_EQ (updater.setFirmwareFile ("/tmp/\xC3\xA4/ble_firmware.fw"), "");
        EXPECT_EQ (updater.download(), 0);
        EXPECT_EQ (fakelib::script.destroyed, 0);
    }

    EXPECT_EQ (fakelib::script.destroyed, 1) << "the updater deletes the library object";
    EXPECT_EQ (fakelib::script.calls, (std::vector<std::string> { "Initialize", "SetFirmwareFile", "SetConfiguration",
                                                                  "SetConfiguration", "SetConfiguration",
                                                                  "RefreshDevice", "Download" }));
    EXPECT_EQ (fakelib::script.initializeMode, 1u);
    EXPECT_EQ (fakelib::script.refreshMask, 0x101u);
    EXPECT_EQ (fakelib::script.firmwarePath, u"/tmp/\u00E4/ble_firmware.fw");
    EXPECT_EQ (fakelib::script.configuration,
               (std::vector<std::pair<std::u16string, std::u16string>> {
                   { u"PRODUCTION", u"1" }, { u"FLASH_ERASE", u"1" }, { u"RESTART", u"1" } }));
    EXPECT_TRUE (sleeps.empty()) << "a module ready at once is not waited for";
}

// In the last case the module reports ready and then not ready within one search, so the state
// that counts is the latest one, not the best one seen.
TEST_F (BluetoothDownload, WithoutTheModuleReadyGivesMinusTwoAfterSixSecondsWithTwoSearchesAndNeverDownloads)
{
    // No module-state event at all, and module states other than 1.
    const std::vector<std::function<void (ControllerEventCallback)>> refreshes {
        {},
        [] (ControllerEventCallback callback) { callback (1, 0, 0, 0); },
        [] (ControllerEventCallback callback) { callback (1, 0, 2, 0); },
        [] (ControllerEventCallback callback) { callback (1, 0, 1, 0); callback (1, 0, 0, 0); },
    };

    for (size_t i = 0; i < refreshes.size(); ++i)
    {
        SetUp();
        fakelib::script.onRefresh = refreshes[i];

        EXPECT_EQ (runDownload (recordingSleep()), -2) << "case " << i;
        // Six seconds in steps of 50 ms make 120 entries. The waits for a download are 500 ms
        // long, so a single one of them would break the equality.
        EXPECT_EQ (sleeps, std::vector<int> (6000 / 50, 50)) << "case " << i;
        EXPECT_EQ (std::count (fakelib::script.calls.begin(), fakelib::script.calls.end(), "RefreshDevice"), 2) << "case " << i;
        // A last call of RefreshDevice shows that Download did not follow.
        EXPECT_EQ (fakelib::script.calls.back(), "RefreshDevice") << "case " << i;
    }
}

// The sleep function serves as the clock: slept is the time passed and searchStart the moment of
// the latest RefreshDevice. A module that appears at 2700 ms misses the first search, which gave
// up at 2500, and is found by the second one at 3000, after 60 sleeps and two searches.
TEST_F (BluetoothDownload, TheWaitForTheModuleEndsAsSoonAsItIsReadyAndSearchesAgainAfterASearchFoundNothing)
{
    // The module appears appearsAtMs into the wait. A search finds it from its start until it
    // gives up 2.5 s later, the way the library's does, and reports it ready from its own thread.
    const struct
    {
        const char* name;
        int appearsAtMs;
        int readyAtMs;
        int searches;
    } cases[] = {
        { "during the first search", 400, 400, 1 },
        { "at the last moment of the first search", 2500, 2500, 1 },
        { "after the first search gave up", 2700, 3000, 2 },
        { "at the last moment of the second search", 5500, 5500, 2 },
    };

    for (const auto& each : cases)
    {
        SetUp();
        SCOPED_TRACE (each.name);
        int slept = 0, searchStart = 0;
        fakelib::script.onRefresh = [&] (ControllerEventCallback callback)
        {
            // Each search starts its own 2.5 s window. A module that is already there is reported
            // at once, within the call.
            searchStart = slept;

            if (slept >= each.appearsAtMs)
                reportModuleReady (callback);
        };
        fakelib::script.onDownload = [] (ControllerEventCallback callback) { callback (9, 0, 0, 0); };
        fakelib::script.synchronous = true;

        const auto result = runDownload ([&] (int milliseconds)
        {
            sleeps.push_back (milliseconds);
            slept += milliseconds;

            // Stands for the library's own report during a search: the module must be present and
            // the search not yet over. At 5500 ms the second search, begun at 3000, is exactly
            // 2500 ms old and still counts. The event goes straight to the updater's handler, as
            // this function is given no callback.
            if (slept >= each.appearsAtMs && slept - searchStart <= 2500)
                reportModuleReady (update::onControllerEvent);
        });

        EXPECT_EQ (result, 0);
        EXPECT_EQ (slept, each.readyAtMs);
        EXPECT_EQ (sleeps, std::vector<int> (static_cast<size_t> (each.readyAtMs / 50), 50)) << "looked at every 50 ms";
        EXPECT_EQ (std::count (fakelib::script.calls.begin(), fakelib::script.calls.end(), "RefreshDevice"), each.searches);
        EXPECT_EQ (fakelib::script.calls.back(), "Download");
    }
}

// The flag turns true inside the sleep that reaches 1000 ms. A total of exactly 1000 shows that
// the updater asks the stop check before it sleeps again; the result is the same -2 as for a
// module that never got ready.
TEST_F (BluetoothDownload, AStopRequestEndsTheWaitForTheModuleAtItsNextLook)
{
    bool stop = false;
    int slept = 0;

    auto holder = newLibrary();
    update::BluetoothFirmwareUpdater updater (holder, [&stop, &slept] (int milliseconds)
    {
        slept += milliseconds;
        stop = slept >= 1000;
    });
    updater.setStopCheck ([&stop] { return stop; });

    EXPECT_EQ (updater.download(), -2);
    EXPECT_EQ (slept, 1000);
    EXPECT_EQ (fakelib::script.calls.back(), "RefreshDevice") << "nothing downloaded";
}

// An empty holder and a holder of an empty pointer must both end before any library call. The
// version is an empty text here, not nullopt, which is the answer for a refused file.
TEST_F (BluetoothDownload, WithoutALibraryObjectGivesMinusOneAndAnEmptyVersion)
{
    update::CProductionHolder empty;
    update::BluetoothFirmwareUpdater updater (empty, recordingSleep());
    EXPECT_EQ (updater.setFirmwareFile ("ble_firmware.fw"), "");
    EXPECT_EQ (updater.download(), -1);

    auto holderOfNothing = std::make_unique<std::unique_ptr<CProduction>>();
    update::BluetoothFirmwareUpdater updater2 (holderOfNothing, recordingSleep());
    EXPECT_EQ (updater2.download(), -1);
    EXPECT_TRUE (fakelib::script.calls.empty());
}

TEST_F (BluetoothDownload, EndsAsSoonAsTheEndEventArrivesFromTheLibraryThread)
{
    fakelib::script.onRefresh = reportModuleReady;
    // The first 100 ms let the updater enter its wait, so the events arrive from the other thread
    // in the middle of a poll.
    fakelib::script.onDownload = [] (ControllerEventCallback callback)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

        for (unsigned int percent = 0; percent <= 100; ++percent)
            callback (7, 0, percent, 0);

        callback (9, 0, 0, 0);
    };

    // Real 500 ms polls; the module is ready at once.
    std::vector<int> polls;
    const auto start = std::chrono::steady_clock::now();
    const auto result = runDownload ([&polls] (int milliseconds)
    {
        // Only the 500 ms polls of the running download are counted and really slept; a sleep of
        // any other length returns at once.
        if (milliseconds == 500)
        {
            polls.push_back (milliseconds);
            std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        }
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ (result, 0);
    // The events come about 100 ms after the start, within the first poll. Two polls and 1.5 s
    // leave room for a slow machine and are still far below the 60 polls of a full wait.
    EXPECT_LE (polls.size(), 2u);
    EXPECT_LT (elapsed, std::chrono::milliseconds (1500));

    // All 101 percentages must arrive once and in order, so none is merged, dropped or repeated on
    // the way to the listener.
    std::vector<int32_t> expectedProgress;

    for (int32_t percent = 0; percent <= 100; ++percent)
        expectedProgress.push_back (percent);

    EXPECT_EQ (listener.progress, expectedProgress);
    EXPECT_EQ (listener.results, std::vector<int32_t> { 0 });
    EXPECT_EQ (state().busy, 0);
}

// The result is already there when Download returns, so the updater has to look at its state
// before the first sleep and not after it.
TEST_F (BluetoothDownload, EndEventInsideTheDownloadCallEndsWithoutAnyPoll)
{
    fakelib::script.onRefresh = [] (ControllerEventCallback callback) { callback (1, 0, 1, 0); };
    fakelib::script.onDownload = [] (ControllerEventCallback callback) { callback (9, 0, 0, 0); };
    fakelib::script.synchronous = true;

    EXPECT_EQ (runDownload (recordingSleep()), 0);
    EXPECT_TRUE (sleeps.empty());
}

// With no onDownload the fake accepts the download and then says nothing. The updater must give up
// by itself after 60 x 500 ms = 30 s, with a code that differs from the -2 of a missing module.
TEST_F (BluetoothDownload, SilentLibraryFailsWithItsOwnCodeAfterSixtyPollsOfHalfASecond)
{
    fakelib::script.onRefresh = reportModuleReady;

    EXPECT_EQ (runDownload (recordingSleep()), update::BluetoothFirmwareUpdater::stillBusyResult);

    EXPECT_EQ (sleeps, std::vector<int> (60, 500));
    EXPECT_EQ (state().busy, 1) << "no end event came";
    EXPECT_TRUE (listener.results.empty());

    // A success reported after the wait gave up cannot turn the failure into one.
    update::onControllerEvent (9, 0, 0, 0);
    EXPECT_EQ (state().result, update::BluetoothFirmwareUpdater::stillBusyResult);
    EXPECT_TRUE (listener.results.empty());
}

// Of the end results 5, 0 and 7 the first one stands: a later success does not hide it, a later
// failure does not replace it, and the listener is told once.
TEST_F (BluetoothDownload, FirstFailureSticksAndTheListenerHearsItOnce)
{
    fakelib::script.onRefresh = reportModuleReady;
    fakelib::script.onDownload = [] (ControllerEventCallback callback)
    {
        callback (7, 0, 10, 0);
        callback (9, 0, 5, 0);
        callback (9, 0, 0, 0);
        callback (9, 0, 7, 0);
    };
    fakelib::script.synchronous = true;

    EXPECT_EQ (runDownload (recordingSleep()), 5);
    EXPECT_EQ (listener.results, std::vector<int32_t> { 5 });
    EXPECT_EQ (state().result, 5);
}

// The list leaves out 1, 6, 7 and 9, the numbers other tests use for real events. The value 77 is
// there to be noticed if one of the others were stored or passed on.
TEST_F (BluetoothDownload, IgnoredEventNumbersChangeNothing)
{
    DirectEvents events (listener);

    for (int event : { 0, 2, 3, 4, 5, 8, 10, -1, 1000 })
        EXPECT_EQ (update::onControllerEvent (event, 0, 77, 0), 0);

    EXPECT_EQ (events.state.deviceState, 0);
    EXPECT_EQ (events.state.result, 0);
    EXPECT_TRUE (listener.progress.empty());
    EXPECT_TRUE (listener.results.empty());
}

//==============================================================================
namespace
{
/** Calls callback with an error event for text the way the library does: the text's address
    with its low half in the value and its high half in the second argument. The fourth
    argument, a long, is too narrow on 64-bit Windows; it gets a value that is no address. */
void sendErrorEvent (ControllerEventCallback callback, const std::u16string& text)
{
    // The copy adds the terminating zero and lives until the callback returns, so the receiver has
    // to read the text during the call. An address of 0x7F1234567890, for example, travels as
    // 0x7F12 in the second argument and 0x34567890 in the third.
    std::vector<unsigned short> units (text.begin(), text.end());
    units.push_back (0);
    const auto address = static_cast<uint64_t> (reinterpret_cast<uintptr_t> (units.data()));
    callback (6, static_cast<unsigned long> (address >> 32), static_cast<unsigned int> (address & 0xFFFFFFFFu), -1);
}

/** Sends an error event the way the library does and returns what was printed. */
std::string printedForErrorText (const std::u16string& text)
{
    // The handler prints to stdout, hence the capture. Callers need no download for this: the text
    // is printed even when no state is there to receive the error.
    testing::internal::CaptureStdout();
    sendErrorEvent (update::onControllerEvent, text);
    return testing::internal::GetCapturedStdout();
}
} // namespace

// The 300 characters repeat the alphabet, so a cut at the wrong place would change the ending and
// not just the length.
TEST_F (BluetoothErrorEvent, LongTextIsPrintedCutTo255Characters)
{
    std::u16string text;

    for (int i = 0; i < 300; ++i)
        text += static_cast<char16_t> (u'a' + i % 26);

    const auto printed = printedForErrorText (text);
    std::string expected;

    for (int i = 0; i < 255; ++i)
        expected += static_cast<char> ('a' + i % 26);

    EXPECT_EQ (printed, "ERROR: " + expected + "\n");
}

// The units 0x0141, 0x0142 and 0x2043 keep their low bytes 0x41, 0x42 and 0x43, which print as
// ABC. An empty text still gives the prefix and a line end.
TEST_F (BluetoothErrorEvent, TextIsNarrowedToTheLowByteOfEachUnit)
{
    EXPECT_EQ (printedForErrorText (u"No module"), "ERROR: No module\n");
    EXPECT_EQ (printedForErrorText (std::u16string { 0x0141, 0x0142, 0x2043 }), "ERROR: ABC\n");
    EXPECT_EQ (printedForErrorText (u""), "ERROR: \n");
}

// busy is set by hand because no download runs here; the event must clear it, or a waiting updater
// would go on until its time-out. The result is a fixed code, as the event's value is half of an
// address and would differ from run to run.
TEST_F (BluetoothErrorEvent, EndsTheDownloadWithOurOwnFixedCodeNotTheTextAddress)
{
    DirectEvents events (listener);
    events.state.busy = 1;
    printedForErrorText (u"The module refused the file");

    EXPECT_EQ (events.state.result, update::BluetoothDownloadState::errorEventResult);
    EXPECT_NE (update::BluetoothDownloadState::errorEventResult, 0);
    EXPECT_EQ (events.state.busy, 0);
    EXPECT_EQ (listener.results, std::vector<int32_t> { update::BluetoothDownloadState::errorEventResult });

    // A later end event, even a failure, leaves the first failure in place.
    update::onControllerEvent (9, 0, 3, 0);
    EXPECT_EQ (events.state.result, update::BluetoothDownloadState::errorEventResult);
    EXPECT_EQ (listener.results.size(), 1u);
}

TEST_F (BluetoothErrorEvent, DownloadEndsWithTheErrorCodeWhenTheLibraryReportsAnError)
{
    // Static, so the lambda can use it without a capture.
    static const std::u16string text = u"The Bluetooth module stopped answering";
    fakelib::script.onRefresh = reportModuleReady;
    fakelib::script.onDownload = [] (ControllerEventCallback callback)
    {
        sendErrorEvent (callback, text);
        // The end event's 104 comes second and must not replace the code of the error event.
        callback (9, 0, 104, 0);
    };
    fakelib::script.synchronous = true;

    testing::internal::CaptureStdout();
    const auto result = runDownload (recordingSleep());
    const auto printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ (result, update::BluetoothDownloadState::errorEventResult);
    EXPECT_EQ (printed, "ERROR: The Bluetooth module stopped answering\n");
}

//==============================================================================
TEST (BluetoothProgressListeners, LogListenerPrintsTheModulesPercentAndTheResult)
{
    app::BluetoothProgressToConsole listener;
    EXPECT_EQ (listener.result, 0);

    testing::internal::CaptureStdout();
    listener.onProgress (79);
    listener.onProgress (80);
    listener.onResult (12);
    const auto printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ (printed, "BT update progress 79\nBT update progress 80\nBT firmware updated with result 12\n");
    EXPECT_EQ (listener.result, 12);
}

// The bar has already moved when onProgress returns, since no message loop runs before the check.
// What is posted for the window does not matter to the bar or to the stored result.
TEST (BluetoothProgressListeners, WindowListenerWithoutWindowOnlyKeepsTheResult)
{
    const auto bar = std::make_shared<update::UpdateProgress> (update::UpdatePlan { true, true });
    ui::UpdateProgressToWindow listener { ui::StateCompletion(), bar }; // bound to no window
    listener.onProgress (50); // posted; with no window it must simply do nothing
    EXPECT_DOUBLE_EQ (bar->position(), 0.21) << "the run's bar still hears the download";
    listener.onResult (-2);
    EXPECT_EQ (listener.result, -2);
}

//==============================================================================
TEST_F (BluetoothFirmwareFileVersion, AnyNegativeLibraryResultIsARefusalWithoutVersion)
{
    for (int refusal : { -1, -2, -8, -65535, INT_MIN })
    {
        fakelib::script.onSetFirmwareFile = [refusal] (DS_FIRMWARE_INFO* info)
        {
            info->version[0] = '9'; // whatever the library left there is not used
            return refusal;
        };

        auto holder = newLibrary();
        update::BluetoothFirmwareUpdater updater (holder, recordingSleep());
        EXPECT_EQ (updater.setFirmwareFile ("ble_firmware.fw"), std::nullopt) << refusal;
    }
}

// Writes the text through raw bytes instead of the record's field, so the offset itself is tested.
// A positive result such as 3 still counts as accepted. The units 0x0131, 0x002E and 0x0230 are
// narrowed to 1, a dot and 0, and the 66 units of the last case fill bytes 448 to 579.
TEST_F (BluetoothFirmwareFileVersion, VersionTextIsReadAtOffset448AndNarrowed)
{
    const struct { int libraryResult; std::u16string text; std::string expected; } cases[] {
        { 0, u"1.07", "1.07" },
        { 3, u"2.0", "2.0" },
        { 0, u"", "" },
        { 0, std::u16string { 0x0131, 0x002E, 0x0230 }, "1.0" },
        { 0, std::u16string (66, u'x'), std::string (66, 'x') }, // no terminator: stops at the record's end
    };

    for (const auto& c : cases)
    {
        fakelib::script.onSetFirmwareFile = [&c] (DS_FIRMWARE_INFO* info)
        {
            auto* bytes = reinterpret_cast<unsigned char*> (info);

            for (size_t i = 0; i < c.text.size(); ++i)
            {
                // Each unit is stored low byte first. No terminator is written, so the shorter
                // texts end properly only if the record arrives filled with zeros.
                bytes[448 + 2 * i] = static_cast<unsigned char> (c.text[i] & 0xFF);
                bytes[448 + 2 * i + 1] = static_cast<unsigned char> (c.text[i] >> 8);
            }

            return c.libraryResult;
        };

        auto holder = newLibrary();
        update::BluetoothFirmwareUpdater updater (holder, recordingSleep());
        EXPECT_EQ (updater.setFirmwareFile ("ble_firmware.fw"), c.expected);
    }
}

//==============================================================================
// The Bluetooth stage both the window's run and --bt use: an unusable firmware file ends the
// window's stage with our codes before anything is downloaded, while the console still tries.
namespace
{
// Scripts an accepted file with this version. The text is captured by value because the function
// stays in the script after this call returns. Only low bytes are written, which is enough for
// plain ASCII versions.
void giveFileVersion (const std::u16string& text)
{
    fakelib::script.onSetFirmwareFile = [text] (DS_FIRMWARE_INFO* info)
    {
        auto* bytes = reinterpret_cast<unsigned char*> (info);

        for (size_t i = 0; i < text.size(); ++i)
            bytes[448 + 2 * i] = static_cast<unsigned char> (text[i] & 0xFF);

        return 0;
    };
}

// Looks at all calls since the script was last reset, so once a download has happened it stays
// true for the rest of that case.
bool downloadWasCalled()
{
    const auto& calls = fakelib::script.calls;
    return std::find (calls.begin(), calls.end(), "Download") != calls.end();
}
} // namespace

// Module and download are scripted to succeed, so a missing Download call can only come from the
// check of the file. The three runs share one script and one options object, and their order
// matters: the run that does download comes last.
TEST_F (BluetoothDownload, TheStageEndsOnAnUnusableFileWithOurCodeBeforeAnyDownloadWhenAskedTo)
{
    fakelib::script.onRefresh = reportModuleReady;
    fakelib::script.onDownload = [] (ControllerEventCallback callback) { callback (9, 0, 0, 0); };
    fakelib::script.synchronous = true;

    update::BluetoothDownloadOptions options;
    options.sleep = recordingSleep();
    std::vector<std::optional<std::string>> versionsHeard;
    // The file's outcome is reported even when the stage then ends: an empty text for the missing
    // version, nullopt for the refusal.
    options.onFileRead = [&versionsHeard] (const std::string&, const std::optional<std::string>& version) { versionsHeard.push_back (version); };

    // No version text: -3.
    EXPECT_EQ (update::downloadBluetoothFirmware (listener, options).code(), -3);
    EXPECT_FALSE (downloadWasCalled());

    // A file the library refuses: -65535.
    fakelib::script.onSetFirmwareFile = [] (DS_FIRMWARE_INFO*) { return -1; };
    EXPECT_EQ (update::downloadBluetoothFirmware (listener, options).code(), -65535);
    EXPECT_FALSE (downloadWasCalled());
    EXPECT_EQ (versionsHeard, (std::vector<std::optional<std::string>> { "", std::nullopt }));

    // The console's way: the refused file is handed to the download all the same.
    options.endOnUnusableFile = false;
    // The file is still refused in this run, yet the code is 0: without endOnUnusableFile only the
    // download decides the outcome.
    const auto outcome = update::downloadBluetoothFirmware (listener, options);
    EXPECT_TRUE (downloadWasCalled());
    EXPECT_EQ (outcome.downloaded, 0);
    EXPECT_EQ (outcome.code(), 0);
}

// The listener belongs to the caller and may be gone once the stage has returned. The two events
// sent at the end arrive after that and must leave its lists unchanged.
TEST_F (BluetoothDownload, TheStagePassesTheModulesReportsOnAndLetsGoOfTheListenerAfterwards)
{
    giveFileVersion (u"1.07");
    fakelib::script.onRefresh = reportModuleReady;
    fakelib::script.onDownload = [] (ControllerEventCallback callback)
    {
        callback (7, 0, 50, 0);
        callback (9, 0, 0, 0);
    };
    fakelib::script.synchronous = true;

    update::BluetoothDownloadOptions options;
    options.sleep = recordingSleep();
    std::string heard;
    options.onFileRead = [&heard] (const std::string& path, const std::optional<std::string>& version)
    {
        heard = path + " " + version.value_or ("(refused)");
    };

    const auto outcome = update::downloadBluetoothFirmware (listener, options);

    EXPECT_EQ (heard, update::bluetoothFirmwarePath() + " 1.07");
    EXPECT_EQ (outcome.code(), 0);
    EXPECT_EQ (listener.progress, std::vector<int32_t> { 50 });
    EXPECT_EQ (listener.results, std::vector<int32_t> { 0 });

    // No late event reaches the caller's listener: no download is current any more.
    update::onControllerEvent (7, 0, 99, 0);
    update::onControllerEvent (9, 0, 4, 0);
    EXPECT_EQ (listener.progress, std::vector<int32_t> { 50 });
    EXPECT_EQ (listener.results, std::vector<int32_t> { 0 });
}

// The same number can come from the module or from the updater, so the outcome has to carry its
// origin. Each row sends one ending and checks the number, whether it is a module code and whether
// the module's end event supplied it.
TEST_F (BluetoothDownload, TheStageTellsTheModulesOwnCodeFromOurs)
{
    using Events = std::function<void (ControllerEventCallback)>;
    // Builds a script that sends one end event. Results travel as unsigned values, so -6 goes out
    // as 4294967290 and must come back as -6.
    const auto end = [] (int value) { return Events ([value] (ControllerEventCallback callback) { callback (9, 0, static_cast<unsigned int> (value), 0); }); };

    const struct
    {
        const char* what;
        bool moduleReady;
        Events onDownload;
        int32_t number;
        bool moduleCode;        // the result is a module failure
        // Follows moduleCode unless a row says otherwise. The -4 row does: the number came from
        // the module's end event, but it is reported as our own bluetoothIncomplete and not as a
        // module failure.
        bool fromModule = moduleCode; // the number came from the module's end event
    } cases[] = {
        { "the module's 18, which is not our wrong amplifier", true, end (18), 18, true },
        { "the module's -6 without an error event", true, end (-6), -6, true },
        { "the module's own code after a good download", true, end (42), 42, true },
        { "an error event, whatever end follows", true,
          [] (ControllerEventCallback callback)
          {
              sendErrorEvent (callback, u"The Bluetooth module stopped answering");
              callback (9, 0, 104, 0);
          },
          session::codeNumber (session::ResultCode::bluetoothErrorEvent), false },
        { "the module's -4: its stage was incomplete", true, end (-4), session::codeNumber (session::ResultCode::bluetoothIncomplete), false, true },
        { "a success", true, end (0), 0, false },
        { "no end event within 30 s", true, {}, session::codeNumber (session::ResultCode::bluetoothStillBusy), false },
        { "no module", false, {}, session::codeNumber (session::ResultCode::bluetoothModuleSilent), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A plain reset is enough here, as the stage creates and deletes its own updater and
        // lastUpdater stays empty.
        fakelib::script = {};
        giveFileVersion (u"1.07");
        // Wrapped in Events so that both branches have one type; an empty Events leaves the module
        // silent.
        fakelib::script.onRefresh = c.moduleReady ? Events (reportModuleReady) : Events();
        fakelib::script.onDownload = c.onDownload;
        fakelib::script.synchronous = true;

        update::BluetoothDownloadOptions options;
        options.sleep = recordingSleep();
        // The error-event row prints its text, so the output is captured and dropped to keep it
        // out of the test log.
        testing::internal::CaptureStdout();
        const auto outcome = update::downloadBluetoothFirmware (listener, options);
        testing::internal::GetCapturedStdout();
        const auto result = outcome.result();

        EXPECT_EQ (outcome.fromModule, c.fromModule);
        EXPECT_EQ (result.number(), c.number);
        EXPECT_EQ (result.isModuleCode(), c.moduleCode);
        EXPECT_EQ (result.succeeded(), c.number == 0);
    }
}

// Two folders with a space in the name or the path stand for the place the program was started in
// and the place it is installed in. The chooser returns a path even if neither holds the file, so
// a later failure can name one.
TEST (BluetoothFirmwarePath, IsTheWorkingDirectorysFileElseTheOneBesideTheExecutable)
{
    const auto root = juce::File::createTempFile ("ble-path");
    ASSERT_TRUE (root.createDirectory());
    const auto working = root.getChildFile ("started in");
    const auto program = root.getChildFile ("Program Files");

    const struct
    {
        const char* what;
        bool inWorkingDirectory;
        bool besideExecutable;
        // A reference to one of the two folders above, which outlive the table.
        const juce::File& chosenFolder;
    } cases[] = {
        { "in the working directory only", true, false, working },
        { "beside the executable only", false, true, program },
        { "in both: the working directory first", true, true, working },
        { "in neither: the working directory's file is named", false, false, working },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both folders are emptied and made again, so that a file from the previous row cannot
        // influence the choice.
        ASSERT_TRUE (working.deleteRecursively() && program.deleteRecursively());
        ASSERT_TRUE (working.createDirectory() && program.createDirectory());

        // A folder of that name in the working directory is no file.
        const auto inWorking = working.getChildFile ("ble_firmware.fw");
        // The row without a file gets a folder of the same name, so a check for mere existence
        // would choose wrongly.
        ASSERT_TRUE (c.inWorkingDirectory ? inWorking.replaceWithText ("working") : inWorking.createDirectory().wasOk());

        if (c.besideExecutable)
        {
            ASSERT_TRUE (program.getChildFile ("ble_firmware.fw").replaceWithText ("program"));
        }

        EXPECT_EQ (update::chooseBluetoothFirmwareFile (working, program), c.chosenFolder.getChildFile ("ble_firmware.fw"));
    }

    root.deleteRecursively();

    // This process: its working directory and the folder of its executable.
    EXPECT_EQ (update::bluetoothFirmwarePath(),
               update::chooseBluetoothFirmwareFile (juce::File::getCurrentWorkingDirectory(),
                                                    juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory())
                   .getFullPathName()
                   .toStdString());
}

//==============================================================================
namespace
{
/** Points the user's temporary folder at a fresh folder for one test. */
class TemporaryTempFolder
{
public:
    // The folder's name is chosen before TMPDIR changes, so it lies in the temporary folder that
    // was in force until then.
    TemporaryTempFolder()
        : folder (juce::File::createTempFile ("ble-cleanup"))
    {
        // The old value is copied before setenv runs, because the pointer getenv returned may no
        // longer be valid afterwards. hadOld keeps an unset variable apart from an empty one.
        const char* old = std::getenv ("TMPDIR");
        hadOld = old != nullptr;

        if (hadOld)
            oldValue = old;

        folder.createDirectory();
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    // Restores the variable before deleting the folder, so the process is not left pointing at a
    // folder that is gone. An unset variable is unset again, not set to an empty text.
    ~TemporaryTempFolder()
    {
        if (hadOld)
            ::setenv ("TMPDIR", oldValue.c_str(), 1);
        else
            ::unsetenv ("TMPDIR");

        // False means that symbolic links are not followed, so links a test has planted are
        // removed without deleting what they point to.
        folder.deleteRecursively (false);
    }

    juce::File folder;
    bool hadOld = false;
    std::string oldValue;
};

// Creates an updater and destroys it again without any library call. That alone must trigger the
// cleanup the tests below look for.
void createUpdaterWithoutLibrary()
{
    update::CProductionHolder empty;
    update::BluetoothFirmwareUpdater updater (empty);
}

// The assertion leaves only this helper when it fails; the calling test is marked as failed but
// goes on.
void makeLink (const juce::File& target, const juce::File& link)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}
} // namespace

// The inner folder holds a subfolder with a file, so removing just an empty folder would not pass.
// The neighbour other.txt marks the limit of what may be deleted.
TEST (BluetoothCleanup, RemovesTheInnerLibFolderWithEverythingInIt)
{
    TemporaryTempFolder temp;
    const auto inner = temp.folder.getChildFile ("lib/lib");
    ASSERT_TRUE (inner.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (inner.getChildFile ("sub/helper.bin").replaceWithText ("x"));
    ASSERT_TRUE (temp.folder.getChildFile ("lib/other.txt").replaceWithText ("keep"));

    createUpdaterWithoutLibrary();

    EXPECT_FALSE (inner.exists());
    EXPECT_TRUE (temp.folder.getChildFile ("lib/other.txt").existsAsFile()) << "only the inner folder goes";
}

TEST (BluetoothCleanup, RemovesAPlantedLinkWithoutTouchingItsTarget)
{
    TemporaryTempFolder temp;
    const auto target = temp.folder.getChildFile ("precious");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("keep.txt").replaceWithText ("keep"));

    // A link inside the inner folder, and the inner folder itself being a link.
    {
        const auto inner = temp.folder.getChildFile ("lib/lib");
        ASSERT_TRUE (inner.createDirectory());
        makeLink (target, inner.getChildFile ("link"));

        createUpdaterWithoutLibrary();

        // Both questions are needed: exists() follows a link to its target, so a link whose target
        // is missing would not be noticed by it alone.
        EXPECT_FALSE (inner.exists() || inner.isSymbolicLink());
        EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
    }
    {
        // Uses the same path as the block above, which works because the inner folder was removed
        // there while the outer one stayed.
        const auto inner = temp.folder.getChildFile ("lib/lib");
        makeLink (target, inner);

        createUpdaterWithoutLibrary();

        EXPECT_FALSE (inner.isSymbolicLink()) << "the link itself is removed";
        EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
    }
}

// With the outer folder a link, lib/lib resolves to elsewhere/lib. The inner folder is then an
// ordinary folder, so checking it alone for a link would not be enough to spare keep.txt.
TEST (BluetoothCleanup, DeletesNothingThroughALinkedOuterLibFolder)
{
    TemporaryTempFolder temp;
    const auto elsewhere = temp.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("lib").createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("lib/keep.txt").replaceWithText ("keep"));
    makeLink (elsewhere, temp.folder.getChildFile ("lib"));

    createUpdaterWithoutLibrary();

    EXPECT_TRUE (elsewhere.getChildFile ("lib/keep.txt").existsAsFile());
}

//==============================================================================
TEST_F (BluetoothDownloadSlow, SilentLibraryFailsAfterTheRealThirtySecondBound)
{
    fakelib::script.onRefresh = reportModuleReady;

    const auto start = std::chrono::steady_clock::now();
    const auto result = runDownload ({});
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ (result, update::BluetoothFirmwareUpdater::stillBusyResult);
    EXPECT_GE (elapsed, std::chrono::milliseconds (30000));
    EXPECT_LT (elapsed, std::chrono::milliseconds (33000));
    EXPECT_EQ (fakelib::script.calls.back(), "Download");
}
