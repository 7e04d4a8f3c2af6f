// orvik-bench-mcu-update: times the MCU update's write loop against the virtual amplifier and
// against a bare peer, next to a bare round-trip baseline on the same kind of virtual ports, and
// the whole update as the updater binary runs it. See docs/benchmark.md.

#include "AllocationCounter.h"
#include "BaselinePeer.h"
#include "SequencerRoundTrip.h"
#include "WholeUpdate.h"
#include "support/TestProcess.h"

#include "FirmwareBinaryData.h"
#include "device/DeviceManager.h"
#include "device/ReplyQueue.h"
#include "protocol/BootloaderMessages.h"
#include "session/Bootloader.h"
#include "session/ChunkWriter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ctime>
#include <unistd.h>

namespace
{
constexpr int32_t expectedImageSize = 750941;
constexpr int chunkSize = protocol::bootloader::writeflash::chunkSize;
constexpr const char* portName = "Orvik GO";
constexpr double maxRatioWithLatency = 1.05;
constexpr double maxWholeUpdateOverhead = 1.5;   // seconds beyond the chunks and the amplifier's absence
constexpr double maxVersionRun = 0.3;            // seconds for a whole --version run

//==============================================================================
double seconds (clockid_t clock)
{
    timespec now {};
    ::clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

/** One timed run of a loop of `rounds` exchanges. */
struct Sample
{
    double wall = 0, processCpu = 0, threadCpu = 0;   // seconds for the whole run
    bench::AllocationCounts all, session;
    int rounds = 0;
};

/** Times body() and counts what it allocates; the calling thread is the session thread. */
template <typename Body>
bool measure (int rounds, Sample& sample, Body&& body)
{
    const auto allBefore = bench::AllocationCounter::allThreads();
    bench::AllocationCounter::markThisThread (true);
    const auto sessionBefore = bench::AllocationCounter::thisThread();
    const auto wallBefore = seconds (CLOCK_MONOTONIC);
    const auto processBefore = seconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto threadBefore = seconds (CLOCK_THREAD_CPUTIME_ID);

    const bool ok = body();

    sample.threadCpu = seconds (CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    sample.processCpu = seconds (CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    sample.wall = seconds (CLOCK_MONOTONIC) - wallBefore;
    sample.session = bench::AllocationCounter::thisThread() - sessionBefore;
    bench::AllocationCounter::markThisThread (false);
    sample.all = bench::AllocationCounter::allThreads() - allBefore;
    sample.rounds = rounds;
    return ok;
}

/** Per-round medians over several samples. */
struct Row
{
    double wallUs = 0, processCpuUs = 0, threadCpuUs = 0;
    double allocationsAll = 0, mallocsAll = 0, allocationsSession = 0, deallocationsSession = 0;
    double wallMinUs = 0, wallMaxUs = 0;
    bool valid = false;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

Row summarise (const std::vector<Sample>& samples)
{
    Row row;

    if (samples.empty())
        return row;

    std::vector<double> wall, process, thread, all, mallocs, session, sessionFrees;

    for (const auto& s : samples)
    {
        const auto n = static_cast<double> (s.rounds);
        wall.push_back (s.wall * 1e6 / n);
        process.push_back (s.processCpu * 1e6 / n);
        thread.push_back (s.threadCpu * 1e6 / n);
        all.push_back (static_cast<double> (s.all.allocations) / n);
        mallocs.push_back (static_cast<double> (s.all.mallocs) / n);
        session.push_back (static_cast<double> (s.session.allocations) / n);
        sessionFrees.push_back (static_cast<double> (s.session.deallocations) / n);
    }

    row.wallUs = median (wall);
    row.wallMinUs = *std::min_element (wall.begin(), wall.end());
    row.wallMaxUs = *std::max_element (wall.begin(), wall.end());
    row.processCpuUs = median (process);
    row.threadCpuUs = median (thread);
    row.allocationsAll = median (all);
    row.mallocsAll = median (mallocs);
    row.allocationsSession = median (session);
    row.deallocationsSession = median (sessionFrees);
    row.valid = true;
    return row;
}

//==============================================================================
struct Settings
{
    int runs = 3;
    int traceAllocations = 0;
    std::string emulatorPath;
    std::string updaterPath;
    std::string selfPath;
    std::string portsFolder;     // ORVIK_VIRTUAL_MIDI: the amplifier, then the bare peer
    std::string baselineFolder;  // the raw baseline's own folder
    bool sequencer = false;      // --sequencer: the system's MIDI (ALSA sequencer) instead
    bool wholeUpdateOnly = false; // --whole-update: only the updater binary's whole runs
};

std::string directoryOfExecutable()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink ("/proc/self/exe", error);
    return error ? std::string (".") : self.parent_path().string();
}

bool waitForPorts (const std::string& folder)
{
    return testsupport::waitUntil ([&folder] { return testsupport::portsOffered (folder, portName); }, 10000);
}

/** The samples of one comparison: update runs, each followed by a baseline run. */
struct PairedSamples
{
    std::vector<Sample> update, baseline;
    bool ok = false;
};

/** Alternates full updates on the device now offered in the ports folder with raw baseline
    runs, so that a change of machine load between runs hits both sides alike. */
template <typename BaselineClient>
PairedSamples benchmarkUpdate (const Settings& settings, const uint8_t* image, int32_t size, const char* peerName,
                               BaselineClient& baseline)
{
    PairedSamples result;

    // A manager of this comparison's own, over the ports the environment names. The benchmark
    // installs no line sink, so the discovery's port listing and the session's lines go nowhere.
    device::DeviceManager manager (device::makeMidiPortBackendFromEnvironment());
    auto* device = manager.scanAndConnectFirst();

    if (device == nullptr)
    {
        std::fprintf (stderr, "The updater found no %s.\n", peerName);
        return result;
    }

    session::ChunkWriter writer (*device, device->defaultSlot(), {});
    const auto chunks = (size + chunkSize - 1) / chunkSize;

    // Warm-up: ten chunks, so the first run does not pay for first-touch costs.
    // A chunk at offset 0 starts a new image, so every run below is a complete update.
    if (! writer.write (image, 10 * chunkSize).succeeded() || ! baseline.run (10))
    {
        std::fprintf (stderr, "The warm-up against the %s or the bare peer failed.\n", peerName);
        manager.disconnect();
        return result;
    }

    for (int run = 0; run < settings.runs; ++run)
    {
        if (run == 0 && settings.traceAllocations > 0)
        {
            bench::AllocationCounter::traceThisThread (settings.traceAllocations);
            bench::AllocationCounter::traceAllThreads (settings.traceAllocations);
        }

        Sample sample;
        const auto ok = measure (chunks, sample, [&] { return writer.write (image, size).succeeded(); });
        bench::AllocationCounter::traceThisThread (0);
        bench::AllocationCounter::traceAllThreads (0);

        if (! ok)
        {
            std::fprintf (stderr, "The update against the %s failed (run %d).\n", peerName, run + 1);
            manager.disconnect();
            return result;
        }

        result.update.push_back (sample);

        if (! measure (chunks, sample, [&] { return baseline.run (chunks); }))
        {
            std::fprintf (stderr, "The baseline lost a reply (run %d).\n", run + 1);
            manager.disconnect();
            return result;
        }

        result.baseline.push_back (sample);
    }

    manager.disconnect();
    result.ok = true;
    return result;
}

/** The median of the update/baseline ratios of the pairs. */
double pairedRatio (const PairedSamples& samples)
{
    std::vector<double> ratios;

    for (size_t i = 0; i < samples.update.size() && i < samples.baseline.size(); ++i)
        if (samples.baseline[i].wall > 0)
            ratios.push_back (samples.update[i].wall / samples.baseline[i].wall);

    return median (ratios);
}

/** The cost of one hand-off of the receive path: a message pushed into a reply queue on one thread
    and popped by a thread waiting on it. Measured as a ping-pong through two queues. */
double measureHandOffUs()
{
    constexpr int rounds = 20000;
    device::ReplyQueue toPeer, fromPeer;
    const std::array<uint8_t, bench::BaselinePeer::replySize> message {};

    std::thread peer ([&]
    {
        std::array<uint8_t, 512> buffer {};

        for (int i = 0; i < rounds; ++i)
        {
            if (! toPeer.pop (buffer.data(), static_cast<int> (buffer.size()), 3000))
                return;

            fromPeer.push (buffer.data(), bench::BaselinePeer::replySize);
        }
    });

    std::array<uint8_t, 512> buffer {};
    const auto start = seconds (CLOCK_MONOTONIC);

    for (int i = 0; i < rounds; ++i)
    {
        toPeer.push (message.data(), static_cast<int> (message.size()));

        if (! fromPeer.pop (buffer.data(), static_cast<int> (buffer.size()), 3000))
            break;
    }

    const auto elapsed = seconds (CLOCK_MONOTONIC) - start;
    peer.join();
    return elapsed * 1e6 / (2.0 * rounds);
}

/** The same hand-off when the receiving thread has slept for sleepMs before the message comes,
    as the session thread has while the amplifier takes its time: the median time from the
    push until the waiting thread returns from its pop. */
double measureIdleHandOffUs (int sleepMs)
{
    constexpr int rounds = 300;
    device::ReplyQueue queue;
    std::vector<double> delays;
    std::atomic<double> pushedAt { 0.0 };

    std::thread receiver ([&]
    {
        std::array<uint8_t, 512> buffer {};

        for (int i = 0; i < rounds; ++i)
        {
            if (! queue.pop (buffer.data(), static_cast<int> (buffer.size()), 3000))
                return;

            delays.push_back ((seconds (CLOCK_MONOTONIC) - pushedAt.load()) * 1e6);
        }
    });

    const std::array<uint8_t, bench::BaselinePeer::replySize> message {};

    for (int i = 0; i < rounds; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (sleepMs));
        pushedAt = seconds (CLOCK_MONOTONIC);
        queue.push (message.data(), static_cast<int> (message.size()));
    }

    receiver.join();
    return median (delays);
}

/** CPU time of building one WriteFlash frame as the write loop does (into the same buffer,
    which is not cleared in between: every byte sent is written anew). */
double measureFrameBuildUs (const uint8_t* image, int32_t size)
{
    protocol::bootloader::MessageBuffer buffer {};
    int frames = 0;
    const auto start = seconds (CLOCK_THREAD_CPUTIME_ID);

    for (int repeat = 0; repeat < 5; ++repeat)
    {
        for (int32_t offset = 0; offset < size; offset += chunkSize, ++frames)
        {
            if (protocol::bootloader::buildWriteFlashFrame (image, size, offset, buffer) <= 0)
                return 0;
        }
    }

    return (seconds (CLOCK_THREAD_CPUTIME_ID) - start) * 1e6 / frames;
}

//==============================================================================
struct LatencyResult
{
    int latencyMs = 0;
    Row amplifier, barePeer, baseline;   // baseline: all baseline runs of both comparisons
    Row baselineOfBarePeer;              // the baseline runs paired with the bare-peer updates
    double ratioAmplifier = 0, ratioBarePeer = 0;
};

LatencyResult runAtLatency (const Settings& settings, int latencyMs, const uint8_t* image, int32_t size)
{
    LatencyResult result;
    result.latencyMs = latencyMs;
    const auto latency = std::to_string (latencyMs);

    // The bare peer of the raw baseline stays up in its own folder throughout.
    testsupport::ChildProcess baselinePeer ({ settings.selfPath, "--baseline-peer", settings.baselineFolder, latency });

    if (! baselinePeer.running() || ! waitForPorts (settings.baselineFolder))
    {
        std::fprintf (stderr, "The bare peer did not start.\n");
        return result;
    }

    bench::RawRoundTripClient baseline (settings.baselineFolder, portName);
    PairedSamples amplifierSamples, barePeerSamples;

    std::fprintf (stderr, "Latency %d ms: updates against the virtual amplifier, each followed by a baseline run...\n", latencyMs);
    {
        // --status 0: already in update mode, so the amplifier never re-enumerates.
        testsupport::ChildProcess amplifier ({ settings.emulatorPath, "--dir", settings.portsFolder, "--status", "0", "--latency", latency });

        if (! amplifier.running() || ! waitForPorts (settings.portsFolder))
            std::fprintf (stderr, "The virtual amplifier %s did not start.\n", settings.emulatorPath.c_str());
        else
            amplifierSamples = benchmarkUpdate (settings, image, size, "virtual amplifier", baseline);
    }

    // The amplifier has removed its sockets; a second bare peer takes its place under the same
    // name, so the updater and the raw client face the same peer.
    std::fprintf (stderr, "Latency %d ms: updates against the bare peer, each followed by a baseline run...\n", latencyMs);
    {
        testsupport::ChildProcess peer ({ settings.selfPath, "--baseline-peer", settings.portsFolder, latency });

        if (! peer.running() || ! waitForPorts (settings.portsFolder))
            std::fprintf (stderr, "The bare peer did not start.\n");
        else
            barePeerSamples = benchmarkUpdate (settings, image, size, "bare peer", baseline);
    }

    if (amplifierSamples.ok)
    {
        result.amplifier = summarise (amplifierSamples.update);
        result.ratioAmplifier = pairedRatio (amplifierSamples);
    }

    if (barePeerSamples.ok)
    {
        result.barePeer = summarise (barePeerSamples.update);
        result.baselineOfBarePeer = summarise (barePeerSamples.baseline);
        result.ratioBarePeer = pairedRatio (barePeerSamples);
    }

    if (amplifierSamples.ok && barePeerSamples.ok)
    {
        auto all = amplifierSamples.baseline;
        all.insert (all.end(), barePeerSamples.baseline.begin(), barePeerSamples.baseline.end());
        result.baseline = summarise (all);
    }

    return result;
}

void printRow (const char* label, const Row& row)
{
    if (! row.valid)
    {
        std::printf ("  %-34s  (failed)\n", label);
        return;
    }

    std::printf ("  %-34s %9.1f %9.1f %9.1f %9.1f %9.2f %9.2f\n", label, row.wallUs,
                 row.wallMinUs, row.processCpuUs, row.threadCpuUs, row.allocationsAll, row.allocationsSession);
}

void printResult (const LatencyResult& r)
{
    std::printf ("\nAdded latency %d ms (medians of the runs; times in microseconds per chunk or round trip)\n", r.latencyMs);
    std::printf ("  %-34s %9s %9s %9s %9s %9s %9s\n", "", "wall", "wall min", "proc CPU", "sess CPU", "allocs", "allocs");
    std::printf ("  %-34s %9s %9s %9s %9s %9s %9s\n", "", "", "", "", "", "all thr", "session");
    printRow ("update, virtual amplifier", r.amplifier);
    printRow ("update, bare peer", r.barePeer);
    printRow ("baseline, raw sockets, bare peer", r.baseline);
    std::printf ("  ratio update (amplifier) / baseline: %.3f  (median of the paired runs)\n", r.ratioAmplifier);
    std::printf ("  ratio update (bare peer) / baseline: %.3f\n", r.ratioBarePeer);
}

const char* verdict (bool met) { return met ? "MET" : "NOT MET"; }

void printGoals (const LatencyResult& noLatency, const LatencyResult& withLatency, double handOffUs,
                 double idleHandOffUs, double frameBuildUs)
{
    std::printf ("\nGoals\n");

    const auto ratioWithLatency = withLatency.ratioAmplifier;
    const auto ratioMet = ratioWithLatency > 0 && ratioWithLatency <= maxRatioWithLatency;
    std::printf ("  1. Ratio at 1 ms latency <= %.2f: %.3f -> %s\n", maxRatioWithLatency, ratioWithLatency, verdict (ratioMet));
    std::printf ("     the update's extra per chunk at 1 ms: %.1f us; waking a thread that slept 1 ms through the\n"
                 "     reply queue takes %.1f us here (the session thread sleeps through every reply's 1 ms)\n",
                 withLatency.amplifier.wallUs - withLatency.baseline.wallUs, idleHandOffUs);

    // The updater's own cost: the same bare peer answers both loops, so the difference is
    // what the updater does per chunk beyond a send and a blocking receive. It is taken apart
    // into the input thread's work, the session thread's work beyond the raw client's, and the
    // rest, which is the waking of the waiting session thread.
    const auto& n = noLatency;
    const auto& paired = n.baselineOfBarePeer;
    const auto updaterExtra = n.barePeer.wallUs - paired.wallUs;
    const auto inputThreadCpu = n.barePeer.processCpuUs - n.barePeer.threadCpuUs;
    const auto sessionExtraCpu = n.barePeer.threadCpuUs - paired.threadCpuUs;
    const auto rest = updaterExtra - inputThreadCpu - sessionExtraCpu;
    const auto amplifierExtra = n.amplifier.wallUs - n.barePeer.wallUs;

    // Allowances: building the frame is the update's own work; a wake-up may cost half again
    // what the measured hand-off did (the machine is shared); 1 us for popping and copying.
    const auto sessionAllowance = frameBuildUs + 1.0;
    const auto wakeAllowance = 1.5 * handOffUs;
    const auto extraMet = n.barePeer.valid && paired.valid && sessionExtraCpu <= sessionAllowance && rest <= wakeAllowance;

    std::printf ("  2. No per-chunk cost without latency beyond the hand-offs (input thread -> queue -> session):\n");
    std::printf ("     extra wall time per chunk, update on bare peer - its paired baseline runs: %.1f us, made of\n", updaterExtra);
    std::printf ("       input thread CPU (receive, MIDI message, framing, queue): %7.1f us  (the hand-off)\n", inputThreadCpu);
    std::printf ("       session thread CPU beyond the raw client's:               %7.1f us  (allowed %.1f: frame build %.1f + 1)\n",
                 sessionExtraCpu, sessionAllowance, frameBuildUs);
    std::printf ("       the rest (waking the waiting session thread):             %7.1f us  (allowed %.1f: 1.5 x one measured queue hand-off %.1f)\n",
                 rest, wakeAllowance, handOffUs);
    std::printf ("     the virtual amplifier's own work (amplifier - bare peer):   %7.1f us  (not the updater's)\n", amplifierExtra);
    std::printf ("     -> %s\n", verdict (extraMet));

    const auto& a = n.amplifier;
    const auto& b = withLatency.amplifier;
    const auto sessionAllocations = std::max (a.allocationsSession, b.allocationsSession);
    const auto allAllocations = std::max (a.allocationsAll, b.allocationsAll);
    const auto allMallocs = std::max (a.mallocsAll, b.mallocsAll);
    std::printf ("  3. Zero heap allocations per chunk:\n");
    std::printf ("     session thread: %.2f -> %s\n", sessionAllocations, verdict (sessionAllocations == 0));
    std::printf ("     all threads:    %.2f -> %s\n", allAllocations, verdict (allAllocations == 0));
    std::printf ("       of them %.2f with operator new and %.2f with malloc directly; all on the input thread when the\n"
                 "       session thread shows 0 (find them with --trace-allocations N; see docs/benchmark.md)\n",
                 allAllocations - allMallocs, allMallocs);
    std::printf ("     session thread frees per chunk: %.2f (queue entries handed over by the input thread)\n",
                 std::max (a.deallocationsSession, b.deallocationsSession));
}

//==============================================================================
/** The third link: the same update over the system's MIDI (the ALSA sequencer), against the
    virtual amplifier offered as a sequencer client, beside two plain ALSA clients. */
struct SequencerResult
{
    Row amplifier, baseline;
    double ratio = 0;
};

SequencerResult runOnSequencer (const Settings& settings, const uint8_t* image, int32_t size)
{
    SequencerResult result;
    constexpr const char* barePeerName = "Bare Sequencer Peer"; // matches no amplifier name

    testsupport::ChildProcess barePeer ({ settings.selfPath, "--sequencer-peer", barePeerName, "0" });
    bench::SequencerRoundTripClient baseline (barePeerName);

    if (! barePeer.running() || ! baseline.isConnected())
    {
        std::fprintf (stderr, "The bare sequencer peer did not start or cannot be reached (is snd-seq loaded?).\n");
        return result;
    }

    std::fprintf (stderr, "ALSA sequencer: updates against the virtual amplifier, each followed by a baseline run...\n");

    // --status 0: already in update mode, so the amplifier never re-enumerates.
    testsupport::ChildProcess amplifier ({ settings.emulatorPath, "--alsa", "--dir", settings.portsFolder, "--status", "0" });
    int client = -1, port = -1;

    if (! amplifier.running() || ! bench::findSequencerPort (portName, client, port, 10000))
    {
        std::fprintf (stderr, "The virtual amplifier did not appear on the sequencer.\n");
        return result;
    }

    const auto samples = benchmarkUpdate (settings, image, size, "virtual amplifier on the ALSA sequencer", baseline);

    if (samples.ok)
    {
        result.amplifier = summarise (samples.update);
        result.baseline = summarise (samples.baseline);
        result.ratio = pairedRatio (samples);
    }

    return result;
}

void printSequencerResult (const SequencerResult& r)
{
    std::printf ("\nALSA sequencer, no added latency (medians of the runs; times in microseconds per chunk or round trip)\n");
    std::printf ("  %-34s %9s %9s %9s %9s %9s %9s\n", "", "wall", "wall min", "proc CPU", "sess CPU", "allocs", "allocs");
    std::printf ("  %-34s %9s %9s %9s %9s %9s %9s\n", "", "", "", "", "", "all thr", "session");
    printRow ("update, virtual amplifier", r.amplifier);
    printRow ("baseline, two plain ALSA clients", r.baseline);
    std::printf ("  ratio update / baseline: %.3f  (median of the paired runs)\n", r.ratio);

    if (r.amplifier.valid)
        std::printf ("  allocations per chunk: %.2f on all threads (%.2f with malloc directly), %.2f on the session thread\n",
                     r.amplifier.allocationsAll, r.amplifier.mallocsAll, r.amplifier.allocationsSession);
}

//==============================================================================
/** The whole update as a user runs it: the updater binary's --path with the image written to a
    file, against a virtual amplifier that re-enumerates; and its --version. */
std::vector<bench::WholeUpdateSample> runWholeUpdate (const Settings& settings, const std::string& imagePath,
                                                      const uint8_t* image, int32_t size)
{
    std::ofstream (imagePath, std::ios::binary).write (reinterpret_cast<const char*> (image), size);
    std::error_code error;

    if (std::filesystem::file_size (imagePath, error) != static_cast<uintmax_t> (size) || error)
    {
        std::fprintf (stderr, "Cannot write the image to %s.\n", imagePath.c_str());
        return {};
    }

    if (::access (settings.updaterPath.c_str(), X_OK) != 0)
    {
        std::fprintf (stderr, "The updater %s is missing: build orvik-go-updater.\n", settings.updaterPath.c_str());
        return {};
    }

    return bench::runWholeUpdates ({ settings.updaterPath, settings.emulatorPath, settings.portsFolder, imagePath,
                                     (size + chunkSize - 1) / chunkSize },
                                   settings.runs);
}

void printWholeUpdate (const std::vector<bench::WholeUpdateSample>& samples)
{
    std::printf ("\nWhole update: the updater binary against the virtual amplifier (default re-enumeration; seconds)\n");

    if (samples.empty())
    {
        std::printf ("  (failed)\n");
        return;
    }

    std::printf ("  %-48s %9s %9s %9s\n", "", "median", "min", "max");

    const auto row = [&samples] (const char* label, double (*value) (const bench::WholeUpdateSample&))
    {
        std::vector<double> values;

        for (const auto& sample : samples)
            values.push_back (value (sample));

        const auto [least, most] = std::minmax_element (values.begin(), values.end());
        const auto middle = median (values);
        std::printf ("  %-48s %9.3f %9.3f %9.3f\n", label, middle, *least, *most);
        return middle;
    };

    row ("whole: the --path run, start to end", [] (const bench::WholeUpdateSample& s) { return s.whole; });
    row ("chunks: first WriteFlash to last acknowledgement", [] (const bench::WholeUpdateSample& s) { return s.chunks; });
    row ("away: the amplifier's ports gone until back", [] (const bench::WholeUpdateSample& s) { return s.away; });
    const auto overhead = row ("overhead: whole - chunks - away", [] (const bench::WholeUpdateSample& s) { return s.overhead(); });
    const auto version = row ("--version: the run, start to end", [] (const bench::WholeUpdateSample& s) { return s.version; });

    std::printf ("  4. Whole update within chunks + away + %.1f s: overhead %.3f s -> %s\n", maxWholeUpdateOverhead, overhead,
                 verdict (overhead <= maxWholeUpdateOverhead));
    std::printf ("  5. --version under %.1f s: %.3f s -> %s\n", maxVersionRun, version, verdict (version < maxVersionRun));
}

void printUsage()
{
    std::fprintf (stderr,
                  "usage: orvik-bench-mcu-update [--runs N] [--trace-allocations N] [--sequencer | --whole-update]\n"
                  "  --runs N               timed runs per configuration (default 3; medians are shown)\n"
                  "  --whole-update         only the whole update: the updater binary's --path and --version\n"
                  "                         against the virtual amplifier (also part of the default run)\n"
                  "  --trace-allocations N  print backtraces of the first N allocations of the first timed\n"
                  "                         run of each update, on any thread (to standard error)\n"
                  "  --sequencer            the third link instead: the update over the ALSA sequencer\n"
                  "                         beside two plain ALSA clients (needs snd-seq; see docs)\n");
}
} // namespace

//==============================================================================
int main (int argc, char* argv[])
{
    // Internal mode: the bare peer, run as a child process like the virtual amplifier.
    if (argc == 4 && std::strcmp (argv[1], "--baseline-peer") == 0)
        return bench::BaselinePeer (argv[2], portName, std::atoi (argv[3])).run();

    if (argc == 4 && std::strcmp (argv[1], "--sequencer-peer") == 0)
        return bench::SequencerBarePeer (argv[2], std::atoi (argv[3])).run();

    Settings settings;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];

        if (option == "--sequencer")
        {
            settings.sequencer = true;
        }
        else if (option == "--whole-update")
        {
            settings.wholeUpdateOnly = true;
        }
        else if ((option == "--runs" || option == "--trace-allocations") && i + 1 < argc)
        {
            const auto value = std::atoi (argv[++i]);
            (option == "--runs" ? settings.runs : settings.traceAllocations) = value;
        }
        else
        {
            printUsage();
            return 2;
        }
    }

