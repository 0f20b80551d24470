#pragma once
// A test fixture with a directory of its own for the files a test writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace planex::testing
{

class TemporaryDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = std::filesystem::temp_directory_path() /
               ("planex_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// `name` in the test's directory.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

} // namespace planex::testing
