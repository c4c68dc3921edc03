// Which mentions of a stream are read: the first, whether the stream is
// known before the batch starts or only once its files are open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "cli/InputRegistry.h"
#include "tests/cli/CliTestSupport.h"

namespace {

struct stat StatusOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(InputRegistry, OnlyTheFirstMentionOfAStreamIsRead)
{
    TemporaryFolder folder;
    const std::string pipe = folder.File("pipe");
    const std::string other = folder.File("other pipe");
    const std::string file = folder.File("points.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    WriteFile(file, "1\n1,2\n");
    const std::string alias = folder.File(".") + "/pipe";

    const std::vector<std::string> files = {file, pipe, other, file, alias, pipe};
    InputRegistry registry(files, false);
    const std::vector<std::string> refusals = {
        "", "", "", "",
        "not read again: the same named pipe as file 2 (\"" + pipe + "\"), which can be read only once",
        "not read again: the same named pipe as file 2, which can be read only once"};
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(registry.RefusalBeforeOpening(i), refusals[i]) << i;
    // Opened, the mentions read keep their claim.
    for (const std::size_t i : {0, 1, 2, 3})
        EXPECT_EQ(registry.Claim(i, StatusOf(files[i])), "") << i;
}

// A pipe that was not there when the batch started (made meanwhile, or put
// in place of a file) is caught once opened: the first to open it reads it.
TEST(InputRegistry, AStreamFoundOnlyOnceOpenIsClaimedOnce)
{
    TemporaryFolder folder;
    const std::string pipe = folder.File("late pipe");
    const std::string file = folder.File("points.txt");
    const std::vector<std::string> files = {pipe, file, pipe, file};
    InputRegistry registry(files, false);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(registry.RefusalBeforeOpening(i), "") << i;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    WriteFile(file, "1\n1,2\n");
    EXPECT_EQ(registry.Claim(2, StatusOf(pipe)), "");
    EXPECT_EQ(registry.Claim(0, StatusOf(pipe)),
              "not read again: the same named pipe as file 3, which can be read only once");
    EXPECT_EQ(registry.Claim(1, StatusOf(file)), "");
    EXPECT_EQ(registry.Claim(3, StatusOf(file)), "");
}

} // namespace
