/*
 * Reads one section of an INI settings file into memory and answers value lookups from that copy,
 * in the manner of a registry API. openKey finds the file from the environment and reads it whole,
 * up to a size cap. It then collects the name/value pairs of the wanted section. queryValue and
 * getStringValue search those pairs, and close drops them. Each public call records its
 * errno-style result in lastError_, and a failure to open is thrown as a CRegistryException
 * carrying the same code.
 */
#include "util/CRegistry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace planex
{

namespace
{

constexpr std::string_view kWhitespace = " \t\r\n";
constexpr std::string_view kSettingsSubPath = "planex/settings.ini";
constexpr std::string_view kDefaultConfigDirectory = ".config";
// Report buffer: the fixed words plus a code and an error description fit easily.
constexpr std::size_t kReportBufferSize = 512;
/// Settings files are a few kilobytes; anything past this is not one.
constexpr std::size_t kLargestSettingsFile = std::size_t{64} << 20;

// Empty or all-whitespace input gives an empty view; " a b " gives "a b".
std::string_view trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos)
    {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

// Different lengths never match; letters are folded one byte at a time with std::tolower.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y)
                      { return std::tolower(x) == std::tolower(y); });
}

// snprintf cuts the text at 511 characters, so an unusually long description is truncated instead
// of overrunning the buffer.
std::string buildReport(int errorCode)
{
    const std::string description = std::error_code(errorCode, std::generic_category()).message();
    char buffer[kReportBufferSize];
    std::snprintf(buffer, sizeof(buffer), "Registry Error\n\nError Code: %d\nDescription: %s",
                  errorCode, description.c_str());
    return buffer;
}

/// The last non-empty component of a key path written with '\' (or '/') separators.
std::string_view sectionName(std::string_view keyPath)
{
    while (!keyPath.empty() && (keyPath.back() == '\\' || keyPath.back() == '/'))
    {
        keyPath.remove_suffix(1);
    }
    const std::size_t separator = keyPath.find_last_of("\\/");
    return separator == std::string_view::npos ? keyPath : keyPath.substr(separator + 1);
}

/// Reads the whole file; returns 0 or the errno code of the failure.
int readFile(const std::string& path, std::string& content)
{
    // An empty path, which settingsFilePath returns when no home directory is known, reads as a
    // missing file.
    if (path.empty())
    {
        return ENOENT;
    }
    // Only a regular file is a settings file: opening a FIFO or a device could wait forever.
    std::error_code status;
    // The error_code overloads keep filesystem failures from throwing; a path that cannot be
    // inspected falls through to fopen, which reports its own errno.
    if (std::filesystem::is_directory(path, status))
    {
        return EISDIR;
    }
    if (std::filesystem::exists(path, status) && !std::filesystem::is_regular_file(path, status))
    {
        return EINVAL;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return errno;
    }
    char chunk[4096];
    std::size_t count = 0;
    // Reading in chunks lets the size cap stop before the whole file is in memory.
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        // A file that keeps growing (or one mistaken for the settings) must not fill memory.
        if (content.size() + count > kLargestSettingsFile)
        {
            std::fclose(file);
            return EFBIG;
        }
        content.append(chunk, count);
    }
    // The caller zeroes errno before the call, so a read error that leaves errno unset is reported
    // as EIO.
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    return error;
}

