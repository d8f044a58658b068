// The recording format, the reader against bad input, and the writer: its
// ring, what it does when the disk fills, and its thread beside a servo
// thread and a user-interface thread (run under ThreadSanitizer too).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_pointer.h"
#include "forcelib/effects/kes_ellipse.h"
#include "forcelib/kes_device.h"
#include "forcelib/servo/kes_servo.h"
#include "record/rec_format.h"
#include "record/rec_reader.h"
#include "record/rec_writer.h"

namespace {

using std::chrono::nanoseconds;

// Builds a scratch path under TMPDIR, or under /tmp when TMPDIR is unset or empty. The process id
// keeps test processes that run side by side from sharing a file.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/shapery-rec-" +
           std::to_string(::getpid()) + "-" + name;
}

// Gives every header field a value the format has to work to keep. The scene text holds a comma, a
// '#', quotes and spaces, the origin is negative, and the clock origin is not zero.
RecHeader SomeHeader()
{
    RecHeader h;
    h.version = "1.2.0";
    h.device = "evdev:/dev/input/event5,rate=200";
    h.dOutputRateHz = 200.0;
    h.scene = "file:/home/me/a #1, \"best\".json";
    h.nForcePercent = 58;
    h.lOriginX = -12;
    h.lOriginY = 340;
    h.snapshot = 7;
    h.start = "2026-01-02T03:04:05.000006Z";
    // The writer tests show this origin is taken off each tick's time: the ring test feeds time
    // origin + i*1000 and expects a row with tNs = i*1000.
    h.clockOriginNs = 123456789;
    return h;
}

// A servo sample at time ns whose x force is fx and whose y force is -fx/7. Its velocities are not
// exact binary fractions or lie near the small end of the double range, and its output note
// carries numbers at the ends of the 16-bit ranges.
KesTickSample SampleAt(std::int64_t ns, double fx)
{
    KesTickSample s;
    s.time = nanoseconds(ns);
    s.bPointer = true;
    s.pointerWhen = nanoseconds(ns / 2);
    s.probe.x = 640;
    s.probe.y = 115;
    s.probe.vx = 0.1 + fx / 3.0;
    s.probe.vy = -1e-300;
    s.bHasProxy = true;
    s.proxy = KesPoint{639.25, 100.0 / 3.0};
    s.force = KesForce{fx, -fx / 7.0};
    s.output = KesOutputNote{KesOutputNote::Kind::Sent, 65535, -32768};
    s.snapshot = 3;
    return s;
}

