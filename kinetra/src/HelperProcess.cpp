#include "HelperProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kinetra::detail
{

namespace
{

// How long to wait between looks at a child that closed its output but has not yet ended.
constexpr std::chrono::microseconds kReapPollInterval{200};
constexpr std::size_t kReadChunkBytes = 64 * 1024;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The child until it has been waited for: destruction kills and reaps it, so that no path
// out of run() (an exception included) leaves it running or a zombie.
class Child
{
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child()
    {
        if (pid_ > 0)
            killAndReap();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits without blocking; true once the child has ended (status filled; -1 when the
    // system reaped it for us because SIGCHLD is ignored).
    bool tryReap(int& status)
    {
        for (;;)
        {
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_)
                break;
            if (reaped == 0)
                return false;
            if (errno == EINTR)
                continue;
            status = -1;
            break;
        }
        pid_ = -1;
        return true;
    }

    void killAndReap()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid_ = -1;
    }

private:
    pid_t pid_;
};

class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::numeric_limits<int>::max()));
}

} // namespace

HelperProcess::Result HelperProcess::run(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds timeout,
                                         std::size_t maxOutputBytes)
{
    Result result;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        result.detail = std::string("no pipe: ") + std::strerror(errno);
        return result;
    }
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);

    // posix_spawn starts the child without copying this process's page tables (unlike fork,
    // whose cost grows with the roadmap held in memory), and runs nothing of ours between
    // the two, which keeps it sound with other threads running.
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t defaults, emptyMask;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &emptyMask);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes,
                                    argv.data(), environ);
    writeEnd.close(); // the child's copy stays; end of output means the child let go of it
    if (spawned != 0)
    {
        result.detail = std::strerror(spawned);
        return result;
    }
    Child child(pid);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string buffer(kReadChunkBytes, '\0');
    for (;;)
    {
        const int wait = millisecondsUntil(deadline);
        if (wait == 0)
        {
            child.killAndReap();
            result.ending = Ending::TimedOut;
            return result;
        }
        pollfd readable{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, wait);
        if (ready < 0 && errno != EINTR)
        {
            result.detail = std::string("cannot wait for the helper: ") + std::strerror(errno);
            return result; // the child's destructor kills and reaps it
        }
        if (ready <= 0)
            continue;
        const ssize_t count = ::read(readEnd.get(), buffer.data(), buffer.size());
        if (count < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            result.detail = std::string("cannot read from the helper: ") + std::strerror(errno);
            return result;
        }
        if (count == 0)
            break;
        if (result.output.size() + static_cast<std::size_t>(count) > maxOutputBytes)
        {
            child.killAndReap();
            result.output.clear();
            result.ending = Ending::OutputTooLarge;
            return result;
        }
        result.output.append(buffer.data(), static_cast<std::size_t>(count));
    }

    // The output is closed; the child ends at once unless it misbehaves, which the time
    // limit still covers.
    int status = 0;
    while (!child.tryReap(status))
    {
        if (millisecondsUntil(deadline) == 0)
        {
            child.killAndReap();
            result.ending = Ending::TimedOut;
            return result;
        }
        std::this_thread::sleep_for(kReapPollInterval);
    }
    if (status != -1 && WIFSIGNALED(status))
    {
        result.ending = Ending::Signalled;
        result.status = WTERMSIG(status);
    }
    else
    {
        result.ending = Ending::Exited;
        result.status = status == -1 ? -1 : WEXITSTATUS(status);
    }
    return result;
}

} // namespace kinetra::detail
