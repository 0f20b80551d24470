#include "util/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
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
// A named temporary older than this belongs to a save that was interrupted.
constexpr time_t kStaleTemporarySeconds = 60;

/// Tries unused names "<target>.XXXXXX" with `create` (which returns -1 and sets errno to
/// EEXIST for a name in use) until one is free; returns what `create` returned, or -1.
template <typename Create>
int withTemporaryName(const std::string& target, std::string& temporaryName, Create create)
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
        const int result = create(temporaryName);
        if (result >= 0 || errno != EEXIST)
        {
            return result;
        }
    }
    return -1;
}

/// Creates and opens "<target>.XXXXXX" exclusively; returns the descriptor or -1.
int createTemporaryFile(const std::string& target, std::string& temporaryName)
{
    return withTemporaryName(
        target, temporaryName,
        [](const std::string& name)
        { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode); });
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

/// The directory part of `target` ("." for a bare name) and the name part.
void splitPath(const std::string& target, std::string& directory, std::string& name)
{
    const std::size_t slash = target.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    name = slash == std::string::npos ? target : target.substr(slash + 1);
}

/// "<name>." followed by kSuffixLength of kNameCharacters: a temporary of ours.
bool isTemporaryOf(std::string_view candidate, std::string_view name)
{
    if (candidate.size() != name.size() + 1 + kSuffixLength ||
        candidate.substr(0, name.size()) != name || candidate[name.size()] != '.')
    {
        return false;
    }
    return candidate.substr(name.size() + 1).find_first_not_of(kNameCharacters) ==
           std::string_view::npos;
}

/// Removes temporaries of `target` that an interrupted save left behind. A save keeps a
/// named temporary only for the moment between linking its finished data and the rename,
/// so one that was last written a while ago belongs to no save in progress.
void removeStaleTemporaries(const std::string& target)
{
    std::string directory;
    std::string name;
    splitPath(target, directory, name);
    DIR* entries = opendir(directory.c_str());
    if (entries == nullptr)
    {
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries))
    {
        if (!isTemporaryOf(entry->d_name, name))
        {
            continue;
        }
        struct stat status
        {
        };
        if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime > kStaleTemporarySeconds)
        {
            unlinkat(dirfd(entries), entry->d_name, 0);
        }
    }
    closedir(entries);
}

/// Opens an unnamed file in the directory of `target`: an interrupted write leaves nothing
/// behind. -1 where the file system has no unnamed files.
int openUnnamedFile(const std::string& target)
{
    std::string directory;
    std::string name;
    splitPath(target, directory, name);
    return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
}

/// Gives the unnamed file `descriptor` a temporary name next to `target`.
bool nameUnnamedFile(int descriptor, const std::string& target, std::string& temporaryName)
{
    const std::string procName = "/proc/self/fd/" + std::to_string(descriptor);
    return withTemporaryName(target, temporaryName,
                             [&](const std::string& name) {
                                 return linkat(AT_FDCWD, procName.c_str(), AT_FDCWD, name.c_str(),
                                               AT_SYMLINK_FOLLOW);
                             }) == 0;
}

} // namespace

bool File::write(const std::string& fileName, const std::string& text)
{
    if (fileName.empty())
    {
        return false;
    }
    // A symbolic link at the target is replaced by the file, never written through: what
    // the library saves lands where it was asked to.
    const std::string& target = fileName;
    struct stat existing
    {
    };
    const bool exists = lstat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
    {
        return false;
    }
    removeStaleTemporaries(target);

    std::string temporaryName;
    int descriptor = openUnnamedFile(target);
    const bool unnamed = descriptor >= 0;
    if (!unnamed)
    {
        descriptor = createTemporaryFile(target, temporaryName);
    }
    if (descriptor < 0)
    {
        return false;
    }
    bool written = writeAll(descriptor, text);
    if (written && exists && S_ISREG(existing.st_mode))
    {
        written = fchmod(descriptor, existing.st_mode & 07777) == 0;
    }
    // The data must be on disk before the rename makes it the file's content.
    written = written && fsync(descriptor) == 0;
    if (written && unnamed)
    {
        written = nameUnnamedFile(descriptor, target, temporaryName);
        if (!written)
        {
            temporaryName.clear();
        }
    }
    written = (close(descriptor) == 0) && written;
    if (written && std::rename(temporaryName.c_str(), target.c_str()) == 0)
    {
        return true;
    }
    if (!temporaryName.empty())
    {
        unlink(temporaryName.c_str());
    }
    return false;
}

} // namespace planex
