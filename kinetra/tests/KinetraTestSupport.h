#pragma once

// Shared helpers for the layer's tests: a fixture that starts and ends the layer, shortcuts
// that create groups and objects and fail the test on an error code, and temporary files.

#include "kinetra/Kinetra.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace kinetra::testing
{

class KinetraTest : public ::testing::Test
{
protected:
    // Visualisation off unless a test suite says otherwise.
    virtual int visualise() const { return 0; }

    void SetUp() override { ASSERT_EQ(KIN_Initialisation(visualise(), visualise(), 1), KIN_OK); }
    void TearDown() override
    {
        // End every session a test may have opened.
        while (KIN_End() == KIN_OK)
        {
        }
    }

    static int group(int parent = 0, const char* label = "", int collisionFlag = 1)
    {
        int id = -1;
        EXPECT_EQ(KIN_CreateGroup(&id, parent, collisionFlag, label, 0, 1), KIN_OK) << label;
        return id;
    }
    static int sphere(int group, float radius, float x, float y, float z)
    {
        int id = -1;
        EXPECT_EQ(KIN_CreateSphere(group, radius, x, y, z, &id, ""), KIN_OK);
        return id;
    }
    static int box(int group, float sx, float sy, float sz, float x = 0, float y = 0, float z = 0)
    {
        int id = -1;
        EXPECT_EQ(KIN_CreateBox(group, sx, sy, sz, x, y, z, &id, ""), KIN_OK);
        return id;
    }
    static int cylinder(int group, float radius, float height, float x = 0, float y = 0,
                        float z = 0)
    {
        int id = -1;
        EXPECT_EQ(KIN_CreateCylinder(group, radius, height, x, y, z, &id, ""), KIN_OK);
        return id;
    }

    static int collisions(int a, int b, int mode = 0)
    {
        int count = -1;
        EXPECT_EQ(KIN_CheckGroupCollision(a, b, mode, &count), KIN_OK);
        return count;
    }
    static int pointHits(int group, float x, float y, float z)
    {
        int count = -1;
        EXPECT_EQ(KIN_CheckPointCollision(group, x, y, z, 0, &count), KIN_OK);
        return count;
    }
    static int lineHits(int group, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        int count = -1;
        EXPECT_EQ(KIN_CheckLineCollision(group, x0, y0, z0, x1, y1, z1, 0, &count), KIN_OK);
        return count;
    }
    // The closest pair's record; distance is the largest float when there is none.
    static KIN_Result closest(int a, int b)
    {
        int count = -1;
        EXPECT_EQ(KIN_GetClosestPairs(a, b, &count), KIN_OK);
        KIN_Result result{};
        EXPECT_EQ(KIN_GetResults(&result, 1), count);
        return result;
    }
};

// A directory of its own under the system's temporary directory, removed afterwards.
class TemporaryDirectory
{
public:
    TemporaryDirectory()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("kinetra_" + std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }

    std::string write(const std::string& name, const std::string& contents) const
    {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A closed cube mesh of side 2 centred at the origin, faces outward.
inline const char* cubeObj()
{
    return "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
           "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
           "f 1 4 3\nf 1 3 2\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
           "f 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n";
}

} // namespace kinetra::testing