    if (settings.runs < 1 || (settings.sequencer && settings.wholeUpdateOnly))
    {
        printUsage();
        return 2;
    }

    // Each device manager makes its port backend from the environment: the folder is set first.
    char folderTemplate[] = "/tmp/orvik-bench-XXXXXX";

    if (::mkdtemp (folderTemplate) == nullptr)
    {
        std::perror ("Cannot make a temporary folder");
        return 1;
    }

    const std::string folder = folderTemplate;
    settings.portsFolder = folder + "/ports";
    settings.baselineFolder = folder + "/baseline";
    std::filesystem::create_directories (settings.portsFolder);
    std::filesystem::create_directories (settings.baselineFolder);
    if (settings.sequencer)
        ::unsetenv ("ORVIK_VIRTUAL_MIDI"); // the system's MIDI
    else
        ::setenv ("ORVIK_VIRTUAL_MIDI", settings.portsFolder.c_str(), 1);

    const auto binDirectory = directoryOfExecutable();
    settings.emulatorPath = binDirectory + "/orvik-go-emulator";
    settings.updaterPath = binDirectory + "/orvik-go-updater";
    settings.selfPath = binDirectory + "/orvik-bench-mcu-update";

    int status = 0;
    {
        // This thread becomes the message thread, so port opening runs on it directly.
        juce::ScopedJuceInitialiser_GUI juce;

        const auto* image = reinterpret_cast<const uint8_t*> (FirmwareBinaryData::orvik_go_mcu_firmware_bin);
        const auto size = static_cast<int32_t> (FirmwareBinaryData::orvik_go_mcu_firmware_binSize);

        if (size != expectedImageSize)
        {
            std::fprintf (stderr, "The embedded image has %d bytes, not %d.\n", size, expectedImageSize);
            status = 1;
        }
        else if (::access (settings.emulatorPath.c_str(), X_OK) != 0)
        {
            std::fprintf (stderr, "The virtual amplifier %s is missing: build orvik-go-emulator.\n", settings.emulatorPath.c_str());
            status = 1;
        }
        else if (settings.sequencer)
        {
            std::printf ("MCU update benchmark over the ALSA sequencer: %d-byte image, %d chunks of %d bytes, %d runs\n",
                         size, (size + chunkSize - 1) / chunkSize, chunkSize, settings.runs);
            std::fflush (stdout);

            const auto result = runOnSequencer (settings, image, size);
            printSequencerResult (result);
            status = result.amplifier.valid && result.baseline.valid ? 0 : 1;
        }
        else
        {
            std::printf ("MCU update benchmark: %d-byte image, %d chunks of %d bytes (310-byte WriteFlash, 20-byte reply), %d runs each\n",
                         size, (size + chunkSize - 1) / chunkSize, chunkSize, settings.runs);
            std::fflush (stdout);

            // First, while the ports folder is still empty.
            const auto wholeUpdate = runWholeUpdate (settings, folder + "/image.bin", image, size);
            status = wholeUpdate.empty() ? 1 : 0;

            if (! settings.wholeUpdateOnly)
            {
                const auto handOffUs = measureHandOffUs();
                const auto frameBuildUs = measureFrameBuildUs (image, size);
                const auto idleHandOffUs = measureIdleHandOffUs (1);
                const auto noLatency = runAtLatency (settings, 0, image, size);
                const auto withLatency = runAtLatency (settings, 1, image, size);

                printResult (noLatency);
                printResult (withLatency);
                printGoals (noLatency, withLatency, handOffUs, idleHandOffUs, frameBuildUs);

                const auto allValid = noLatency.amplifier.valid && noLatency.barePeer.valid && noLatency.baseline.valid
                                   && withLatency.amplifier.valid && withLatency.barePeer.valid && withLatency.baseline.valid;
                status = allValid ? status : 1;
            }

            printWholeUpdate (wholeUpdate);
        }
    }

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    return status;
}
