#pragma once

// Runs a helper executable in a child process and collects what it writes to its standard
// output, within a time limit and a size limit. The child starts with standard input and
// error on /dev/null, no other descriptor of ours, default signal dispositions and an empty
// signal mask; it is always waited for (killed with SIGKILL when a limit is hit), and the
// calling process's signal dispositions are left as they are.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kinetra::detail
{

class HelperProcess
{
public:
    enum class Ending
    {
        Exited,         // status holds the exit status (-1: reaped by someone else, unknown)
        Signalled,      // status holds the signal number
        TimedOut,       // killed when the time limit passed
        OutputTooLarge, // killed when its output passed the size limit
        NotStarted      // detail says why
    };

    struct Result
    {
        Ending ending = Ending::NotStarted;
        int status = 0;
        std::string output;
        std::string detail;
    };

    static Result run(const std::string& executable, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout, std::size_t maxOutputBytes);
};

} // namespace kinetra::detail