TEST(RecordFormat, RowsReadBackExactly)
{
    // Every value that a tick or an event row can hold comes back as it
    // went in: times to the nanosecond, doubles to the last bit, and event
    // text with the characters a CSV cell or a comment would take apart.
    const RecHeader h = SomeHeader();
    // The whole recording is built in memory: the header, then one row per tick, an event and the
    // end line, in that order.
    std::string text = RecFormatHeader(h);
    std::vector<RecTick> ticks;
    // The times are 0, 1 ns, just under 1 ms, exactly 1 ms, and a day plus 123 ns. A day plus 123
    // ns is 86400000000123 ns, which must come back from a t_ms of 86400000.000123, so six
    // decimals carry the nanoseconds.
    for (const std::int64_t ns : {std::int64_t{0}, std::int64_t{1}, std::int64_t{999999},
                                  std::int64_t{1000000}, std::int64_t{86400000000123}}) {
        RecTick t;
        t.tNs = ns;
        t.bPointer = ns % 2 == 0;
        // Even times have a pointer and a report time. Odd times have no pointer and get -1 here.
        t.reportNs = ns % 2 == 0 ? ns : -1;
        t.probeX = 0.1 * static_cast<double>(ns);
        t.probeY = -3.0;
        t.velX = 1.0 / 3.0;
        t.velY = -2.5e-17;
        // Only the odd times carry a proxy, so the proxy coordinates are compared only where one
        // is present.
        t.bHasProxy = ns % 2 == 1;
        t.proxyX = 2.0 / 3.0;
        t.proxyY = 1e300;
        t.forceX = -10000.0;
        t.forceY = 4999.999999999999;
        t.output = ns == 1 ? KesOutputNote{KesOutputNote::Kind::Sent, 12, -7}
                           : KesOutputNote{KesOutputNote::Kind::RateCap, 0, 0};
        t.bResting = ns == 0;
        t.bShown = ns != 1;
        t.snapshot = static_cast<std::uint64_t>(ns);
        ticks.push_back(t);
        RecAppendTick(t, &text);
    }
    // The value holds a comma, a slash, quotes, a '#', a '%', a newline and a DEL, each of which
    // the row writer must escape. Its time of -500 lies before every tick.
    const RecEvent event{-500, "scene", "file:/a,b/\"c\" #d %e\n\x7f"};
    RecAppendEvent(event, &text);
    // With this end line the reader sets bEnded. The full-disk test shows that a recording without
    // it still reads, with bEnded false.
    text += RecFormatEnd(5, 0);

    Recording rec;
    RecReadError error;
    ASSERT_TRUE(RecParse(text, &rec, &error)) << error.nLine << ": " << error.why;
    EXPECT_TRUE(rec.bEnded);
    EXPECT_EQ(rec.header.device, h.device);
    EXPECT_EQ(rec.header.scene, h.scene);
    EXPECT_EQ(rec.header.dOutputRateHz, 200.0);
    EXPECT_EQ(rec.header.nForcePercent, 58);
    EXPECT_EQ(rec.header.lOriginX, -12);
    EXPECT_EQ(rec.header.snapshot, 7u);
    EXPECT_EQ(rec.header.start, h.start);
    EXPECT_EQ(rec.header.clockOriginNs, 123456789);
    ASSERT_EQ(rec.ticks.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const RecTick& a = ticks[i];
        const RecTick& b = rec.ticks[i];
        EXPECT_EQ(a.tNs, b.tNs);
        EXPECT_EQ(a.bPointer, b.bPointer);
        EXPECT_EQ(a.reportNs, b.reportNs);
        EXPECT_EQ(a.probeX, b.probeX);
        EXPECT_EQ(a.velY, b.velY);
        EXPECT_EQ(a.bHasProxy, b.bHasProxy);
        if (a.bHasProxy) {
            EXPECT_EQ(a.proxyX, b.proxyX);
            EXPECT_EQ(a.proxyY, b.proxyY);
        }
        EXPECT_EQ(a.forceY, b.forceY);
        EXPECT_EQ(a.output.kind, b.output.kind);
        EXPECT_EQ(a.output.direction, b.output.direction);
        EXPECT_EQ(a.output.level, b.output.level);
        EXPECT_EQ(a.bResting, b.bResting);
        EXPECT_EQ(a.bShown, b.bShown);
        EXPECT_EQ(a.snapshot, b.snapshot);
    }
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].tNs, -500);
    EXPECT_EQ(rec.events[0].value, event.value);
    // The event was appended after all five ticks, so five ticks come before it. Its place in the
    // file decides this, not its time of -500.
    EXPECT_EQ(rec.eventTicksBefore[0], ticks.size());
    // Nothing in a row may start a comment or split a cell.
    const std::string rows = text.substr(text.find(kRecColumns));
    // The loop visits each line after a newline, starting past the column row itself. It stops
    // once the newline it finds is the last character.
    for (std::size_t at = rows.find('\n'); at + 1 < rows.size(); at = rows.find('\n', at + 1)) {
        const std::string line = rows.substr(at + 1, rows.find('\n', at + 1) - at - 1);
        // The end line is a comment by design, so it is the one line allowed a '#'.
        if (line.rfind("# end", 0) == 0) {
            continue;
        }
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
        // Every row, event rows included, holds exactly kRecColumnCount cells. An unescaped comma
        // in the event value would add one.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), kRecColumnCount - 1) << line;
    }
}

// A recording that has not ended: the header and three default ticks at 0, 1 and 2 ms, with forceX
// 0, 1234.5 and 2469. The reader tests corrupt it one edit at a time.
std::string GoodText()
{
    RecHeader h = SomeHeader();
    std::string text = RecFormatHeader(h);
    for (int i = 0; i < 3; ++i) {
        RecTick t;
        t.tNs = 1000000 * i;
        t.forceX = 1234.5 * i;
        RecAppendTick(t, &text);
    }
    return text;
}

// The line number of the first line of text that starts with prefix.
std::size_t LineOf(const std::string& text, const std::string& prefix)
{
    std::size_t line = 1;
    // Lines count from 1. The position jumps past each newline in turn.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
        if (text.compare(at, prefix.size(), prefix) == 0) {
            return line;
        }
    }
    return 0;
}

