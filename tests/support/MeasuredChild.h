#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program as a child process and measures the peak of its resident
// memory: its own, from the kernel's high-water mark just before it exits.
// (getrusage and wait4 report the larger of that and the size of the
// process that started it, since the child begins as a copy of its parent;
// for a small program started from a large test that is the parent's size.)
struct MeasuredChild {
    int status = -1;          // exit status, 128 + signal, or -1
    long peakKilobytes = -1;  // -1 when it could not be measured
};

// Starts the program: in, out and err become its standard input, output and
// error; environment is a list of "NAME=value" strings. Returns its process
// id, or -1, once it runs the program. Wait for it with WaitMeasuredChild.
//
// Only a measured child is traced. LeakSanitizer cannot work in a traced
// process, so a measured child of a sanitizer build looks for no leaks.
inline pid_t StartMeasuredChild(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment, int in, int out, int err,
                                bool measure = true)
{
    // Everything the child needs is made before the fork: after it only
    // async-signal-safe calls.
    std::vector<std::string> argv = arguments;
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> env = environment;
    if (measure) {
        bool found = false;
        for (std::string& variable : env) {
            if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
                variable += ":detect_leaks=0";
                found = true;
            }
        }
        if (!found)
            env.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    std::vector<char*> envPointers;
    for (std::string& variable : env)
        envPointers.push_back(variable.data());
    envPointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child > 0 && measure) {
        // The stop at the exec: from here on the exit is seen too.
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                     reinterpret_cast<void*>(long(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)));
            ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
        }
        return child;
    }
    if (child != 0)
        return child;
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
        ::_exit(127);
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    // Stopped at the exec, so that the parent can ask to see the exit.
    if (measure)
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
}

inline MeasuredChild WaitMeasuredChild(pid_t child)
{
    MeasuredChild result;
    if (child < 0)
        return result;
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) == child) {
        if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) {
            result.status = 128 + WTERMSIG(status);
            break;
        }
        if (!WIFSTOPPED(status))
            continue;
        int forward = WSTOPSIG(status);
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            forward = 0;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/status", int(child));
            if (FILE* file = std::fopen(path, "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, file))
                    if (std::sscanf(line, "VmHWM: %ld kB", &result.peakKilobytes) == 1)
                        break;
                std::fclose(file);
            }
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(long(forward)));
    }
    // Without a trace, the larger figure is all there is.
    if (result.peakKilobytes < 0)
        result.peakKilobytes = usage.ru_maxrss;
    return result;
}
