// A regular file is read in slices side by side: every point must come in
// its place, from where the descriptor stood, and the descriptor must be
// left where reading it to its end would leave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "document/PointsFile.h"
#include "tests/document/PointsTestSupport.h"

namespace {

// A points file of `count` points (i, 2i + 0.5), which the test knows
// without reading it; long enough for several slices and blocks.
std::string Numbered(int count, std::vector<double>& points)
{
    std::string text = std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i) + ",    " + std::to_string(2 * i) + ".5\n";
        points.push_back(i);
        points.push_back(2 * i + 0.5);
    }
    return text;
}

TEST(PointsDescriptor, ARegularFileReadFromWhereItsDescriptorStands)
{
    const TemporaryFolder folder;
    const std::string path = folder.File("points.txt");
    std::vector<double> expected;
    // About 6 MiB: more than one block, many slices of each.
    const std::string points = Numbered(300000, expected);
    const std::string before = "# not part of the points\n";
    WriteFile(path, before + points);
    for (int threads : {1, 0}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, off_t(before.size()), SEEK_SET), off_t(before.size()));
        PointsReadOptions options;
        options.threads = threads;
        const PointsRead read = LoadPointsFromDescriptor(fd, options);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), off_t(before.size() + points.size())) << threads << " threads";
        ::close(fd);
        ASSERT_EQ(read.status, PointsReadStatus::Loaded) << RejectedLineText(read.error);
        EXPECT_TRUE(read.points == expected) << threads << " threads";
    }
    const PointsRead named = LoadPointsFile(path);
    EXPECT_EQ(named.status, PointsReadStatus::Rejected);
    EXPECT_EQ(named.error.lineNumber, 1);
}

TEST(PointsDescriptor, ADescriptorAtTheEndReadsAnEmptyText)
{
    const TemporaryFolder folder;
    const std::string path = folder.File("points.txt");
    WriteFile(path, "1\n3,4\n");
    for (const off_t at : {off_t(6), off_t(1000)}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, at, SEEK_SET), at);
        const PointsRead read = LoadPointsFromDescriptor(fd);
        ::close(fd);
        EXPECT_EQ(read.status, PointsReadStatus::Rejected) << at;
        EXPECT_EQ(read.error.reason, "the file is empty: its first line must give the number of points") << at;
    }
}

} // namespace
