#include "util/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace planex
{

namespace
{

// New files get the permission bits fopen would give them; open() applies the umask.
constexpr mode_t kNewFileMode = 0666;
// Attempts at finding an unused temporary name before giving up.
constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSuffixLength = 6;

/// Creates and opens "<target>.XXXXXX" exclusively; returns the descriptor or -1.
int createTemporaryFile(const std::string& target, std::string& temporaryName)
{
    static std::atomic<unsigned> sequence{0};
    std::minstd_rand generator(static_cast<unsigned>(getpid()) * 7919u + sequence++);
    std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt)
    {
        temporaryName = target + ".";
        for (int i = 0; i < kSuffixLength; ++i)
        {
            temporaryName.push_back(kNameCharacters[pick(generator)]);
        }
        const int descriptor =
            open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor >= 0 || errno != EEXIST)
        {
            return descriptor;
        }
    }
    return -1;
}

bool writeAll(int descriptor, const std::string& text)
{
    const char* data = text.data();
    std::size_t remaining = text.size();
    while (remaining > 0)
    {
        const ssize_t written = ::write(descriptor, data, remaining);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool File::write(const std::string& fileName, const std::string& text)
{
    if (fileName.empty())
    {
        return false;
    }
    // Writing through a symbolic link replaces the file it points to, not the link.
    std::string target = fileName;
    if (char* resolved = realpath(fileName.c_str(), nullptr))
    {
        target = resolved;
        std::free(resolved);
    }
    std::string temporaryName;
    const int descriptor = createTemporaryFile(target, temporaryName);
    if (descriptor < 0)
    {
        return false;
    }
    bool written = writeAll(descriptor, text);
    struct stat existing
    {
    };
    if (written && stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    {
        written = fchmod(descriptor, existing.st_mode & 07777) == 0;
    }
    // The data must be on disk before the rename makes it the file's content.
    written = written && fsync(descriptor) == 0;
    written = (close(descriptor) == 0) && written;
    if (written && std::rename(temporaryName.c_str(), target.c_str()) == 0)
    {
        return true;
    }
    unlink(temporaryName.c_str());
    return false;
}

} // namespace planex
