// Several files: each file's results are written as soon as those before
// it are out, not when the batch ends, whatever the number of jobs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "cli/FitCommand.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Watchdog.h"

namespace {

const std::string kCircle = "5\n0,10\n10,0\n0,-10\n-10,0\n6,8\n";

// Standard output that a waiting thread can watch.
class WatchedOutput : public std::streambuf {
public:
    // True once `part` was written, false when `limit` passed first.
    bool WaitFor(const std::string& part, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_written.wait_for(lock, limit, [&] { return m_text.find(part) != std::string::npos; });
    }

    std::string Text()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_text.append(text, std::size_t(count));
        }
        m_written.notify_all();
        return count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_written;
    std::string m_text;
};

// The second file is a named pipe whose writer waits for the first file's
// report: a batch that wrote its results only at the end would keep it
// waiting until its limit.
TEST(Batch, EachFileIsOutAsSoonAsThoseBeforeIt)
{
    TemporaryFolder folder;
    const std::string circle = folder.File("circle.txt");
    const std::string pipe = folder.File("points.fifo");
    WriteFile(circle, kCircle);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string report = RunCommand({"--shape", "circle", circle}).out;
    for (const char* jobs : {"1", "2", "5"}) {
        SCOPED_TRACE(jobs);
        WatchedOutput watched;
        std::ostream out(&watched);
        std::istringstream in;
        std::ostringstream err;
        bool firstWasOut = false;
        std::thread writer([&] {
            firstWasOut = watched.WaitFor(report, std::chrono::seconds(3));
            WriteFile(pipe, kCircle);
        });
        int status = -1;
        {
            const Watchdog watchdog("the batch and the named pipe's writer", Watchdog::kProcessLimit);
            status = RunFitCommand({"--shape", "circle", "--jobs", jobs, circle, pipe}, in, out, err);
            writer.join();
        }
        EXPECT_TRUE(firstWasOut);
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(watched.Text(), "==> " + circle + " <==\n" + report + "\n==> " + pipe + " <==\n" + report);
    }
}

} // namespace
