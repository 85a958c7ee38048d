/*
 * Implements the watch and check verbs on the pedals' axes. Both rely on ReadAxes, which opens the
 * pedals' input reader and watches its descriptor on the session loop. It drains reports until a
 * time limit, a line count, a disconnect or SIGINT/SIGTERM ends the run, and when recording it
 * passes every report taken to an axis recorder with a millisecond timestamp. Watch prints one
 * line per drained batch and can write the recording to a file or to standard output. Check either
 * loads a recording or records for a set time, then analyses it and prints a text or JSON report.
 * Failures go through Complain and map to exit statuses.
 */
#include "cli/pedalctl/AxisVerbs.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "cli/pedalctl/VerbSupport.h"
#include "cli/pedalctl/ExitStatus.h"
#include "diagnostics/AxisRecorder.h"
#include "diagnostics/CheckReportText.h"
#include "hid/HidInputReader.h"

namespace qzr::pedalctl {

namespace {

using TClock = std::chrono::steady_clock;

// Forwards to TPollLoop::Interrupt; the reading loop in ReadAxes checks Interrupted() between
// waits, so a signal ends the run normally and the recording is still returned.
void OnInterrupt(int) { cli::TPollLoop::Interrupt(); }

// Joins every axis as name=raw (percent), with two spaces between axes; a value of 512 at Position
// 0.5 gives "=512 (50.0 %)" after the name.
std::string AxisLine(const TLiveAxes& axes) {
    std::string line;
    for (const TLiveAxis& axis : axes.Axes()) {
        // snprintf cuts text longer than the 96-byte buffer instead of writing past it.
        char text[96];
        std::snprintf(text, sizeof text, "%s%s=%lld (%.1f %%)", line.empty() ? "" : "  ",
                      StandardAxisName(axis.field.usagePage, axis.field.usage).c_str(),
                      static_cast<long long>(axis.value), axis.Position() * 100.0);
        line += text;
    }
    return line;
}

// Only differences between these values mean anything, because steady_clock's epoch is
// unspecified; they serve as recording timestamps within one run.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count();
}

struct TReadAxes {
    int status = ExitDone;
    diag::TRecording recording;
};

// Reads the pedals' input until `seconds` pass (0: no limit), `lines` batches were shown
// (0: no limit) or an interrupt; every report taken goes into the recording when `record`.
TReadAxes ReadAxes(TPedalctlSession& session, bool record, double seconds, int lines, std::ostream* shown) {
    // result.status stays ExitDone and the recording stays empty unless something below changes
    // them.
    TReadAxes result;
    if (!session.Platform().InputReportsSupported()) {
        Complain("эта система не даёт читать отчёты педалей о положении осей");
        result.status = ExitNoPedals;
        return result;
    }
    diag::TAxisRecorder recorder;
    std::array<TStructureBytes, StructureCount> pedals{};
    std::string error;
    // The structures are read only when recording, because only the recorder's configured usages
    // need them.
    if (record && !session.Applier().ReadAll(pedals, error)) {
        Complain(error);
        result.status = ExitNoPedals;
        return result;
    }
    THidInputReader reader(session.Platform());
    if (!reader.Open(session.Link().connection->Device()->PnPInfo().DevicePath)) {
        Complain("педали не дают читать положение осей");
        result.status = ExitNoPedals;
        return result;
    }
    // When Start fails, nothing of interest can be recorded, so the run ends before any waiting.
    if (record && !recorder.Start(reader.Axes(), diag::ConfiguredUsages(session.Applier().Codec(), pedals))) {
        Complain("ни одна ось из структур педалей не найдена среди значений их отчётов");
        result.status = ExitNoPedals;
        return result;
    }
    // The callback holds recorder and reader by reference; it is cleared below, before either goes
    // out of scope.
    if (record) reader.OnReportTaken = [&] { recorder.TakeReport(reader.Axes(), NowMs()); };
    if (session.Demo()) session.Demo()->KeepMoving(session.Loop());
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    int shownLines = 0;
    bool gone = false;
    // With seconds 0, end is simply now, but the loop condition ignores the time whenever seconds
    // <= 0.
    const TClock::time_point end = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                                       std::chrono::duration<double>(seconds));
    const TWaitable fd = reader.Fd();
    // Each wake drains every pending report and shows at most one line, so `lines` counts batches,
    // not reports.
    session.Loop().Watch(fd, [&] {
        const THidInputReader::TDrainResult drained = reader.Drain();
        gone = drained.gone;
        if (drained.reports > 0 && !gone && shown) {
            *shown << AxisLine(reader.Axes()) << std::endl;
            ++shownLines;
        }
    });
    const auto timeLeftMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
    };
    // With a limit, each wait is the time left clamped to 1..1000 ms: 2500 ms left waits 1000, 300
    // left waits 300. The lower bound keeps the wait nonzero if the time runs out between the
    // check and the call. Without a limit, each wait lasts at most 1000 ms.
    while (!gone && (lines <= 0 || shownLines < lines) && (seconds <= 0 || timeLeftMs() > 0) &&
           !cli::TPollLoop::Interrupted())
        session.Loop().WaitAndProcess(seconds > 0 ? uint32_t(std::clamp<int64_t>(timeLeftMs(), 1, 1000)) : 1000);
    // The watch callback captures locals of this function, so it must be removed before they go
    // out of scope.
    session.Loop().Unwatch(fd);
    reader.OnReportTaken = nullptr;
    // A disconnect still returns whatever was recorded up to that point.
    if (gone) {
        Complain("педали отключились");
        result.status = ExitNoPedals;
    }
    result.recording = recorder.Recording();
    return result;
}

