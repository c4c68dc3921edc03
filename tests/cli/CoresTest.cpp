// The default --jobs: the cores the process may run on, not the machine's,
// and never more threads than files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/Cores.h"

namespace {

cpu_set_t Mask(const std::vector<int>& cpus)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int cpu : cpus)
        CPU_SET(cpu, &mask);
    return mask;
}

TEST(Cores, AMaskCountsItsCores)
{
    EXPECT_EQ(AllowedCores(Mask({0})), 1);
    EXPECT_EQ(AllowedCores(Mask({0, 1})), 2);
    EXPECT_EQ(AllowedCores(Mask({3, 7, 9, 1000})), 4);
    // An empty mask cannot be set, but counts as one core, not none.
    EXPECT_EQ(AllowedCores(Mask({})), 1);
}

TEST(Cores, JobsAreTheAllowedCoresOrTheRequestAndNeverMoreThanTheFiles)
{
    struct Case {
        std::int32_t requested;
        std::size_t files;
        std::int32_t cores;
        std::int32_t jobs;
    };
    const Case cases[] = {
        {0, 1000, 2, 2},  {0, 1000, 15, 15}, {0, 3, 8, 3},   {0, 2, 2, 2},
        {0, 0, 8, 1},     {5, 1000, 2, 5},   {5, 2, 8, 2},   {1, 1000, 8, 1},
        {1024, 1, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitJobs(c.requested, c.files, c.cores), c.jobs)
            << c.requested << " requested, " << c.files << " files, " << c.cores << " cores";
}

// Under taskset: a child process bound to one or two cores reports them.
TEST(Cores, AProcessBoundToTwoCoresHasTwo)
{
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &mine))
            allowed.push_back(cpu);
    for (std::size_t count = 1; count <= allowed.size(); ++count) {
        const std::vector<int> cpus(allowed.begin(), allowed.begin() + std::ptrdiff_t(count));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const cpu_set_t mask = Mask(cpus);
            if (::sched_setaffinity(0, sizeof mask, &mask) != 0)
                ::_exit(100);
            ::_exit(AllowedCores());
        }
        // A child that does not end in a few seconds is stopped.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child did not end";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), int(count));
    }
}

} // namespace
