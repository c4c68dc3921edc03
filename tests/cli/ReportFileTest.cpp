// --report html|pdf OUT: one fit's report as a file of its own beside the
// text on standard output, written whole or not at all.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>

#include "tests/cli/CliTestSupport.h"

namespace {

// Gander, Golub and Strebel's circle.
const std::string kGgs = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";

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
        QProcess process;
        process.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), QString::fromStdString(out)});
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    }
}

TEST(ReportFile, AFileThatCannotBeWrittenIsAnErrorAndAnOldOneStaysAsItWas)
{
    TemporaryFolder folder;
    const std::string points = folder.File("p.txt");
    WriteFile(points, kGgs);
    const std::string missing = folder.File("no-such-folder/r.html");
    CommandRun run = RunCommand({"--shape", "circle", "--report", "html", missing, points});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvemorrin-fit: " + missing + ": cannot write the report: No such file or directory\n");

    // A read-only file its owner keeps is not replaced, not even in part.
    const std::string kept = folder.File("kept.pdf");
    WriteFile(kept, "old report");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    run = RunCommandAsOrdinaryUser({"--shape", "circle", "--report", "pdf", kept, points});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(kept + ": cannot write the report: "), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(kept), "old report");
}

} // namespace
