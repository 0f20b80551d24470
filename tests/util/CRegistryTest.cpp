/*
 * Tests CRegistry, which looks up values in an INI-style settings file through backslash-separated
 * key paths. Each test writes its own file into a per-test temporary directory, and the fixture
 * points PLANEX_CONFIG at that file. The fixture builds the directory, then the file path, then
 * the environment override, so the variable names a file that writeSettings fills before any
 * openKey call. The tests cover value lookup and section choice, the exception and error codes of
 * failed opens, and truncation of long values through queryValue. They also cover how
 * settingsFilePath chooses among PLANEX_CONFIG, XDG_CONFIG_HOME and HOME.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "util/CRegistry.h"

namespace planex
{
namespace
{

namespace fs = std::filesystem;

// Only the last component, Statistics, chooses the section; the tests match it against a "[
// statistics ]" header as well.
const std::string kStatisticsKey = "SOFTWARE\\PLANEX\\Statistics";

/// Sets (or unsets) an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
    // Records the variable's current value before changing it, so the destructor can put it back;
    // a variable that was unset is recorded as an empty optional and is unset again on
    // destruction.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name))
    {
        if (const char* previous = std::getenv(name_.c_str()))
        {
            previous_ = previous;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(previous_); }

private:
    // An empty optional unsets the variable instead of setting it to an empty string, so getenv
    // returns null afterwards rather than "".
    void set(const std::optional<std::string>& value)
    {
        if (value)
        {
            setenv(name_.c_str(), value->c_str(), 1);
        }
        else
        {
            unsetenv(name_.c_str());
        }
    }

    std::string name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> previous_;
};

/// A fresh directory for the running test; the process id keeps parallel runs apart.
fs::path uniqueTestDirectory()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path directory =
        fs::path(testing::TempDir()) / ("planex_" + std::string(test->test_suite_name()) + "_" +
                                        test->name() + "_" + std::to_string(getpid()));
    // Clears anything left by an earlier run with the same suite, test and process id, so every
    // test starts in an empty directory.
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

class CRegistryTest : public testing::Test
{
protected:
    // Members initialise in declaration order: directory, settingsFile, configVariable.
    // settingsFile.string() is therefore already built when configVariable reads it, and
    // reordering the member declarations would break this.
    CRegistryTest()
        : directory(uniqueTestDirectory()), settingsFile(directory / "settings.ini"),
          configVariable("PLANEX_CONFIG", settingsFile.string())
    {
    }
    // The body runs before the members' destructors, so the directory goes first and PLANEX_CONFIG
    // is restored afterwards.
    ~CRegistryTest() override { fs::remove_all(directory); }

    void writeSettings(const std::string& text) const
    {
        // Binary mode writes the \r\n line ends exactly as given, so the section test really feeds
        // carriage returns to the parser.
        std::ofstream(settingsFile, std::ios::binary) << text;
    }

    fs::path directory;
    fs::path settingsFile;
    ScopedEnvironment configVariable;
};

// Each case becomes key s0, s1, … in [Statistics]. The test checks that the text comes back
// unchanged and that atoi(text) == 1 gives the expected switch state. atoi skips leading blanks
// and stops at the first non-digit, so " 1" and "1abc" give 1. By contrast "11" gives 11, "-1"
// gives -1, and "0x1", "x1", "true" and "" give 0.
TEST_F(CRegistryTest, SwitchIsOnWhenTheValueConvertsToOne)
{
    struct Case
    {
        std::string value;
        bool on;
    };
    const std::vector<Case> cases = {{"1", true},    {"01", true},    {" 1", true},  {"1 ", true},
                                     {"1abc", true}, {"true", false}, {"2", false},  {"0", false},
                                     {"", false},    {"-1", false},   {"11", false}, {"x1", false},
                                     {"0x1", false}};
    std::string settings = "[Statistics]\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        settings.append("s")
            .append(std::to_string(i))
            .append("=")
            .append(cases[i].value)
            .append("\n");
    }
    writeSettings(settings);

    CRegistry registry;
    // The explicit 0 and kFullAccess arguments are passed here; the other tests rely on openKey's
    // defaults.
    registry.openKey(kStatisticsKey, 0, CRegistry::kFullAccess);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const std::string text =
            registry.getStringValue(std::string("s").append(std::to_string(i)));
        EXPECT_EQ(text, cases[i].value);
        EXPECT_EQ(std::atoi(text.c_str()) == 1, cases[i].on) << "value '" << cases[i].value << "'";
    }
    // close leaves the registry not open, which the next check confirms.
    registry.close();
    EXPECT_FALSE(registry.isOpen());
}

// Keys before the first header and in other sections are not seen. Headers and key names match
// case-insensitively with surrounding blanks trimmed, while the value keeps its leading blank ("
// 1"). Only the first '=' splits a line, so path_length reads "a=b". Comment lines and lines
// without '=' give no key, a repeated key takes its last value, and the later [Other] header ends
// the Statistics section.
TEST_F(CRegistryTest, ReadsOnlyTheSectionOfTheKeysLastComponent)
{
    writeSettings("; user settings\r\n"
                  "nr_nodes=7\r\n"
                  "[Other]\r\n"
                  "nr_edges=1\r\n"
                  "  [ statistics ]  \r\n"
                  "# comment=1\r\n"
                  "  nr_nodes = 1\r\n"
                  "no equals sign\r\n"
                  "path_length=a=b\r\n"
                  "time=1\r\n"
                  "time=0\r\n"
                  "[Other]\n"
                  "late=1\n");
    CRegistry registry;
    registry.openKey(kStatisticsKey);
    EXPECT_EQ(registry.getStringValue("nr_nodes"), " 1");
    EXPECT_EQ(registry.getStringValue("NR_NODES"), " 1");
    EXPECT_EQ(registry.getStringValue("path_length"), "a=b");
    EXPECT_EQ(registry.getStringValue("time"), "0"); // the last line wins
    // Every name that is not found returns "" and sets the last error to ENOENT.
    for (const std::string missing : {"nr_edges", "late", "# comment", "no equals sign"})
    {
        EXPECT_EQ(registry.getStringValue(missing), "") << missing;
        EXPECT_EQ(registry.getLastError(), ENOENT);
    }

    // A key without a backslash is its own last component. Both [Other] sections are read, so
    // nr_edges from the first and late from the second are found, and a successful read resets the
    // last error to 0.
    registry.openKey("Other");
    EXPECT_EQ(registry.getStringValue("nr_edges"), "1");
    EXPECT_EQ(registry.getStringValue("late"), "1");
    EXPECT_EQ(registry.getLastError(), 0);
}

TEST_F(CRegistryTest, MissingFileOrSectionThrowsWithTheErrorReport)
{
    // report() and what() both give this text: a title line, a blank line, the errno number and
    // its strerror description.
    const std::string expectedReport = "Registry Error\n\nError Code: " + std::to_string(ENOENT) +
                                       "\nDescription: " + std::strerror(ENOENT);

    writeSettings("[Statistics]\nnr_nodes=1\n");
    CRegistry registry;
    registry.openKey(kStatisticsKey);
    ASSERT_TRUE(registry.isOpen());

    // Opening another key closes the open one first, also when the open fails.
    try
    {
        // openKey closes the open Statistics key before it fails. As a result, isOpen is false and
        // the next read returns "" with EBADF instead of the old section's value.
        registry.openKey("SOFTWARE\\PLANEX\\Missing");
        FAIL() << "no exception for a missing section";
    }
    catch (const CRegistryException& error)
    {
        EXPECT_EQ(error.getErrorCode(), ENOENT);
        EXPECT_EQ(error.report(), expectedReport);
        EXPECT_STREQ(error.what(), expectedReport.c_str());
    }
    EXPECT_FALSE(registry.isOpen());
    EXPECT_EQ(registry.getStringValue("nr_nodes"), "");
    EXPECT_EQ(registry.getLastError(), EBADF);

    // With the file gone the open fails with ENOENT, and getLastError keeps that code after the
    // exception.
    fs::remove(settingsFile);
    try
    {
        registry.openKey(kStatisticsKey);
        FAIL() << "no exception for a missing settings file";
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(error.what(), expectedReport);
    }
    EXPECT_FALSE(registry.isOpen());
    EXPECT_EQ(registry.getLastError(), ENOENT);

    // A settings path that is a directory cannot be read either.
    fs::create_directory(settingsFile);
    // A directory at the settings path makes the open throw as well.
    EXPECT_THROW(registry.openKey(kStatisticsKey), CRegistryException);
}

// Reading from a registry that was never opened returns "" with EBADF; close then resets the last
// error to 0 even though nothing was open.
TEST_F(CRegistryTest, CloseOnANeverOpenedRegistryClearsTheLastError)
{
    CRegistry registry;
    EXPECT_EQ(registry.getStringValue("nr_nodes"), "");
    EXPECT_EQ(registry.getLastError(), EBADF);
    registry.close();
    EXPECT_EQ(registry.getLastError(), 0);
    EXPECT_FALSE(registry.isOpen());
}

// getStringValue returns at most 255 characters, so the 300-character value comes back as its
// first 255.
TEST_F(CRegistryTest, LongValuesAreCutToTheBuffer)
{
    const std::string longValue = "1" + std::string(299, '0');
    writeSettings("[Statistics]\nlong=" + longValue + "\nshort=abc\n");
    CRegistry registry;
    registry.openKey(kStatisticsKey);
    EXPECT_EQ(registry.getStringValue("long"), longValue.substr(0, 255));

    // queryValue passes the buffer size in and out. With 3 bytes for "abc" it writes "ab" plus the
    // terminator, returns ERANGE and sets size to 4, the bytes needed including the terminator.
    char buffer[3];
    std::size_t size = sizeof(buffer);
    int type = 0;
    EXPECT_EQ(registry.queryValue("short", buffer, size, &type), ERANGE);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, CRegistry::kStringValueType);

    // A null buffer with size 0 returns 0 and only reports the needed size.
    size = 0;
    EXPECT_EQ(registry.queryValue("short", nullptr, size), 0);
    EXPECT_EQ(size, 4u);

    // Four bytes fit "abc" and its terminator, so the call returns 0 and clears the last error.
    char whole[4];
    size = sizeof(whole);
    EXPECT_EQ(registry.queryValue("short", whole, size), 0);
    EXPECT_STREQ(whole, "abc");
    EXPECT_EQ(registry.getLastError(), 0);
}

// settingsFilePath takes a non-empty PLANEX_CONFIG unchanged. Otherwise it uses an absolute
// XDG_CONFIG_HOME plus planex/settings.ini. Otherwise, with XDG_CONFIG_HOME relative or unset, it
// uses HOME plus .config/planex/settings.ini. An empty PLANEX_CONFIG counts as unset.
TEST(CRegistrySettingsPathTest, FollowsTheEnvironment)
{
    ScopedEnvironment home("HOME", "/home/user");
    {
        ScopedEnvironment config("PLANEX_CONFIG", "/etc/planex.ini");
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(CRegistry::settingsFilePath(), "/etc/planex.ini");
    }
    // Declared after the inner scope restored the variable, so the empty value holds for the rest
    // of the test.
    ScopedEnvironment config("PLANEX_CONFIG", "");
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(CRegistry::settingsFilePath(), "/xdg/planex/settings.ini");
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(CRegistry::settingsFilePath(), "/home/user/.config/planex/settings.ini");
    }
    ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(CRegistry::settingsFilePath(), "/home/user/.config/planex/settings.ini");
}

} // namespace
} // namespace planex
