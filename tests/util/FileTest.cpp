#include <gtest/gtest.h>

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
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::set<std::string> entries(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::size_t openDescriptorCount()
{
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
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = sizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = File::write(file.string(), std::string(4096, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file), "old content");
    EXPECT_EQ(entries(directory), std::set<std::string>{"graph.xml"});
}

TEST_F(FileTest, ReplacingKeepsPermissionsAndSymbolicLinks)
{
    const fs::path file = directory / "path.xml";
    ASSERT_TRUE(File::write(file.string(), "one"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(File::write(file.string(), "two"));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path link = directory / "link.xml";
    fs::create_symlink(file, link);
    ASSERT_TRUE(File::write(link.string(), "three"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(file), "three");
    EXPECT_EQ(entries(directory), (std::set<std::string>{"link.xml", "path.xml"}));
}

} // namespace
} // namespace planex
