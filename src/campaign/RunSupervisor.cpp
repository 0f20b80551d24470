#include "campaign/RunSupervisor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace planex
{

namespace
{

using Clock = std::chrono::steady_clock;

/// How often the processes are looked at: often enough that a limit is held to within a
/// small part of a second, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kWatchInterval{20};

constexpr double kKibPerMib = 1024.0;

/// The peak resident memory the kernel saw for `pid` so far (VmHWM), MiB; 0 when unknown.
double residentPeak(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / kKibPerMib;
    return 0.0;
}

class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

RunSupervisor::RunSupervisor(double seconds, double memory) : seconds_(seconds), memory_(memory) {}

RunSupervisor::~RunSupervisor()
{
    killAll();
}

bool RunSupervisor::start(std::size_t tag, const std::string& program,
                          const std::vector<std::string>& arguments, const std::string& outputFile,
                          std::string& problem)
{
    SpawnSettings settings;
    posix_spawn_file_actions_addopen(&settings.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&settings.actions_, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&settings.actions_, STDOUT_FILENO, STDERR_FILENO);
    // A group of its own: the terminal's Ctrl-C goes to the runner, and a kill reaches the
    // helpers the run starts. Signals the runner handles or blocks start as defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&settings.attributes_, 0);
    posix_spawnattr_setsigdefault(&settings.attributes_, &defaults);
    posix_spawnattr_setsigmask(&settings.attributes_, &none);
    posix_spawnattr_setflags(&settings.attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                        POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &settings.actions_, &settings.attributes_,
                                  argv.data(), environ);
    if (error != 0)
    {
        problem = "cannot start " + program + ": " + std::strerror(error);
        return false;
    }
    Child child;
    child.tag = tag;
    child.pid = pid;
    child.start = Clock::now();
    children_.push_back(child);
    return true;
}

bool RunSupervisor::enforceLimits(Child& child)
{
    if (child.killedFor != Limit::None)
        return false;
    child.peakMemory = std::max(child.peakMemory, residentPeak(child.pid));
    const double elapsed = std::chrono::duration<double>(Clock::now() - child.start).count();
    if (elapsed > seconds_)
        child.killedFor = Limit::Time;
    else if (child.peakMemory > memory_)
        child.killedFor = Limit::Memory;
    else
        return false;
    kill(-child.pid, SIGKILL);
    kill(child.pid, SIGKILL);
    return true;
}

std::vector<RunSupervisor::Finished> RunSupervisor::poll(std::chrono::milliseconds wait)
{
    std::vector<Finished> finished;
    const Clock::time_point until = Clock::now() + wait;
    while (true)
    {
        for (auto child = children_.begin(); child != children_.end();)
        {
            // Looked at without collecting it: while the process is a zombie its number
            // cannot be reused, so its group can still be killed safely.
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                    0 &&
                info.si_pid == 0)
            {
                enforceLimits(*child);
                ++child;
                continue;
            }
            // The group may still hold helpers the run started.
            kill(-child->pid, SIGKILL);
            int status = 0;
            rusage usage{};
            pid_t ended = -1;
            do
                ended = wait4(child->pid, &status, 0, &usage);
            while (ended < 0 && errno == EINTR);
            Finished done;
            done.tag = child->tag;
            done.killedFor = child->killedFor;
            done.wallTime = std::chrono::duration<double>(Clock::now() - child->start).count();
            done.peakMemory =
                std::max(child->peakMemory, static_cast<double>(usage.ru_maxrss) / kKibPerMib);
            if (ended < 0)
                done.exitCode = -1;
            else if (WIFEXITED(status))
                done.exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                done.signal = WTERMSIG(status);
            // A run that passed the memory limit between two looks still counts as over it.
            if (done.killedFor == Limit::None && done.peakMemory > memory_)
                done.killedFor = Limit::Memory;
            finished.push_back(done);
            child = children_.erase(child);
        }
        if (!finished.empty() || children_.empty() || Clock::now() >= until)
            return finished;
        std::this_thread::sleep_for(kWatchInterval);
    }
}

void RunSupervisor::killAll()
{
    for (const Child& child : children_)
    {
        kill(-child.pid, SIGKILL);
        kill(child.pid, SIGKILL);
    }
    for (const Child& child : children_)
    {
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    children_.clear();
}

} // namespace planex