TEST(RecordReader, RefusesBadInputNamingTheLine)
{
    const std::string good = GoodText();
    // The third tick at 2 ms writes its row with this start. Cases whose 'from' begins with
    // "2.000000" therefore edit the last row.
    const std::string lastRow = "2.000000,tick,";
    struct Case {
        const char* what;
        std::string from, to;   // the first 'from' in the good text becomes 'to'
        const char* lineStart;  // the line at fault starts so (after the change)
        const char* why;        // and the reason says so
    };
    // Cases whose 'from' does not include a time hit the first tick row, which starts with
    // "0.000000,". When the scene line is renamed, its absence is only noticed at the column row,
    // so that is the line the error must name. A time with seven decimals is refused, so t_ms must
    // have exactly six.
    const Case cases[] = {
        {"wrong column row", "t_ms,kind", "time,kind", "time,kind", "column row"},
        {"missing header line", "# scene: ", "# scenery: ", "t_ms,kind", "\"scene\""},
        {"bad header number", "# force_level: 58", "# force_level: 5x8", "# force_level",
         "force_level"},
        {"header percentage out of range", "# force_level: 58", "# force_level: 101",
         "# force_level", "force_level"},
        {"bad escape", "# device: evdev", "# device: %zzevdev", "# device", "escape"},
        {"bad number", "2.000000,tick,0,,0,", "2.000000,tick,0,,zero,", lastRow.c_str(), "probe_x"},
        {"not finite", "2.000000,tick,0,,0,", "2.000000,tick,0,,nan,", lastRow.c_str(), "probe_x"},
        {"bad time", "2.000000,tick", "2.0000000,tick", "2.0000000,", "t_ms"},
        {"bad kind", "2.000000,tick", "2.000000,tock", "2.000000,tock", "kind"},
        {"too few cells", ",ticking,1,0,,", ",ticking,1,0,", "0.000000,", "cells"},
        {"too many cells", ",ticking,1,0,,", ",ticking,1,0,,,", "0.000000,", "cells"},
        {"bad output", ",direct,", ",sideways,", "0.000000,", "output"},
        {"bad state", ",ticking,", ",sleeping,", "0.000000,", "state"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // Only the first match is replaced, so each 'from' is chosen to be unique enough to hit
        // the intended line.
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        Recording rec;
        RecReadError error;
        EXPECT_FALSE(RecParse(text, &rec, &error)) << c.what;
        // The expected line is looked up in the edited text, so a change that alters a line's
        // start is still found.
        EXPECT_EQ(error.nLine, LineOf(text, c.lineStart)) << c.what << ": " << error.why;
        EXPECT_NE(error.why.find(c.why), std::string::npos) << c.what << ": " << error.why;
    }
}

TEST(RecordReader, RefusesARecordingCutAnywhereInItsLastLine)
{
    const std::string good = GoodText();
    // Searching back from size-2 skips the final newline, which yields the start of the last line.
    const std::size_t lastStart = good.rfind('\n', good.size() - 2) + 1;
    // Every line ends in a newline, so the count of newlines is the number of the last line.
    const std::size_t nLines = static_cast<std::size_t>(std::count(good.begin(), good.end(), '\n'));
    Recording rec;
    RecReadError error;
    ASSERT_TRUE(RecParse(good, &rec, &error));
    ASSERT_EQ(rec.ticks.size(), 3u);
    // Cut at the line's start, the file is whole with one tick fewer.
    ASSERT_TRUE(RecParse(good.substr(0, lastStart), &rec, &error));
    EXPECT_EQ(rec.ticks.size(), 2u);
    // Every cut inside the last line is refused as "cut short" at that line, down to a cut that
    // drops only its newline.
    for (std::size_t cut = lastStart + 1; cut < good.size(); ++cut) {
        EXPECT_FALSE(RecParse(good.substr(0, cut), &rec, &error)) << "cut at " << cut;
        EXPECT_EQ(error.nLine, nLines) << "cut at " << cut;
        EXPECT_NE(error.why.find("cut short"), std::string::npos) << error.why;
    }
}

TEST(RecordReader, NamesTheFileAndLine)
{
    const std::string path = TempPath("cut.csv");
    const std::string good = GoodText();
    {
        std::ofstream out(path, std::ios::binary);
        // Dropping the last five characters cuts the final tick row short.
        out << good.substr(0, good.size() - 5);
    }
    Recording rec;
    std::string message;
    EXPECT_FALSE(RecReadFile(path, &rec, &message));
    // The file's message is the path, a colon, the number of the cut line, then the reason.
    EXPECT_EQ(message.rfind(path + ":17: cut short", 0), 0u) << message;
    ::unlink(path.c_str());

    // /dev/null is empty and / is a directory. Neither is a recording, and each still yields a
    // single line that starts with the path.
    for (const std::string& bad : {std::string("/dev/null"), std::string("/")}) {
        EXPECT_FALSE(RecReadFile(bad, &rec, &message));
        EXPECT_EQ(message.rfind(bad + ": ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    EXPECT_FALSE(RecReadFile(TempPath("absent.csv"), &rec, &message));
    // For a missing file the message carries the system's error text.
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST(RecordWriter, RefusesAPathItCannotWrite)
{
    // Three paths are tried: a directory that does not exist, /dev/full, and an empty path.
    // /dev/full opens but every write fails with ENOSPC, so Open must also notice a failed header
    // write.
    for (const char* path : {"/nonexistent-folder/rec.csv", "/dev/full", ""}) {
        std::string error;
        const auto pWriter = CRecWriter::Open(path, SomeHeader(), &error);
        EXPECT_EQ(pWriter, nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // An empty path has no prefix to check, so only the presence of a message is asserted for
        // it.
        if (*path != '\0') {
            EXPECT_EQ(error.rfind(std::string(path) + ": cannot write", 0), 0u) << error;
        }
    }
}

TEST(RecordWriter, CountsAndWritesTheTicksThatFindTheRingFull)
{
    const std::string path = TempPath("full-ring.csv");
    std::string error;
    // The last argument gives a ring of four entries, so a tight loop on this thread outruns the
    // writer thread.
    auto pWriter = CRecWriter::Open(path, SomeHeader(), &error, {}, 4);
    ASSERT_NE(pWriter, nullptr) << error;
    // Far faster than the writer drains: most find the ring full.
    constexpr int kTicks = 10000;
    for (int i = 0; i < kTicks; ++i) {
        pWriter->OnTick(SampleAt(SomeHeader().clockOriginNs + i * 1000, i));
    }
    pWriter->Stop();
    const std::uint64_t nDropped = pWriter->Dropped();
    EXPECT_GT(nDropped, 0u);
    // Every tick is either written or counted as dropped, so the two sum to 10000.
    EXPECT_EQ(pWriter->TicksWritten() + nDropped, static_cast<std::uint64_t>(kTicks));

    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    EXPECT_TRUE(rec.bEnded);
    EXPECT_EQ(rec.ticks.size(), pWriter->TicksWritten());
    ASSERT_FALSE(rec.events.empty());
    // Stop appends a "dropped" event whose value is the count of dropped ticks, and then the end
    // line.
    EXPECT_EQ(rec.events.back().name, "dropped");
    EXPECT_EQ(rec.events.back().value, std::to_string(nDropped));
    // Ticks come out in order, each with its own values.
    for (std::size_t i = 1; i < rec.ticks.size(); ++i) {
        EXPECT_LT(rec.ticks[i - 1].tNs, rec.ticks[i].tNs);
        // Tick i was fed at origin + i*1000 with forceX i. With the origin taken off, i=37 reads
        // back as tNs 37000 and forceX 37, so each row kept its own sample.
        EXPECT_EQ(rec.ticks[i].forceX, static_cast<double>(rec.ticks[i].tNs / 1000));
    }
    ::unlink(path.c_str());
}

TEST(RecordWriter, AFullDiskStopsTheRecordingAndLeavesItReadable)
{
    const std::string path = TempPath("full-disk.csv");
    // A file that may grow no further than this stands for a full disk.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ would otherwise kill the process at the limit. Ignored, a write past 20000 bytes
    // fails with EFBIG instead, which the writer sees as a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::mutex mutex;
    std::vector<std::string> messages;
    std::string error;
    // The failure callback runs on the writer thread, hence the lock around the shared vector.
    auto pWriter = CRecWriter::Open(path, SomeHeader(), &error, [&](const std::string& why) {
        const std::lock_guard lock(mutex);
        messages.push_back(why);
    });
    ASSERT_NE(pWriter, nullptr) << error;
    // The loop stops at the first failure. The pause every 50 ticks lets the writer drain, so
    // ticks reach the file and hit the limit rather than being dropped.
    for (int i = 0; i < 2000 && !pWriter->Failed(); ++i) {
        pWriter->OnTick(SampleAt(SomeHeader().clockOriginNs + i * 1000000, i));
        if (i % 50 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // An event posted after the failure must not bring a second message.
    pWriter->PostEvent("about", "open");
    pWriter->Stop();
    // The limit and the handler are restored only after Stop, so the writer thread never writes
    // under the old limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(pWriter->Failed());
    ASSERT_EQ(messages.size(), 1u);
    // Exactly one message arrives, of the form "path: cannot write (" followed by the cause.
    EXPECT_EQ(messages[0].rfind(path + ": cannot write (", 0), 0u) << messages[0];
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    // The writer stopped before writing its end line, yet every row it did write reads back whole.
    EXPECT_FALSE(rec.bEnded);
    EXPECT_GT(rec.ticks.size(), 10u);
    ::unlink(path.c_str());
}

TEST(RecordWriter, TakesTicksAndEventsFromTheirThreadsAtOnce)
{
    // A servo thread and a user-interface thread feed the writer while its
    // own thread writes: every tick and event arrives once, in time order.
    const std::string path = TempPath("threads.csv");
    RecHeader h = SomeHeader();
    // With a zero origin, times are written as given.
    h.clockOriginNs = 0;
    std::string error;
    // A ring of 65536 entries is large enough that no tick is dropped, as asserted below.
    auto pWriter = CRecWriter::Open(path, h, &error, {}, 1 << 16);
    ASSERT_NE(pWriter, nullptr) << error;
    constexpr int kTicks = 20000;
    constexpr int kEvents = 200;
    std::atomic<std::int64_t> clock{0};
    std::thread servo([&] {
        for (int i = 0; i < kTicks; ++i) {
            // The shared clock advances by 10 ns per tick. The interface thread stamps each event
            // with the clock's current value, so events land among the ticks.
            const std::int64_t now = clock.fetch_add(10) + 10;
            pWriter->OnTick(SampleAt(now, i));
        }
    });
    for (int i = 0; i < kEvents; ++i) {
        pWriter->PostEvent("overlay", i % 2 == 0 ? "on" : "off", nanoseconds(clock.load()));
        std::this_thread::yield();
    }
    servo.join();
    pWriter->Stop();
    ASSERT_EQ(pWriter->Dropped(), 0u);
    Recording rec;
    std::string message;
    ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
    EXPECT_EQ(rec.ticks.size(), static_cast<std::size_t>(kTicks));
    EXPECT_EQ(rec.events.size(), static_cast<std::size_t>(kEvents));
    for (std::size_t i = 1; i < rec.ticks.size(); ++i) {
        ASSERT_LT(rec.ticks[i - 1].tNs, rec.ticks[i].tNs);
    }
    ::unlink(path.c_str());
}

TEST(RecordWriter, AttachesToAndDetachesFromARunningServoThread)
{
    // As File > Record Forces... does, three times over while the servo
    // ticks: once detached, no tick reaches the writer, which may go.
    CKesDevice device;
    device.Core()->Open();
    CKesEllipse disc;
    disc.Initialize(&device, 200, 200, -1000, 98, 10000, 102, 0, POINT{500, 500}, nullptr, 0, 0);
    disc.Start(KES_INFINITE, 0, TRUE);
    FakePointer pointer;
    pointer.MoveTo(590, 500);
    KesServoSettings settings;
    // Resting is turned off so the servo keeps producing ticks throughout.
    settings.bMayRest = false;
    // The servo thread ticks every 1 ms, so 20 pauses of 5 ms should give well over ten ticks per
    // round.
    CKesServoThread loop(device.Core(), &pointer, std::chrono::milliseconds(1), {}, settings);
    for (int round = 0; round < 3; ++round) {
        const std::string path = TempPath(("attach-" + std::to_string(round) + ".csv").c_str());
        RecHeader h = SomeHeader();
        h.clockOriginNs = 0;
        std::string error;
        auto pWriter = CRecWriter::Open(path, h, &error);
        ASSERT_NE(pWriter, nullptr) << error;
        loop.SetTickObserver(pWriter.get());
        for (int i = 0; i < 20; ++i) {
            pointer.MoveTo(590 + i % 3, 500);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The order matters: detach first, then Stop, then destroy. That way the servo thread
        // never calls a writer that is stopping or gone.
        loop.SetTickObserver(nullptr);
        pWriter->Stop();
        const std::uint64_t nWritten = pWriter->TicksWritten();
        pWriter.reset();
        Recording rec;
        std::string message;
        ASSERT_TRUE(RecReadFile(path, &rec, &message)) << message;
        EXPECT_GT(rec.ticks.size(), 10u);
        // Every tick the writer counted is a row in the file.
        EXPECT_EQ(rec.ticks.size(), nWritten);
        ::unlink(path.c_str());
    }
    loop.Stop();
}

}  // namespace
