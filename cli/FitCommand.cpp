#include "cli/FitCommand.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>

#include "cli/CommandLine.h"
#include "cli/FitJson.h"
#include "document/Adjustment.h"
#include "cli/PlotImage.h"
#include "cli/PointsInput.h"
#include "document/TestPoints.h"

#ifndef HALVEMORRIN_VERSION
#define HALVEMORRIN_VERSION "unknown"
#endif

namespace {

const char kProgram[] = "halvemorrin-fit";

int UsageError(std::ostream& errors, const std::string& problem)
{
    errors << kProgram << ": " << problem << "\n"
           << "Try '" << kProgram << " --help' for more information.\n";
    return kExitFailure;
}

int Failure(std::ostream& errors, const std::string& message)
{
    errors << kProgram << ": " << message << "\n";
    return kExitFailure;
}

// Standard output may be a full disk or a closed pipe: a report that did not
// arrive must not pass as success.
bool Delivered(std::ostream& output, std::ostream& errors)
{
    output.flush();
    if (output)
        return true;
    errors << kProgram << ": cannot write to standard output\n";
    return false;
}

// Passes what a stream writes on to a Qt device, in blocks.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice& device) : m_device(device) { setp(m_block, m_block + sizeof m_block); }
    ~DeviceBuffer() override { sync(); }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        const qint64 size = pptr() - pbase();
        if (size > 0 && m_device.write(pbase(), size) != size)
            return -1;
        setp(m_block, m_block + sizeof m_block);
        return 0;
    }

private:
    QIODevice& m_device;
    char m_block[1 << 16];
};

int Generate(const GenerateRequest& request, std::ostream& output, std::ostream& errors)
{
    const std::unique_ptr<TestPoints> generator =
        CreateTestPoints(FitShape(request.settings.figure), request.settings.parameters);
    if (generator == nullptr)
        return Failure(errors, "unknown figure");
    generator->randomError = request.randomError;
    if (request.seed)
        generator->SetSeed(*request.seed);

    std::string problem;
    if (request.outPath.empty()) {
        if (!generator->Generate(request.settings.count, output, &problem))
            return Failure(errors, "no points were generated: " + problem);
        return Delivered(output, errors) ? kExitSolved : kExitFailure;
    }

    // The points replace the file only once all of them are written.
    const std::string& path = request.outPath;
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly))
        return Failure(errors, path + ": cannot write the file: " + file.errorString().toStdString());
    bool generated = false;
    bool written = false;
    {
        DeviceBuffer buffer(file);
        std::ostream stream(&buffer);
        generated = generator->Generate(request.settings.count, stream, &problem);
        stream.flush();
        written = bool(stream);
    }
    if (!generated) {
        file.cancelWriting();
        return Failure(errors, "no points were generated: " + problem);
    }
    if (!written || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return Failure(errors, path + ": cannot write the file: " + reason);
    }
    return kExitSolved;
}

int Fit(const FitRequest& request, std::istream& input, std::ostream& output, std::ostream& errors)
{
    std::vector<double> points;
    std::string problem;
    if (!LoadPoints(request.file, input, points, problem))
        return Failure(errors, problem);

    const FitOutcome outcome = FitPoints(request.shape, request.verbosity, points);
    if (request.json)
        WriteFitJson(output, outcome);
    else
        output << outcome.report;
    if (!Delivered(output, errors))
        return kExitFailure;

    if (request.plotFormat != PlotFormat::None &&
        !WritePlotImage(request.plotPath, request.plotFormat, request.shape, points, outcome.adjusted,
                        outcome.solution, problem))
        return Failure(errors, problem);

    return outcome.solved ? kExitSolved : kExitNoSolution;
}

} // namespace

int RunFitCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                  std::ostream& errors)
{
    CommandLine command;
    std::string problem;
    if (!ParseCommandLine(arguments, command, problem))
        return UsageError(errors, problem);

    switch (command.mode) {
    case CommandMode::Help:
        output << UsageText();
        return Delivered(output, errors) ? kExitSolved : kExitFailure;
    case CommandMode::Version:
        output << kProgram << " (Halvemorrin) " << HALVEMORRIN_VERSION << "\n";
        return Delivered(output, errors) ? kExitSolved : kExitFailure;
    case CommandMode::Generate:
        return Generate(command.generate, output, errors);
    case CommandMode::Fit:
        break;
    }
    return Fit(command.fit, input, output, errors);
}
