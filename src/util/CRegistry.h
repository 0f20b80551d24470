#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

/// Raised when a settings section cannot be opened. Carries an errno code (ENOENT for a
/// missing settings file or section) and describes it in the report text.
class CRegistryException : public std::exception
{
public:
    explicit CRegistryException(int errorCode);

    int getErrorCode() const noexcept { return errorCode_; }

    /// "Registry Error\n\nError Code: <code>\nDescription: <system description of code>".
    const std::string& report() const noexcept { return report_; }
    const char* what() const noexcept override { return report_.c_str(); }

private:
    int errorCode_;
    std::string report_;
};

/// Read access to the user's settings file, addressed like registry keys.
///
/// The settings file is an INI text file: `$PLANEX_CONFIG` when that is set and not empty,
/// else `$XDG_CONFIG_HOME/planex/settings.ini` (absolute paths only), else
/// `$HOME/.config/planex/settings.ini`. A key path such as "SOFTWARE\PLANEX\Statistics"
/// names the section of its last component, here `[Statistics]`. Each value is a line
/// `name=text`: the name is trimmed, the text is taken verbatim after the first '='
/// (a trailing carriage return dropped). Section and value names match regardless of
/// letter case, as registry names do; of repeated names the last line wins. Lines starting
/// with ';' or '#' are comments.
///
/// Opening reads the section once; later changes to the file are seen on the next open.
/// Error codes are errno values; 0 is success.
class CRegistry
{
public:
    /// The access mask callers traditionally ask for; the settings store is read-only and
    /// accepts any mask.
    static constexpr unsigned kFullAccess = 0xf003f;
    /// Type reported by `queryValue`: every value is a string.
    static constexpr int kStringValueType = 1;
    /// Buffer size used by `getStringValue`, terminating zero included.
    static constexpr std::size_t kStringValueBufferSize = 256;

    CRegistry() = default;
    virtual ~CRegistry();

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    /// Closes an open section, then opens the one `subKey` names. `options` and `access`
    /// are accepted for compatibility and not used. Throws `CRegistryException` (and stays
    /// closed) when the file cannot be read or has no such section.
    virtual void openKey(const std::string& subKey, unsigned options = 0,
                         unsigned access = kFullAccess);

    /// Closes the section; on a closed registry only sets the last error to 0. Never throws.
    virtual void close();

    /// Copies value `name` with its terminating zero into `data`, which holds `byteCount`
    /// bytes, and sets `byteCount` to the size the whole value needs. A value that does not
    /// fit is truncated to `byteCount - 1` characters and ERANGE is returned; a null `data`
    /// only asks for the size. Returns and records ENOENT for a missing value and EBADF when
    /// no section is open. Never throws.
    virtual int queryValue(const std::string& name, char* data, std::size_t& byteCount,
                           int* type = nullptr);

    /// The code of the last operation, 0 for success.
    virtual int getLastError() const { return lastError_; }

    /// Value `name` as text, cut to 255 characters; empty when it cannot be read.
    std::string getStringValue(const std::string& name);

    bool isOpen() const { return open_; }

    /// Where the settings file is looked for, from the environment at the time of the call.
    static std::string settingsFilePath();

private:
    bool open_ = false;
    std::vector<std::pair<std::string, std::string>> values_;
    int lastError_ = 0;
};

} // namespace planex
