// `planex bench`: runs a benchmark campaign with one process per run, records every run in
// results.db as it ends, and writes OMPL's benchmark logs and report.html; `planex bench
// merge` joins the results of a campaign's shards.
#include "BenchCommand.h"

#include "campaign/Campaign.h"
#include "campaign/OmplLog.h"
#include "campaign/Report.h"
#include "campaign/ResultStore.h"
#include "campaign/RunExecutor.h"
#include "campaign/RunRecord.h"
#include "campaign/RunSupervisor.h"
#include "campaign/Shard.h"
#include "planner/PRM.h"
#include "util/File.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace planex
{

// Printed to stdout for --help or -h anywhere among the arguments, and to stderr after any
// argument that parseBench refuses.
const char* const kBenchUsage =
    "  planex bench CAMPAIGN.toml --out DIR [--jobs N] [--only RUN_ID] [--resume]\n"
    "                             [--shard I/N] [--dry-run] [--quiet]\n"
    "      Runs a benchmark campaign (problems x variations x runs, see campaigns/README.md),\n"
    "      each run in a process of its own under the campaign's time and memory limits, N\n"
    "      at a time (default 1). Every run is written to DIR/results.db as it ends; at the\n"
    "      end DIR/ompl/PROBLEM.log (OMPL's benchmark log format) and DIR/report.html.\n"
    "      --only runs one run (PROBLEM/VARIATION/RUN) again; --resume runs only those\n"
    "      DIR does not hold; --shard I/N runs the I-th of N shares of the runs; --dry-run\n"
    "      lists the runs. Ctrl-C ends the runs in flight and stops (exit 130).\n"
    "  planex bench merge DIR... --out DIR\n"
    "      Joins the results of a campaign's shards into one results.db, logs and report.\n";

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Exit statuses: 2 is for a command line that cannot be used, and 130 follows the shell's custom
// of 128 plus the signal number for SIGINT; it is returned after SIGTERM as well.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

/// How long one look at the running processes waits; the progress line is redrawn as often.
constexpr std::chrono::milliseconds kPollInterval{100};
// Also sizes the blank line that clear() writes: the width plus 70 spaces.
constexpr int kProgressBarWidth = 30;
/// A merge names this many of the runs it found twice.
constexpr std::size_t kDuplicatesNamed = 3;
/// More processes at once than this is a typo on any machine.
constexpr int kMaxJobs = 1024;

// The word at argv[2] that makes benchCommand hand over to internalRun; runCampaign puts it in
// every run process's arguments.
constexpr const char* kInternalRun = "--internal-run";
/// The copy of the campaign text in the results directory that the runs read.
constexpr const char* kCampaignCopy = "campaign.toml";

/// Ctrl-C and SIGTERM (a scheduler's end of a job): the campaign stops.
std::atomic<int> stopSignal{0};

// Only stores the signal number, which is all a handler may safely do; a later signal overwrites
// an earlier one. The run loop tests stopSignal once per pass, so a stop is seen within about one
// kPollInterval.
extern "C" void onStopSignal(int signal)
{
    stopSignal.store(signal);
}

// Routes SIGINT and SIGTERM to onStopSignal while it lives and puts back the handlers it found
// when it is destroyed. Copying is deleted because two copies would restore the old handlers
// twice.
class StopSignalScope
{
public:
    StopSignalScope()
    {
        struct sigaction action
        {
        };
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // With SA_RESTART, system calls cut short by the signal resume instead of failing with
        // EINTR; the stop is noticed through stopSignal, not through failed calls.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousInterrupt_);
        sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~StopSignalScope()
    {
        sigaction(SIGINT, &previousInterrupt_, nullptr);
        sigaction(SIGTERM, &previousTerminate_, nullptr);
    }
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

private:
    struct sigaction previousInterrupt_
    {
    };
    struct sigaction previousTerminate_
    {
    };
};

struct BenchOptions
{
    std::string campaign;
    std::string out;
    // parseBench keeps this between 1 and kMaxJobs.
    int jobs = 1;
    // A run ID; with it, the run is started again even when results.db holds it already.
    std::optional<std::string> only;
    std::optional<Shard> shard;
    bool resume = false;
    bool dryRun = false;
    bool quiet = false;
};

// Accepts only a whole string of decimal digits that fits in an int. "12x" stops at 'x' and ""
// matches nothing, so both give nullopt. A leading minus is accepted ("-3" gives -3), so callers
// check the range themselves.
std::optional<int> parseCount(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Starts at argv[2], past "planex" and "bench". An option that takes a value matches only when a
// next word exists; a trailing "--out" therefore falls through to the last branch and is refused
// as incomplete. The first word that does not start with '-' is the campaign, and a second such
// word is refused.
std::optional<BenchOptions> parseBench(int argc, char** argv)
{
    BenchOptions options;
    for (int i = 2; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--out" && hasValue)
            options.out = argv[++i];
        else if (argument == "--jobs" && hasValue)
        {
            const std::optional<int> jobs = parseCount(argv[++i]);
            if (!jobs || *jobs < 1 || *jobs > kMaxJobs)
            {
                std::fprintf(stderr, "planex bench: --jobs needs a number from 1 to %d\n",
                             kMaxJobs);
                return std::nullopt;
            }
            options.jobs = *jobs;
        }
        else if (argument == "--only" && hasValue)
            options.only = argv[++i];
        else if (argument == "--shard" && hasValue)
        {
            options.shard = Shard::parse(argv[++i]);
            if (!options.shard)
            {
                std::fprintf(stderr, "planex bench: --shard needs I/N with 1 <= I <= N\n");
                return std::nullopt;
            }
        }
        else if (argument == "--resume")
            options.resume = true;
        else if (argument == "--dry-run")
            options.dryRun = true;
        else if (argument == "--quiet")
            options.quiet = true;
        else if (options.campaign.empty() && !argument.empty() && argument[0] != '-')
            options.campaign = argument;
        else
        {
            std::fprintf(stderr, "planex bench: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            return std::nullopt;
        }
    }
    if (options.campaign.empty())
    {
        std::fprintf(stderr, "planex bench: missing campaign file\n");
        return std::nullopt;
    }
    // --dry-run writes nothing, so only it may leave out --out.
    if (options.out.empty() && !options.dryRun)
    {
        std::fprintf(stderr, "planex bench: --out needs a directory name\n");
        return std::nullopt;
    }
    return options;
}

// The buffer is zeroed and one byte less than its size is passed, so a truncated name still ends
// in a NUL.
std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

// Rounds to whole seconds and treats negatives as 0. For example, 3725 s gives "1h02m" (minutes
// shown, seconds dropped), 125 s gives "2m05s" and 42 s gives "42s".
std::string durationText(double seconds)
{
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", total / 3600, total / 60 % 60);
    else if (total >= 60)
        std::snprintf(text, sizeof text, "%ldm%02lds", total / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lds", total);
    return text;
}

// Reads the whole file as bytes. No error is reported: a file that cannot be opened yields an
// empty text, which the parsers that read it then refuse.
std::string readText(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

/// The path of this executable: runs are processes of the host itself.
std::string hostExecutable()
{
    // Resolves /proc/self/exe and returns an empty string when that fails; runCampaign refuses to
    // start any run then.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

/// A run's files: DIR/runs/PROBLEM/VARIATION/RUN.log (what the process printed) and .json
/// (its result). Run IDs are made of checked names only.
struct RunFiles
{
    std::string log;
    std::string result;
};

// For example, out "/r" and run ID "maze/prm/3" give "/r/runs/maze/prm/3.log" and
// "/r/runs/maze/prm/3.json". The ID's slashes become subdirectories, which runCampaign creates
// before starting the run.
RunFiles runFiles(const std::string& out, const PlannedRun& run)
{
    const std::string stem = out + "/runs/" + run.id;
    return {stem + ".log", stem + ".json"};
}

// NotSolved is an ordinary outcome of a planner, so it is not counted; every other status apart
// from Solved and Built is.
bool isFailure(RunStatus status)
{
    return status != RunStatus::Solved && status != RunStatus::NotSolved &&
           status != RunStatus::Built;
}

/// Writes the OMPL logs and the report of `store` into `out`; says where, or why not.
bool writeOutputs(const ResultStore& store, const std::string& out, bool quiet)
{
    // OmplLog::write fills this with a reason when it fails, and Report::findScript reuses it for
    // the same purpose.
    std::string problem;
    const std::vector<std::string> logs = OmplLog::write(store, out + "/ompl", problem);
    bool written = true;
    // Writing no logs counts as a failure only when the store holds problems; an empty store
    // rightly writes none.
    if (logs.empty() && !store.problems().empty())
    {
        std::fprintf(stderr, "planex bench: %s\n", problem.c_str());
        written = false;
    }
    // The report script is looked up from this executable's base directory, and the report is
    // written only when the script is found.
    const std::string script = Report::findScript(PRM::baseDirectoryOf(hostExecutable()), problem);
    const std::string report = out + "/" + Report::kFileName;
    if (script.empty())
    {
        std::fprintf(stderr, "planex bench: no report: %s\n", problem.c_str());
        written = false;
    }
    else if (!File::write(report, Report::html(store, script)))
    {
        std::fprintf(stderr, "planex bench: cannot write %s\n", report.c_str());
        written = false;
    }
    // The summary names only the outputs that exist, and it is printed even when writing failed.
    if (!quiet)
    {
        std::printf("Results: %s/%s", out.c_str(), ResultStore::kFileName);
        if (!logs.empty())
            std::printf("; OMPL logs: %s/ompl/*.log", out.c_str());
        if (!script.empty())
            std::printf("; report: %s", report.c_str());
        std::printf("\n");
    }
    return written;
}

/// The record of a run whose process ended as `finished` says.
RunRecord recordOf(const Campaign& campaign, const PlannedRun& run,
                   const RunSupervisor::Finished& finished, const RunFiles& files,
                   const std::string& started, const std::string& shard)
{
    // The cause is decided in a fixed order: a kill at the time limit, a kill at the memory limit,
    // any other ending signal, then the exit status together with the result file. The
    // supervisor's kill reason comes first because its kill also ends the process by a signal,
    // which would otherwise read as a crash.
    RunRecord record;
    record.runId = run.id;
    record.problem = campaign.problems()[run.problem].name;
    record.variation = campaign.variations()[run.variation].name;
    record.run = run.run;
    record.seed = run.seed;
    record.signal = finished.signal;
    record.exitCode = finished.exitCode;
    record.wallTime = finished.wallTime;
    record.peakMemory = finished.peakMemory;
    record.host = hostName();
    record.started = started;
    record.shard = shard;
    // Messages longer than the buffer are cut short by snprintf, not overflowed.
    char text[160];
    if (finished.killedFor == RunSupervisor::Limit::Time)
    {
        record.status = RunStatus::Timeout;
        std::snprintf(text, sizeof text, "killed at the time limit of %g s", campaign.timeLimit());
        record.message = text;
        return record;
    }
    if (finished.killedFor == RunSupervisor::Limit::Memory)
    {
        record.status = RunStatus::MemoryLimit;
        std::snprintf(text, sizeof text, "passed the memory limit of %g MiB (peak %.1f MiB)",
                      campaign.memoryLimit(), finished.peakMemory);
        record.message = text;
        return record;
    }
    if (finished.signal != 0)
    {
        record.status = RunStatus::Crashed;
        // sigdescr_np is glibc's description of a signal number; it gives null for a number it
        // does not know.
        const char* name = sigdescr_np(finished.signal);
        std::snprintf(text, sizeof text, "ended by signal %d (%s)", finished.signal,
                      name ? name : "unknown");
        record.message = text;
        return record;
    }
    // The result file is read only after exit status 0. When readProcessReport accepts it, it
    // supplies the status and the measurements. A nonzero status or a file it rejects, such as a
    // missing one that reads as empty text, makes the run a crash.
    if (finished.exitCode != 0 || !record.readProcessReport(readText(files.result)))
    {
        record.status = RunStatus::Crashed;
        std::snprintf(text, sizeof text, "ended with exit status %d without a result (see %s)",
                      finished.exitCode, files.log.c_str());
        record.message = text;
    }
    return record;
}

// Counts finished runs and failures and draws a progress bar on stderr when stderr is a terminal.
// On a terminal only failed runs get a line of their own, printed above the bar; otherwise every
// run gets one on stdout. With quiet set, nothing is printed but the counts are still kept.
class Progress
{
public:
    Progress(std::size_t total, bool terminal, bool quiet)
        : total_(total), terminal_(terminal), quiet_(quiet), start_(Clock::now())
    {
    }

    void finished(const RunRecord& record)
    {
        ++done_;
        // The bool adds 1 for a failure and 0 otherwise.
        failed_ += isFailure(record.status);
        if (quiet_)
            return;
        if (terminal_)
            clear();
        if (!terminal_ || isFailure(record.status))
            std::fprintf(terminal_ ? stderr : stdout, "[%zu/%zu] %s: %s (%.2f s, %.0f MiB)%s%s\n",
                         done_, total_, record.runId.c_str(), runStatusName(record.status),
                         record.wallTime, record.peakMemory, record.message.empty() ? "" : ": ",
                         record.message.c_str());
        std::fflush(stdout);
    }

    void draw(std::size_t running)
    {
        if (quiet_ || !terminal_)
            return;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        // For example, 7 of 20 done with a width of 30 gives 210 / 20 = 10 '#'. A total of 0 draws
        // an empty bar instead of dividing by zero.
        const int filled = total_ ? static_cast<int>(done_ * kProgressBarWidth / total_) : 0;
        std::string left = "?";
        // The average time per finished run, times the runs left. For example, 50 s elapsed with 5
        // of 20 done gives 10 × 15 = 150 s, shown as "2m30s". Before any run ends, "?" is shown.
        if (done_ > 0)
            left = durationText(elapsed / static_cast<double>(done_) *
                                static_cast<double>(total_ - done_));
        // The trailing spaces cover what is left of a longer previous line, because '\r' only
        // moves the cursor back.
        std::fprintf(stderr, "\r  [%s%s] %zu/%zu done, %zu failed, %zu running, ~%s left  ",
                     std::string(filled, '#').c_str(),
                     std::string(kProgressBarWidth - filled, ' ').c_str(), done_, total_, failed_,
                     running, left.c_str());
        std::fflush(stderr);
    }

    void clear()
    {
        if (terminal_ && !quiet_)
            std::fprintf(stderr, "\r%*s\r", kProgressBarWidth + 70, "");
    }

    std::size_t done() const { return done_; }
    std::size_t failed() const { return failed_; }

private:
    std::size_t total_;
    bool terminal_;
    bool quiet_;
    Clock::time_point start_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
};

/// The process of one run:
/// `planex bench --internal-run SNAPSHOT CAMPAIGN RUN_ID RESULT DIGEST PID`. The campaign's
/// text comes from the runner's copy SNAPSHOT, read as if it were the file CAMPAIGN, so that
/// a campaign file edited while its campaign runs changes none of its runs.
int internalRun(int argc, char** argv)
{
    // Expects exactly "planex", "bench", kInternalRun and six values, which is the argument list
    // runCampaign passes to supervisor.start.
    if (argc != 9)
        return kExitUsage;
    const std::string snapshotFile = argv[3];
    const std::string campaignFile = argv[4];
    const std::string runId = argv[5];
    const std::string resultFile = argv[6];
    const std::string digest = argv[7];
    const std::optional<int> parent = parseCount(argv[8]);
    // A run outlives no campaign: it ends with the runner, even one killed with -9.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent PID passed by the runner catches a runner that ended before PR_SET_PDEATHSIG took
    // hold. The process has already been re-parented then, so getppid differs and the run stops
    // instead of going on alone.
    if (!parent || getppid() != *parent)
        return kExitFailure;
    std::string error;
    const std::optional<Campaign> campaign =
        Campaign::parse(readText(snapshotFile), campaignFile, error);
    if (!campaign)
    {
        std::fprintf(stderr, "planex bench: %s\n", error.c_str());
        return kExitFailure;
    }
    // Refuses a snapshot whose text is not the one the runner checked and described in results.db,
    // for example a copy overwritten in the meantime.
    if (campaign->digest() != digest)
    {
        std::fprintf(stderr, "planex bench: %s is not the campaign's text\n", snapshotFile.c_str());
        return kExitFailure;
    }
    const std::optional<PlannedRun> run = campaign->findRun(runId);
    if (!run)
        return kExitFailure;
    // This process's output goes to the run's .log file, which runCampaign gives to
    // supervisor.start; these lines and the measurements below end up there.
    std::printf("run %s: problem %s, seed %u\n", runId.c_str(),
                campaign->problems()[run->problem].file.c_str(), run->seed);
    std::fflush(stdout);
    const RunRecord record = RunExecutor::execute(*campaign, *run);
    if (!record.message.empty())
        std::fprintf(stderr, "%s\n", record.message.c_str());
    for (const auto& [name, value] : record.measurements)
        std::printf("  %-34s %s\n", name.c_str(), value.c_str());
    // The JSON written here is what recordOf reads once this process ends. A failed write gives
    // exit status 1, which recordOf records as a crash.
    return File::write(resultFile, record.processReportJson()) ? kExitOk : kExitFailure;
}

// Checks and selects the runs, opens results.db and refuses one that holds another campaign, or
// holds this one without --resume or --only. It then snapshots the campaign text, starts up to
// options.jobs run processes at a time, and records each one as it ends. It finally writes the
// logs and the report, also after a stop.
int runCampaign(const BenchOptions& options)
{
    std::string error;
    const std::optional<Campaign> campaign = Campaign::read(options.campaign, error);
    if (!campaign)
    {
        std::fprintf(stderr, "planex bench: %s\n", error.c_str());
        return kExitFailure;
    }
    // Every refusal is printed before giving up, so one attempt shows them all.
    const std::vector<std::string> refusals = RunExecutor::checkOverrides(*campaign);
    for (const std::string& refusal : refusals)
        std::fprintf(stderr, "planex bench: %s: %s\n", options.campaign.c_str(), refusal.c_str());
    if (!refusals.empty())
        return kExitFailure;

    // Both filters apply together: with a shard and --only, the run must lie in the shard and
    // carry that ID.
    std::vector<PlannedRun> selected;
    for (const PlannedRun& run : campaign->runs())
        if ((!options.shard || options.shard->holds(run.index)) &&
            (!options.only || *options.only == run.id))
            selected.push_back(run);
    // Exit 2, because the run ID given on the command line names no run of the selection.
    if (options.only && selected.empty())
    {
        std::fprintf(stderr,
                     "planex bench: the campaign%s has no run '%s' (runs are named "
                     "PROBLEM/VARIATION/RUN; --dry-run lists them)\n",
                     options.shard ? "'s shard" : "", options.only->c_str());
        return kExitUsage;
    }
    // Returns before the output directory or results.db is touched.
    if (options.dryRun)
    {
        for (const PlannedRun& run : selected)
            std::printf("%s seed %u\n", run.id.c_str(), run.seed);
        std::fprintf(stderr, "%zu runs of %zu, at most %g s and %g MiB each\n", selected.size(),
                     campaign->runs().size(), campaign->timeLimit(), campaign->memoryLimit());
        return kExitOk;
    }

    std::error_code status;
    fs::create_directories(options.out, status);
    if (!fs::is_directory(options.out, status))
    {
        std::fprintf(stderr, "planex bench: cannot create the output directory '%s'\n",
                     options.out.c_str());
        return kExitFailure;
    }
    // Made absolute so that the paths handed to the run processes and printed in messages do not
    // depend on the working directory.
    const std::string out = fs::absolute(options.out, status).string();
    std::unique_ptr<ResultStore> store =
        ResultStore::open(out + "/" + ResultStore::kFileName, error);
    if (!store)
    {
        std::fprintf(stderr, "planex bench: %s\n", error.c_str());
        return kExitFailure;
    }
    // A new store holds no digest and passes. A different digest means the directory was made by
    // another campaign text, and mixing its results is refused.
    const std::optional<std::string> digest = store->campaignValue("digest");
    if (digest && *digest != campaign->digest())
    {
        std::fprintf(stderr,
                     "planex bench: %s holds results of another campaign text; give "
                     "another --out\n",
                     options.out.c_str());
        return kExitFailure;
    }
    const std::set<std::string> held = store->runIds();
    // With --only, the named run is run again even in a directory that already holds results.
    if (!held.empty() && !options.resume && !options.only)
    {
        std::fprintf(stderr,
                     "planex bench: %s holds %zu runs of this campaign already: "
                     "--resume runs the missing ones, or give another --out\n",
                     options.out.c_str(), held.size());
        return kExitFailure;
    }
    if (!store->describe(*campaign, error))
    {
        std::fprintf(stderr, "planex bench: %s: %s\n", ResultStore::kFileName, error.c_str());
        return kExitFailure;
    }
    // The runs read the campaign from this copy (see internalRun).
    const std::string snapshot = out + "/" + kCampaignCopy;
    if (!File::write(snapshot, campaign->text()))
    {
        std::fprintf(stderr, "planex bench: cannot write %s\n", snapshot.c_str());
        return kExitFailure;
    }
    // With --only, every selected run starts, held or not; otherwise only those results.db lacks.
    std::vector<PlannedRun> pending;
    for (const PlannedRun& run : selected)
        if (options.only || held.count(run.id) == 0)
            pending.push_back(run);

    const std::string executable = hostExecutable();
    if (executable.empty())
    {
        std::fprintf(stderr, "planex bench: cannot find this program's file\n");
        return kExitFailure;
    }
    if (!options.quiet)
        std::printf(
            "Campaign %s: %zu runs%s%s, %d at a time, at most %g s and %g MiB each\n",
            campaign->name().c_str(), pending.size(),
            options.shard ? (" (shard " + options.shard->text() + ")").c_str() : "",
            pending.size() < selected.size()
                ? (", " + std::to_string(selected.size() - pending.size()) + " held already")
                      .c_str()
                : "",
            options.jobs, campaign->timeLimit(), campaign->memoryLimit());
    std::fflush(stdout);

    // Cleared before the handlers go in, so a signal left over from an earlier call in this
    // process does not stop this campaign at once.
    stopSignal = 0;
    StopSignalScope signals;
    RunSupervisor supervisor(campaign->timeLimit(), campaign->memoryLimit());
    // Tests stderr, not stdout, because the bar is drawn on stderr.
    Progress progress(pending.size(), isatty(STDERR_FILENO) == 1, options.quiet);
    const std::string shardText = options.shard ? options.shard->text() : "";
    const std::string parent = std::to_string(getpid());
    // Indexed like pending. The tag given to supervisor.start is the same index, so finished.tag
    // leads back to both the run and its start time.
    std::vector<std::string> startTimes(pending.size());
    std::size_t next = 0;
    bool stored = true;
    // Each pass fills free slots up to options.jobs, redraws the bar, waits up to kPollInterval
    // for processes to end, and records those that did. The loop ends when all runs have started
    // and ended, or at the first stop signal.
    while ((next < pending.size() || supervisor.running() > 0) && stopSignal == 0)
    {
        while (next < pending.size() &&
               supervisor.running() < static_cast<std::size_t>(options.jobs))
        {
            const PlannedRun& run = pending[next];
            const RunFiles files = runFiles(out, run);
            // Directory errors go into status and are not checked here; a failure shows up when
            // the process is started.
            fs::create_directories(fs::path(files.log).parent_path(), status);
            // A result left by an earlier attempt of this run is removed first, so a process that
            // dies before writing one cannot be credited with the old result.
            fs::remove(files.result, status);
            startTimes[next] = utcTimestamp();
            if (!supervisor.start(next, executable,
                                  {executable, "bench", kInternalRun, snapshot, campaign->file(),
                                   run.id, files.result, campaign->digest(), parent},
                                  files.log, error))
            {
                progress.clear();
                std::fprintf(stderr, "planex bench: %s\n", error.c_str());
                return kExitFailure;
            }
            ++next;
        }
        progress.draw(supervisor.running());
        for (const RunSupervisor::Finished& finished : supervisor.poll(kPollInterval))
        {
            const PlannedRun& run = pending[finished.tag];
            const RunRecord record = recordOf(*campaign, run, finished, runFiles(out, run),
                                              startTimes[finished.tag], shardText);
            // A run that cannot be stored does not stop the campaign; it only turns the final exit
            // status into 1.
            if (!store->addRun(record, error))
            {
                progress.clear();
                std::fprintf(stderr, "planex bench: cannot record %s: %s\n", run.id.c_str(),
                             error.c_str());
                stored = false;
            }
            progress.finished(record);
        }
    }
    progress.clear();
    const bool stopped = stopSignal != 0;
    if (stopped)
    {
        // Counted before killAll. Runs ended by the stop are never polled, so they are not
        // recorded; --resume picks them up later, together with the pending.size() - next runs
        // never started.
        const std::size_t inFlight = supervisor.running();
        supervisor.killAll();
        std::fprintf(stderr,
                     "planex bench: stopped (%s): %zu runs in flight were ended and not "
                     "recorded, %zu not started; run again with --resume to run them\n",
                     stopSignal == SIGINT ? "Ctrl-C" : "terminated", inFlight,
                     pending.size() - next);
    }
    if (!options.quiet)
        std::printf("%zu runs done, %zu of them failed (timeout, crash, bad input or memory "
                    "limit)\n",
                    progress.done(), progress.failed());
    // Written even after a stop, from whatever results.db holds so far.
    const bool written = writeOutputs(*store, out, options.quiet);
    // A stop gives 130 even when storing or writing also failed.
    if (stopped)
        return kExitInterrupted;
    return stored && written ? kExitOk : kExitFailure;
}

/// `planex bench merge DIR... --out DIR`.
int merge(int argc, char** argv)
{
    std::vector<std::string> sources;
    std::string out;
    bool quiet = false;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (argument == "--quiet")
            quiet = true;
        else if (!argument.empty() && argument[0] != '-')
            sources.push_back(argument);
        else
        {
            std::fprintf(stderr, "planex bench merge: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            return kExitUsage;
        }
    }
    if (sources.empty() || out.empty())
    {
        std::fprintf(stderr, "planex bench merge: needs result directories and --out DIR\n");
        return kExitUsage;
    }
    std::error_code status;
    // Errors here are not checked; ResultStore::open reports a directory that could not be made.
    fs::create_directories(out, status);
    std::string error;
    std::unique_ptr<ResultStore> target =
        ResultStore::open(out + "/" + ResultStore::kFileName, error);
    if (!target)
    {
        std::fprintf(stderr, "planex bench merge: %s\n", error.c_str());
        return kExitFailure;
    }
    bool merged = true;
    for (const std::string& source : sources)
    {
        const std::string file = source + "/" + ResultStore::kFileName;
        // A source without results.db is reported and skipped. The others are still merged, but
        // the exit status becomes 1.
        if (!fs::is_regular_file(file, status))
        {
            std::fprintf(stderr, "planex bench merge: %s holds no %s\n", source.c_str(),
                         ResultStore::kFileName);
            merged = false;
            continue;
        }
        std::unique_ptr<ResultStore> shard = ResultStore::open(file, error);
        std::vector<std::string> duplicates;
        // Runs the target holds already come back in duplicates and are kept as they were, not
        // overwritten by the shard's copy.
        if (!shard || !target->merge(*shard, duplicates, error))
        {
            std::fprintf(stderr, "planex bench merge: %s: %s\n", file.c_str(), error.c_str());
            merged = false;
            continue;
        }
        if (!duplicates.empty())
        {
            std::string named;
            // Names at most kDuplicatesNamed runs. For example, 5 duplicates a to e print "5 runs
            // … (a, b, c, ...)".
            for (std::size_t i = 0; i < duplicates.size() && i < kDuplicatesNamed; ++i)
                named += (i ? ", " : "") + duplicates[i];
            std::fprintf(stderr,
                         "planex bench merge: %s: %zu runs were held already and kept as they "
                         "were (%s%s)\n",
                         file.c_str(), duplicates.size(), named.c_str(),
                         duplicates.size() > kDuplicatesNamed ? ", ..." : "");
        }
    }
    const std::size_t held = target->runIds().size();
    // Read from the campaign description held in the target; "?" when there is none.
    const std::string total = target->campaignValue("total_runs").value_or("?");
    if (!quiet)
        std::printf("Merged %zu directories: %zu of %s runs\n", sources.size(), held,
                    total.c_str());
    // For example, a total of "120" with 118 runs held prints "2 of the campaign's runs are
    // missing"; "?" gives "some". Missing runs only warn and do not change the exit status.
    const std::optional<int> expected = parseCount(total);
    if (!expected || static_cast<std::size_t>(*expected) > held)
        std::fprintf(stderr, "planex bench merge: %s of the campaign's runs are missing\n",
                     expected ? std::to_string(*expected - held).c_str() : "some");
    const bool written = writeOutputs(*target, out, quiet);
    return merged && written ? kExitOk : kExitFailure;
}

} // namespace

// Rebuilds a main-style argv ending in a null pointer. The pointers point into words, which lives
// until this function returns, so every handler below reads valid strings.
int benchCommand(const std::vector<std::string>& arguments)
{
    // The parsers below read argv as main received it: "planex", "bench", the arguments.
    std::vector<std::string> words = {"planex", "bench"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    char** argv = pointers.data();
    // --help or -h anywhere wins over everything else, even after "merge" or among the values of
    // an option.
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
        {
            std::fputs(kBenchUsage, stdout);
            return kExitOk;
        }
    // The internal run is recognised first, only at argv[2], where runCampaign always puts it.
    if (argc > 2 && std::string_view(argv[2]) == kInternalRun)
        return internalRun(argc, argv);
    if (argc > 2 && std::string_view(argv[2]) == "merge")
        return merge(argc, argv);
    const std::optional<BenchOptions> options = parseBench(argc, argv);
    if (!options)
    {
        std::fputs(kBenchUsage, stderr);
        return kExitUsage;
    }
    return runCampaign(*options);
}

} // namespace planex