// "-" prints the recording as text on standard output. Any other name is saved as a file, and an
// ERecordingError becomes ExitBadFile.
int WriteRecording(const std::string& file, const diag::TRecording& recording) {
    if (file == "-") {
        std::cout << diag::RecordingToText(recording) << std::flush;
        return ExitDone;
    }
    try {
        diag::SaveRecording(file, recording);
    } catch (const diag::ERecordingError& e) {
        Complain(file + ": запись не сохранена: " + e.what());
        return ExitBadFile;
    }
    return ExitDone;
}

bool LoadInput(const std::string& file, diag::TRecording& recording) {
    try {
        // "-" reads all of standard input into one string before parsing.
        recording = file == "-" ? diag::RecordingFromText(std::string(std::istreambuf_iterator<char>(std::cin), {}))
                                : diag::LoadRecording(file);
        return true;
    } catch (const diag::ERecordingError& e) {
        Complain((file == "-" ? std::string("стандартный ввод") : file) + ": " + e.what());
        return false;
    }
}

int Report(const diag::TRecording& recording, const TCheckOptions& options) {
    const diag::TCheckReport report = diag::AnalyseRecording(recording, options.mode);
    std::cout << (options.json ? diag::CheckReportJson(report) : diag::CheckReportText(report)) << std::flush;
    // A single axis with a verdict other than ok makes the result ExitFound.
    return report.AllOk() ? ExitDone : ExitFound;
}

} // namespace

int Watch(const TCommonOptions& common, const TWatchOptions& options) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    const bool record = !options.recordFile.empty();
    // When the recording goes to standard output, the live lines move to standard error so the two
    // do not mix.
    std::ostream& shown = options.recordFile == "-" ? std::cerr : std::cout;
    TReadAxes read = ReadAxes(*c.session, record, options.seconds, options.count, &shown);
    if (!record) return read.status;
    if (read.recording.Rows() == 0) {
        Complain("педали не прислали ни одного отчёта: запись не сохранена");
        // An earlier failure status is kept; otherwise an empty run counts as ExitNoPedals.
        return read.status != ExitDone ? read.status : ExitNoPedals;
    }
    const int written = WriteRecording(options.recordFile, read.recording);
    // A read failure such as a disconnect outranks the write status, but what was recorded is
    // still written first.
    return read.status != ExitDone ? read.status : written;
}

int Check(const TCommonOptions& common, const TCheckOptions& options) {
    diag::TRecording recording;
    // Given an input file, the check never connects to pedals.
    if (!options.inputFile.empty()) {
        if (!LoadInput(options.inputFile, recording)) return ExitBadFile;
        return Report(recording, options);
    }
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    std::fprintf(stderr, "%s: %g с…\n", diag::StageInstruction(options.mode), options.seconds);
    // No lines are shown and there is no count limit. Unlike Watch, any failing status here
    // discards what was recorded.
    TReadAxes read = ReadAxes(*c.session, true, options.seconds, 0, nullptr);
    if (read.status != ExitDone) return read.status;
    if (read.recording.Rows() == 0) {
        Complain("педали не прислали ни одного отчёта");
        return ExitNoPedals;
    }
    return Report(read.recording, options);
}

} // namespace qzr::pedalctl
