// --report html|pdf OUT: one fit's report as a file of its own beside the
// text on standard output, written whole or not at all.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/cli/CliTestSupport.h"

namespace {

// Gander, Golub and Strebel's circle.
const std::string kGgs = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";

// Runs xmllint --html --noout on `file`, its messages into `messages`;
// its exit status, or -1 when it could not run or took over 5 seconds.
// (A plain spawn: no Qt process machinery in a process that forks again.)
int Xmllint(const std::string& program, const std::string& file, const std::string& messages)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string arguments[] = {program, "--html", "--noout", file};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(), nullptr};
    pid_t child = -1;
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    for (int waited = 0; waited < 500; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST(ReportFile, HtmlAndPdfBesideTheUnchangedTextReport)
{
    TemporaryFolder folder;
    const std::string points = folder.File("survey <&>\".txt");
    WriteFile(points, kGgs);
    const std::string text = RunCommand({"--shape", "circle", "--method", "orthogonal", points}).out;
    for (const char* format : {"html", "pdf"}) {
        SCOPED_TRACE(format);
        const std::string out = folder.File(std::string("report.") + format);
        const CommandRun run = RunCommand({"--shape", "circle", "--method", "orthogonal", "--report", format, out, points});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, text);
        const std::string written = ReadFile(out);
        if (std::string(format) == "pdf") {
            EXPECT_EQ(written.substr(0, 5), "%PDF-");
            continue;
        }
        EXPECT_NE(written.find("Report of " + folder.File("survey &lt;&amp;&gt;&quot;.txt")), std::string::npos);
        EXPECT_EQ(written.find("survey <&>"), std::string::npos);
        EXPECT_NE(written.find("orthogonal distances"), std::string::npos);
        // The text report is inside, line for line.
        EXPECT_NE(written.find("<pre>" + text + "</pre>"), std::string::npos);

        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty()) {
            std::printf("xmllint is not installed (Debian: libxml2-utils): the report is not validated\n");
            continue;
        }
        const std::string messages = folder.File("xmllint.txt");
        EXPECT_EQ(Xmllint(xmllint.toStdString(), out, messages), 0);
        EXPECT_EQ(ReadFile(messages), "");
        // What the check would say of markup it does not know.
        const std::string unknown = folder.File("unknown.html");
        WriteFile(unknown, "<!DOCTYPE html><html><head><title>t</title></head><body><svg></svg></body></html>");
        Xmllint(xmllint.toStdString(), unknown, messages);
        EXPECT_NE(ReadFile(messages).find("svg"), std::string::npos);
    }
}

TEST(ReportFile, AFileThatCannotBeWrittenIsAnErrorAndWhatIsInTheWayStays)
{
    TemporaryFolder folder;
    const std::string points = folder.File("p.txt");
    WriteFile(points, kGgs);
    const std::string missing = folder.File("no-such-folder/r.html");
    CommandRun run = RunCommand({"--shape", "circle", "--report", "html", missing, points});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvemorrin-fit: " + missing + ": cannot write the report: No such file or directory\n");

    // What is in the way stays as it was: a folder under the name (the
    // report is made in the process, so no child of a fork may make it).
    const std::string folderInTheWay = folder.File("in-the-way.pdf");
    ASSERT_EQ(::mkdir(folderInTheWay.c_str(), 0755), 0);
    WriteFile(folderInTheWay + "/kept.txt", "kept");
    run = RunCommand({"--shape", "circle", "--report", "pdf", folderInTheWay, points});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(folderInTheWay + ": cannot write the report: "), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(folderInTheWay + "/kept.txt"), "kept");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in-the-way.pdf", "p.txt"}));
}

} // namespace