const char* nonEmptyVariable(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so PLANEX_CONFIG= does not name an empty path.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

CRegistryException::CRegistryException(int errorCode)
    : errorCode_(errorCode), report_(buildReport(errorCode))
{
}

CRegistry::~CRegistry()
{
    // Calls this class's close; during destruction an override would not run anyway.
    CRegistry::close();
}

std::string CRegistry::settingsFilePath()
{
    if (const char* explicitPath = nonEmptyVariable("PLANEX_CONFIG"))
    {
        return explicitPath;
    }
    // A relative XDG_CONFIG_HOME is ignored and the home directory is used instead.
    if (const char* configHome = nonEmptyVariable("XDG_CONFIG_HOME");
        configHome && configHome[0] == '/')
    {
        return std::string(configHome) + "/" + std::string(kSettingsSubPath);
    }
    const char* home = nonEmptyVariable("HOME");
    if (home == nullptr)
    {
        // Without HOME, the password database entry of the current user supplies the home
        // directory.
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr)
    {
        return {};
    }
    return std::string(home) + "/" + std::string(kDefaultConfigDirectory) + "/" +
           std::string(kSettingsSubPath);
}

void CRegistry::openKey(const std::string& subKey, unsigned /*options*/, unsigned /*access*/)
{
    // Closing first means a failed open leaves the registry closed, not holding the previous
    // section.
    close();
    std::string content;
    // Cleared so readFile can tell a read error that set errno from one that did not.
    errno = 0;
    if (const int error = readFile(settingsFilePath(), content); error != 0)
    {
        lastError_ = error;
        throw CRegistryException(error);
    }

    const std::string_view wanted = sectionName(subKey);
    bool sectionFound = false;
    bool inSection = false;
    std::vector<std::pair<std::string, std::string>> values;
    std::string_view rest = content;
    while (!rest.empty())
    {
        const std::size_t lineEnd = rest.find('\n');
        std::string_view line = rest.substr(0, lineEnd);
        // The last line needs no newline, and a file ending in a newline yields no extra empty
        // line.
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
        if (!line.empty() && line.back() == '\r')
        {
            line.remove_suffix(1);
        }
        const std::string_view trimmed = trim(line);
        // Only a first character of ';' or '#' marks a comment; a ';' later in a value line is
        // part of the value.
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        {
            continue;
        }
        if (trimmed.front() == '[')
        {
            const std::size_t close = trimmed.find(']');
            if (close != std::string_view::npos)
            {
                // A header without ']' is skipped and leaves the current section in force. A
                // section may appear more than once, and the pairs from all its parts are
                // collected.
                inSection = equalsIgnoringCase(trim(trimmed.substr(1, close - 1)), wanted);
                sectionFound = sectionFound || inSection;
            }
            continue;
        }
        // '=' is searched in the untrimmed line so the value keeps its leading spaces: "a = b"
        // stores name "a" and value " b". Lines without '=' are skipped.
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string_view::npos)
        {
            values.emplace_back(trim(line.substr(0, equals)), line.substr(equals + 1));
        }
    }
    // A section that exists but holds no values still opens.
    if (!sectionFound)
    {
        lastError_ = ENOENT;
        throw CRegistryException(ENOENT);
    }
    values_ = std::move(values);
    open_ = true;
    lastError_ = 0;
}

void CRegistry::close()
{
    values_.clear();
    open_ = false;
    lastError_ = 0;
}

int CRegistry::queryValue(const std::string& name, char* data, std::size_t& byteCount, int* type)
{
    if (!open_)
    {
        return lastError_ = EBADF;
    }
    // Searching from the back makes the last of repeated names win.
    const auto found =
        std::find_if(values_.rbegin(), values_.rend(),
                     [&](const auto& value) { return equalsIgnoringCase(value.first, name); });
    if (found == values_.rend())
    {
        return lastError_ = ENOENT;
    }
    if (type != nullptr)
    {
        *type = kStringValueType;
    }
    const std::string& text = found->second;
    const std::size_t needed = text.size() + 1;
    const std::size_t available = byteCount;
    byteCount = needed;
    // A null data pointer only reports the size: for the value "abc", byteCount becomes 4 and 0 is
    // returned.
    if (data == nullptr)
    {
        return lastError_ = 0;
    }
    if (available < needed)
    {
        // With room for 3 bytes, "abcdef" becomes "ab" plus the zero; with no room at all, nothing
        // is written.
        if (available > 0)
        {
            std::memcpy(data, text.data(), available - 1);
            data[available - 1] = '\0';
        }
        return lastError_ = ERANGE;
    }
    std::memcpy(data, text.c_str(), needed);
    return lastError_ = 0;
}

std::string CRegistry::getStringValue(const std::string& name)
{
    char buffer[kStringValueBufferSize];
    std::size_t size = sizeof(buffer);
    const int error = queryValue(name, buffer, size);
    // ERANGE still gives the first 255 characters; on other errors the buffer was never written,
    // so it is not read.
    if (error != 0 && error != ERANGE)
    {
        return {};
    }
    return std::string(buffer);
}

} // namespace planex
