/*
 * Tests File::write, which the checks expect to replace a file's whole content or, when it fails,
 * leave the previous state. Each test gets a fresh directory, and the checks compare its listing
 * so that no temporary file may remain. They also count open descriptors through /proc/self/fd and
 * set a file size limit to make a write fail midway. Further checks cover kept permissions,
 * symbolic links replaced instead of their targets, and removal of stale temporaries left by
 * interrupted saves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "util/File.h"

namespace planex
{
namespace
{

namespace fs = std::filesystem;

std::string readAll(const fs::path& file)
{
    // Binary mode returns NUL bytes and \r\n unchanged, so whole contents compare exactly.
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::set<std::string> entries(const fs::path& directory)
{
    // Only file names are compared, as a set, so listing order does not matter.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::size_t openDescriptorCount()
{
    // Counts this process's open descriptors on Linux. The iterator holds one descriptor itself
    // while counting, which cancels out when two counts are compared.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

/// A fresh directory for the running test; the process id keeps parallel runs apart.
fs::path uniqueTestDirectory()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path directory =
        fs::path(testing::TempDir()) / ("planex_" + std::string(test->test_suite_name()) + "_" +
                                        test->name() + "_" + std::to_string(getpid()));
    // Clears leftovers of an earlier run with the same names and process id before the test
    // starts.
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

class FileTest : public testing::Test
{
protected:
    void SetUp() override { directory = uniqueTestDirectory(); }
    void TearDown() override { fs::remove_all(directory); }

    fs::path directory;
};

// Each write replaces the previous content completely, including a shorter text after a longer
// one, bytes with NUL and \r\n, and an empty text; afterwards only out.xml is present.
TEST_F(FileTest, WritesAndReplacesTheWholeText)
{
    const fs::path file = directory / "out.xml";
    const std::string texts[] = {
        "first version, rather long\nwith two lines\n",
        "short",
        std::string("bytes \0 \r\n kept", 15),
        "",
    };
    for (const std::string& text : texts)
    {
        ASSERT_TRUE(File::write(file.string(), text));
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(readAll(file), text);
        EXPECT_EQ(entries(directory), std::set<std::string>{"out.xml"});
    }
}

// Writing into a missing directory, to an empty path or onto a directory returns false. The
// missing directory is not created and no temporary remains; the descriptor count must not grow.
TEST_F(FileTest, FailedWritesLeaveNothingBehind)
{
    const std::size_t descriptorsBefore = openDescriptorCount();

    EXPECT_FALSE(File::write((directory / "missing" / "out.xml").string(), "text"));
    EXPECT_FALSE(fs::exists(directory / "missing"));
    EXPECT_FALSE(File::write("", "text"));

    // A directory is not replaced by a file.
    const fs::path target = directory / "target.xml";
    fs::create_directory(target);
    fs::path inside = target / "keep";
    std::ofstream(inside) << "kept";
    EXPECT_FALSE(File::write(target.string(), "text"));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readAll(inside), "kept");

    EXPECT_EQ(entries(directory), std::set<std::string>{"target.xml"});
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(FileTest, WriteThatFailsHalfwayKeepsThePreviousContent)
{
    const fs::path file = directory / "graph.xml";
    ASSERT_TRUE(File::write(file.string(), "old content"));

    // A file size limit makes the write itself fail after a few bytes, even for root.
    constexpr rlim_t sizeLimit = 16;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so exceeding the limit makes the write fail with an error instead of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = sizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = File::write(file.string(), std::string(4096, 'n'));
    // The limit and the handler are restored before any check, so a failing expectation cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The failed write keeps "old content" and leaves no partial temporary in the directory.
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file), "old content");
    EXPECT_EQ(entries(directory), std::set<std::string>{"graph.xml"});
}

TEST_F(FileTest, ReplacingKeepsPermissionsAndReplacesSymbolicLinks)
{
    const fs::path file = directory / "path.xml";
    ASSERT_TRUE(File::write(file.string(), "one"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The second write keeps the permissions set after the first, so a replacement takes over the
    // old mode.
    ASSERT_TRUE(File::write(file.string(), "two"));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link at the target is replaced; the file it pointed to (which may lie anywhere)
    // is left alone. A dangling link is replaced the same way.
    const fs::path link = directory / "link.xml";
    fs::create_symlink(file, link);
    ASSERT_TRUE(File::write(link.string(), "three"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readAll(link), "three");
    EXPECT_EQ(readAll(file), "two");
    const fs::path dangling = directory / "dangling.xml";
    fs::create_symlink(directory / "nowhere" / "x.xml", dangling);
    ASSERT_TRUE(File::write(dangling.string(), "four"));
    EXPECT_EQ(readAll(dangling), "four");
    // The dangling link's target directory is not created: the link itself became the file.
    EXPECT_FALSE(fs::exists(directory / "nowhere"));
    EXPECT_EQ(entries(directory), (std::set<std::string>{"dangling.xml", "link.xml", "path.xml"}));
}

// Temporaries an interrupted save left behind go with the next save of the same file; a
// recent one (a save that may be in progress) and other files stay.
TEST_F(FileTest, NextSaveRemovesStaleTemporaries)
{
    const fs::path file = directory / "graph.xml";
    const auto make = [&](const char* name, std::chrono::seconds age)
    {
        std::ofstream(directory / name) << "partial";
        fs::last_write_time(directory / name, fs::file_time_type::clock::now() - age);
    };
    // In this test only graph.xml.k3x9q0 (one hour old) and graph.xml.0aaaaa (two minutes old) go.
    // graph.xml.recent stays because it is new, bak and ABCDEF stay because their suffixes differ
    // in length or case, and path.xml's temporary stays because it belongs to another file.
    make("graph.xml.k3x9q0", std::chrono::seconds(3600));
    make("graph.xml.0aaaaa", std::chrono::seconds(120));
    make("graph.xml.recent", std::chrono::seconds(0));
    make("graph.xml.bak", std::chrono::seconds(3600));
    make("graph.xml.ABCDEF", std::chrono::seconds(3600));
    make("path.xml.k3x9q0", std::chrono::seconds(3600));
    ASSERT_TRUE(File::write(file.string(), "new"));
    EXPECT_EQ(entries(directory),
              (std::set<std::string>{"graph.xml", "graph.xml.recent", "graph.xml.bak",
                                     "graph.xml.ABCDEF", "path.xml.k3x9q0"}));
}

} // namespace
} // namespace planex
