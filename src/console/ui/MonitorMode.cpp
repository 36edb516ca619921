// The monitor's mode: the sinks set up around the watch, the reports at the end.
#include "console/ui/MonitorMode.h"

#include "console/ReportVerb.h"
#include "console/TerminalOutput.h"
#include "monitor/AlertSink.h"
#include "monitor/ui/DesktopNotifier.h"
#include "recording/Recorder.h"
#include "shared/StatusCodes.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace tarvelin {

// Runs the monitor until stop (Ctrl-C or SIGTERM), then prints the report of every host. explain
// turns a host's error into the line to print (index of the host, the error, whether its name did
// not resolve).
int runMonitorMode(const MonitorRequest& request, const MonitorOutputs& outputs, ReportFormat format, bool mask,
                   const std::atomic<bool>& stop, const EngineSeams& seams,
                   const std::function<std::string(size_t, const std::string&, bool)>& explain)
{
    std::vector<RouteReport> reports;
    {
        Progress progress;
        // Every probe into the recording, which must be there before anything is probed.
        std::unique_ptr<Recorder> recorder;
        if (outputs.recordPath) {
            std::string error;
            RecorderSettings settings;
            settings.path = outputs.recordPath->empty() ? defaultRecordingPath(&error) : *outputs.recordPath;
            if (!settings.path.empty()) {
                RecorderSeams seams;
                seams.report = [&](const std::string& line) { progress.error(line); };
                recorder = Recorder::open(settings, error, std::move(seams));
            }
            if (!recorder) {
                progress.error(error);
                return exitcode::kCannotProbe;
            }
        }
        // Standard error always, written by a thread of its own so that the probing threads never
        // wait on a full pipe; the desktop too where it has a notification service (a monitor run
        // as the user's service has the session bus).
        AlertLines lines;
        std::optional<DesktopNotifier> desktop;
        if (outputs.desktop)
            desktop.emplace();
        std::vector<AlertNotifier*> notifiers{&lines};
        if (desktop)
            notifiers.push_back(&*desktop);
        AlertFanOut told(notifiers);
        AlertSink alerts(outputs.rules, told, outputs.names);
        const auto print = [&](std::chrono::milliseconds wait) {
            for (const std::string& line : lines.take(wait))
                progress.error(line);
        };
        std::jthread printer([&](std::stop_token stop) {
            while (!stop.stop_requested())
                print(std::chrono::milliseconds(100));
        });
        std::vector<ProbeSink*> sinks{&alerts};
        if (outputs.metrics)
            sinks.push_back(outputs.metrics.get());
        if (recorder)
            sinks.push_back(recorder.get());
        reports = runMonitor(request, sinks, stop, [&](const std::string& text) { progress.show(text); }, seams);
        // Nobody watches any more: what is raised is withdrawn from the desktop.
        alerts.end(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
        printer.request_stop();
        printer.join();
        print(std::chrono::milliseconds(0));
        // What is queued goes to the disk before the report is printed.
        if (recorder)
            recorder->close();
    }
    int exitCode = exitcode::kDone;
    std::string out;
    for (size_t i = 0; i < reports.size(); ++i) {
        const RouteReport& report = reports[i];
        ReportOutcome outcome = routeReportOutcome(report);
        // The monitor runs until it is stopped: a stop is its normal end.
        if (report.interrupted)
            outcome = {};
        if (outcome.exitCode != exitcode::kCannotProbe) {
            // Several reports: text and CSV blocks apart by a blank line, JSON documents one after
            // the other (a stream, as jq reads it).
            if (!out.empty())
                out += format == ReportFormat::Json ? "" : "\n";
            out += mask ? formatMaskedReport(report, format, reportMask(report)) : formatReport(report, format);
        }
        if (!outcome.error.empty()) {
            printError(explain(i, outcome.error, report.completion == kStatusDnsLookupFailed));
            exitCode = std::max(exitCode, outcome.exitCode);
        }
    }
    std::cout << out << std::flush;
    return exitCode;
}

}  // namespace tarvelin
