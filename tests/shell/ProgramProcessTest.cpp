// The window program `halvemorrin` as a process, the way a user starts it
// from a terminal: what it answers on the console and with which exit
// status, with and without a display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <QProcessEnvironment>

namespace {

struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program without any way to reach a display, unless `platform`
// names a Qt platform to use instead.
ProgramRun RunProgram(const QStringList& arguments, const QString& platform = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // No settings of the user's are read or written.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HALVEMORRIN_EXECUTABLE), arguments);
    ProgramRun run;
    // A start of the program takes well under a second; a loaded machine
    // gets a few more.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the program did not end within 10 s: " << arguments.join(' ').toStdString();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(ProgramProcess, HelpAndVersionAnswerWithoutADisplay)
{
    const struct {
        const char* argument;
        const char* outStart;
    } cases[] = {
        {"--help", "Usage: halvemorrin [options] [file]\n"},
        {"-h", "Usage: halvemorrin [options] [file]\n"},
        {"--version", "Halvemorrin 1.0.0.1\n"},
        {"-v", "Halvemorrin 1.0.0.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ProgramRun run = RunProgram({QString::fromLatin1(c.argument)});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.startsWith(QLatin1String(c.outStart))) << run.out.toStdString();
        EXPECT_EQ(run.err, QString());
    }
}

TEST(ProgramProcess, WithoutADisplayItSaysHowToStartIt)
{
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("points.txt")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("halvemorrin: no display to open the window on")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("xvfb-run -a halvemorrin"))) << run.err.toStdString();
    }
}

TEST(ProgramProcess, AMistakenCommandLineIsAUsageError)
{
    // With a platform, so that the options of Qt's own are known.
    const struct {
        QStringList arguments;
        const char* errStart;
    } cases[] = {
        {{QStringLiteral("a.txt"), QStringLiteral("b.txt")}, "halvemorrin: one points file at a time, not 2\n"},
        {{QStringLiteral("--frobnicate")}, "halvemorrin: Unknown option 'frobnicate'."},
        // What could steer the terminal or reorder its text is shown, not
        // obeyed: an escape sequence and a right-to-left override.
        {{QStringLiteral("--\x1b[2Jx")}, "halvemorrin: Unknown option '\\x1B[2Jx'."},
        {{QString::fromUtf8("--a\u202Eb")}, "halvemorrin: Unknown option 'a\\xE2\\x80\\xAEb'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramRun run = RunProgram(c.arguments, QStringLiteral("offscreen"));
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.errStart))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QChar(0x1b)) || run.err.contains(QChar(0x202e))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Try 'halvemorrin --help' for more information.")))
            << run.err.toStdString();
    }
}

// A save into a named pipe whose reader went away must fail the save, not
// end the program with the user's points: the running window ignores
// SIGPIPE, which the kernel's own record of the process shows.
TEST(ProgramProcess, TheWindowIgnoresABrokenPipe)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HALVEMORRIN_EXECUTABLE), {QStringLiteral(HALVEMORRIN_EXAMPLE_CIRCLE)});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The window is up once it has read its example; until then the
    // process may still be the one before main's first lines.
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    quint64 ignored = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("SigIgn:"))
                    ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
        }
        if ((ignored & (quint64(1) << (SIGPIPE - 1))) != 0)
            break;
        QThread::msleep(20);
    }
    process.kill();
    process.waitForFinished(5000);
    EXPECT_NE(ignored & (quint64(1) << (SIGPIPE - 1)), 0u) << "SigIgn: " << std::hex << ignored;
}

} // namespace
