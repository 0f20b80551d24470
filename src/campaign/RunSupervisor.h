#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace planex
{

/// Starts run processes and holds them to the campaign's limits from outside: a process
/// that passes the wall-clock limit, or whose resident memory passes the memory limit, is
/// killed with its whole process group. Each process gets a group of its own, so a Ctrl-C
/// at the terminal reaches the campaign runner alone, which then ends them (`killAll`).
class RunSupervisor
{
public:
    enum class Limit
    {
        None,
        Time,
        Memory
    };

    struct Finished
    {
        /// The caller's tag of the process, from `start`.
        std::size_t tag = 0;
        /// The exit status, or the signal that ended the process (0: none).
        int exitCode = 0;
        int signal = 0;
        /// The limit it was killed for.
        Limit killedFor = Limit::None;
        double wallTime = 0.0;
        /// Peak resident memory, MiB.
        double peakMemory = 0.0;
    };

    /// `seconds` of wall-clock time and `memory` MiB of resident memory per process.
    RunSupervisor(double seconds, double memory);
    /// Ends every process still running.
    ~RunSupervisor();
    RunSupervisor(const RunSupervisor&) = delete;
    RunSupervisor& operator=(const RunSupervisor&) = delete;

    /// Starts `program` with `arguments` (argv[0] included; no shell is involved) with its
    /// standard output and error going to `outputFile` and standard input from /dev/null.
    /// False, with the reason in `problem`, when it cannot be started.
    bool start(std::size_t tag, const std::string& program,
               const std::vector<std::string>& arguments, const std::string& outputFile,
               std::string& problem);

    std::size_t running() const { return children_.size(); }

    /// Watches the running processes for up to `wait`, killing those past a limit, and
    /// returns those that ended (early, as soon as one has).
    std::vector<Finished> poll(std::chrono::milliseconds wait);

    /// Kills every running process (and its group) and collects them; they are not
    /// reported.
    void killAll();

private:
    struct Child
    {
        std::size_t tag = 0;
        pid_t pid = 0;
        std::chrono::steady_clock::time_point start;
        Limit killedFor = Limit::None;
        double peakMemory = 0.0;
    };

    /// Kills `child` past a limit; true when it was.
    bool enforceLimits(Child& child);

    double seconds_;
    double memory_;
    std::vector<Child> children_;
};

} // namespace planex
