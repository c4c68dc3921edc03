/*
 * Runs halvemorrin-fit inside the test process, with string streams in place of the standard ones,
 * and hands back status and output as a CommandRun. The variant for an ordinary user makes the
 * same run in a forked child, whose output returns through a pipe and whose status is its exit
 * status. The other helpers make points-file text for such runs and split text into lines.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/FitCommand.h"
#include "document/TestPoints.h"
#include "tests/document/PointsTestSupport.h"
#include "tests/support/Watchdog.h"

// One in-process run of halvemorrin-fit.
struct CommandRun {
    // Stays -1 when no run took place; a child's exit status, 0 to 255, cannot be mistaken for it.
    int status = -1;
    std::string out;
    std::string err;
};

inline CommandRun RunCommand(const std::vector<std::string>& arguments, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.status = RunFitCommand(arguments, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// RunCommand as a user whom permissions bind: as root (which is how CI runs)
// in a child process that has become nobody, otherwise as oneself. The
// folders on the way must let nobody through.
inline CommandRun RunCommandAsOrdinaryUser(const std::vector<std::string>& arguments)
{
    if (::geteuid() != 0)
        return RunCommand(arguments);
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        ADD_FAILURE() << "no user nobody";
        return CommandRun();
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return CommandRun();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The group changes first, because after setuid the process no longer has the right to
        // change it. Exit status 99 tells the parent that the command was never run.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(99);
        const CommandRun run = RunCommand(arguments);
        // The length of the standard output goes first, since both texts may hold newlines: out
        // "ab\n" and err "x" travel as "3\nab\nx".
        const std::string message = std::to_string(run.out.size()) + "\n" + run.out + run.err;
        std::size_t written = 0;
        // write() may take only part of the message, so the loop goes on from where it stopped.
        while (written < message.size()) {
            const ssize_t n = ::write(ends[1], message.data() + written, message.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::_exit(run.status);
    }
    ::close(ends[1]);
    const Watchdog watchdog("the command as nobody in a child process", Watchdog::kProcessLimit);
    std::string message;
    char block[4096];
    // Read to the end before waitpid: a child with more output than the pipe holds blocks until
    // someone reads. The end comes only because the parent has closed its own writing end.
    for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;)
        message.append(block, std::size_t(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    CommandRun run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) {
        ADD_FAILURE() << "the command as nobody did not run";
        return run;
    }
    run.status = WEXITSTATUS(status);
    const std::size_t newline = message.find('\n');
    const std::size_t outSize = std::stoul(message.substr(0, newline));
    run.out = message.substr(newline + 1, outSize);
    run.err = message.substr(newline + 1 + outSize);
    return run;
}

// Points-file text from a generator with a fixed seed.
inline std::string GeneratedText(TestPoints&& generator, int count, double error, std::uint32_t seed)
{
    generator.randomError = error;
    generator.SetSeed(seed);
    std::ostringstream text;
    generator.Generate(count, text);
    return text.str();
}

// Points-file text of the given points, "x,y" per line.
inline std::string PointsText(const std::vector<double>& points)
{
    // Two numbers make a point, so four give the count 2; a last number without a partner is left
    // out.
    std::string text = std::to_string(points.size() / 2) + "\n";
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        text += FormatPointsNumber(points[i]) + "," + FormatPointsNumber(points[i + 1]) + "\n";
    return text;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    // A final newline adds no empty line, but empty lines between others are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
