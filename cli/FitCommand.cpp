#include "cli/FitCommand.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "cli/FitArguments.h"
#include "document/ConsoleText.h"
#include "cli/Cores.h"
#include "cli/InputRegistry.h"
#include "cli/FitJson.h"
#include "cli/PlotImage.h"
#include "cli/ReportFile.h"
#include "cli/PointsInput.h"
#include "document/FigureDxf.h"
#include "document/ResultsCsv.h"
#include "document/SaveFile.h"
#include "document/TestPoints.h"
#include "engine/Fit.h"
#include "engine/parallel/ThreadPool.h"
#include "views/PlotRenderer.h"

#ifndef HALVEMORRIN_VERSION
#define HALVEMORRIN_VERSION "unknown"
#endif

namespace {

const char kProgram[] = "halvemorrin-fit";

// One line of standard error. A file's name, an argument and a line of a
// file are the user's bytes: they reach the terminal quoted, so that a name
// cannot move the cursor, recolour the screen or reverse the text around it.
std::string ErrorLine(std::string_view message)
{
    return std::string(kProgram) + ": " + ConsoleText(message) + "\n";
}

int UsageError(std::ostream& errors, const std::string& problem)
{
    errors << ErrorLine(problem) << "Try '" << kProgram << " --help' for more information.\n";
    return kExitFailure;
}

int Failure(std::ostream& errors, const std::string& message)
{
    errors << ErrorLine(message);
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

// Passes what a stream writes on to a save's sink, in blocks.
class SinkBuffer : public std::streambuf {
public:
    explicit SinkBuffer(const SaveSink& sink) : m_sink(sink) { setp(m_block, m_block + sizeof m_block); }
    SinkBuffer(const SinkBuffer&) = delete;
    SinkBuffer& operator=(const SinkBuffer&) = delete;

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
        const std::size_t size = std::size_t(pptr() - pbase());
        if (size > 0 && !m_sink(std::string_view(pbase(), size)))
            return -1;
        setp(m_block, m_block + sizeof m_block);
        return 0;
    }

private:
    const SaveSink& m_sink;
    char m_block[1 << 16];
};

int Generate(const GenerateRequest& request, std::ostream& output, std::ostream& errors)
{
    const std::unique_ptr<TestPoints> generator =
        CreateTestPoints(request.settings.figure, request.settings.parameters);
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
    bool refused = false;  // by the generator, not by the file
    const SaveFileResult saved = SaveFile(request.outPath, [&](const SaveSink& sink) {
        SinkBuffer buffer(sink);
        std::ostream stream(&buffer);
        refused = !generator->Generate(request.settings.count, stream, &problem);
        stream.flush();
        return !refused && bool(stream);
    });
    if (refused)
        return Failure(errors, "no points were generated: " + problem);
    if (!saved.saved)
        return Failure(errors, request.outPath + ": cannot write the file: " + saved.reason);
    return kExitSolved;
}

// The request's settings, with the per-point results only where they are
// written: a text report needs nothing per point from the fit, JSON, the
// plot and the report file do.
FitSettings FitSettingsFor(const FitRequest& request)
{
    FitSettings settings = request.settings;
    settings.pointResults = request.json || request.plotFormat != PlotFormat::None || !request.csvPath.empty() ||
                            !request.dxfPath.empty() || request.reportFormat != ReportFormat::None;
    return settings;
}

// Writes --csv and --dxf, each replacing its file only once complete. False
// when one could not be written, each failure on a line of `err`.
bool WriteExports(const FitRequest& request, const std::vector<double>& points, const FitResult& result,
                  std::string& err)
{
    const auto save = [&](const std::string& path, const char* what, auto writer) {
        if (path.empty())
            return true;
        const SaveFileResult saved =
            SaveFile(path, [&](const SaveSink& sink) { return writer(points, &result, sink); });
        if (!saved.saved)
            err += ErrorLine(path + ": cannot write the " + what + ": " + saved.reason);
        return saved.saved;
    };
    const bool csv = save(request.csvPath, "CSV", WriteResultsCsv);
    const bool dxf = save(request.dxfPath, "DXF", WriteFigureDxf);
    if (!request.dxfPath.empty() && dxf && !DxfHasFigure(points, &result))
        err += ErrorLine(request.dxfPath + ": no solution: the DXF holds the points only");
    return csv && dxf;
}

// What one file gave: its part of standard output and of standard error,
// and its exit status.
struct FileResult {
    int status = kExitFailure;
    std::string out;
    std::string err;
};

// Loads and fits one file. Several text reports each get a header; JSON
// is one line per file, with the key "file", however many there are.
void FitFile(const FitRequest& request, const std::string& file, bool several, std::istream& input,
             const PointsReadOptions& readOptions, const FitSettings& settings, const InputAdmission& admit,
             std::ostream& out, std::string& err, int& status)
{
    if (request.sections.split != SectionsRequest::Split::None) {
        FitSections(request, file, input, settings, admit, out, err, status);
        return;
    }
    // A list's columns of names, standard deviations, groups and use flags
    // go with its points into the fit.
    PointListOptions listOptions = request.listOptions;
    listOptions.pointData = true;
    PointsInput points = request.import ? LoadPointListInput(file, input, listOptions, admit)
                                        : LoadPointsInput(file, input, readOptions, admit);
    if (!points.warning.empty())
        err += ErrorLine(points.warning);
    if (!points.loaded) {
        err += ErrorLine(points.error);
        if (request.json)
            WriteFileErrorJson(out, file, points.error);
        status = kExitFailure;
        return;
    }

    std::string refusal;
    if (!points.data.precision.IsValid(points.points.size() / 2, request.shape, settings, &refusal)) {
        const std::string line = InputName(file) + ": the columns of standard deviations cannot be used: " + refusal;
        err += ErrorLine(line);
        if (request.json)
            WriteFileErrorJson(out, file, line);
        status = kExitFailure;
        return;
    }
    const FitResult result = Fit(points.points, points.data, request.shape, request.verbosity, settings);
    if (request.json) {
        WriteFitJson(out, result, file, request.angles.value_or(AngleUnit::Radians));
    } else {
        if (several)
            out << "==> " << ConsoleText(InputName(file)) << " <==\n";
        out << result.Report();
    }

    std::string problem;
    bool written = true;
    const std::vector<std::size_t> flagged(result.Outliers().begin(), result.Outliers().end());
    if (request.plotFormat != PlotFormat::None &&
        !WritePlotImage(request.plotPath, request.plotFormat, result.Shape(), points.points, result.Adjusted(),
                        result.Solution(), problem, flagged,
                        std::vector<std::size_t>(result.Rejected().begin(), result.Rejected().end()),
                        PlotRenderer::LineOf(result))) {
        err += ErrorLine(problem);
        written = false;
    }
    // Each output is tried, whichever of the others failed.
    if (!WriteExports(request, points.points, result, err))
        written = false;
    std::string reportProblem;
    if (request.reportFormat != ReportFormat::None &&
        !WriteReportFile(request.reportPath, request.reportFormat, file, result, points.points, reportProblem)) {
        err += ErrorLine(reportProblem);
        written = false;
    }
    status = !written ? kExitFailure : result.Solved() ? kExitSolved : kExitNoSolution;
}

// One file, written as it comes: a report or JSON of 10^6 points is not
// held in memory twice. Reading, the fit and the JSON share the cores the
// process may use.
int FitOne(const FitRequest& request, std::istream& input, std::ostream& output, std::ostream& errors)
{
    std::string err;
    int status = kExitFailure;
    PointsReadOptions readOptions;
    FitSettings settings = FitSettingsFor(request);
    readOptions.threads = settings.threads = AllowedCores();
    FitFile(request, request.files.front(), false, input, readOptions, settings, InputAdmission(), output, err,
            status);
    if (!Delivered(output, errors))
        return kExitFailure;
    errors << err;
    return status;
}

// Mention `index` of several files; a stream already read for an earlier
// mention is refused, naming it.
FileResult FitMention(const FitRequest& request, std::size_t index, InputRegistry& streams, std::istream& input,
                      const PointsReadOptions& readOptions, const FitSettings& settings)
{
    const std::string& file = request.files[index];
    FileResult result;
    try {
        std::ostringstream out;
        const std::string refusal = streams.RefusalBeforeOpening(index);
        if (refusal.empty()) {
            const InputAdmission admit = [&streams, index](const struct stat& status) {
                return streams.Claim(index, status);
            };
            FitFile(request, file, true, input, readOptions, settings, admit, out, result.err, result.status);
        } else {
            const std::string problem = InputName(file) + ": " + refusal;
            result.err = ErrorLine(problem);
            if (request.json)
                WriteFileErrorJson(out, file, problem);
        }
        result.out = out.str();
    } catch (const std::exception& exception) {
        result = FileResult();
        result.err = ErrorLine(InputName(file) + ": " + exception.what());
    }
    return result;
}

// Several files on `jobs` threads, each file on one thread; the results
// are written in the order the files were given, each as soon as those
// before it are out. The status is the worst of them.
int FitSeveral(const FitRequest& request, std::istream& input, std::ostream& output, std::ostream& errors)
{
    const std::vector<std::string>& files = request.files;
    const std::size_t jobs = std::size_t(FitJobs(request.jobs, files.size(), AllowedCores()));
    InputRegistry streams(files, &input == &std::cin);
    // Results wait for those before them; no more than this many at once.
    const std::size_t window = 4 * jobs;

    PointsReadOptions readOptions;
    readOptions.threads = 1;
    FitSettings settings = FitSettingsFor(request);
    settings.threads = 1;

    std::vector<FileResult> results(files.size());
    std::vector<bool> done(files.size(), false);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t written = 0;  // files whose results are out
    bool writing = false;     // a thread is writing results out
    bool stop = false;
    int status = kExitSolved;
    bool delivered = true;

    // Writes the results that are next in order and done; called with the
    // lock held, by the thread that finished a file, unless another one is
    // writing already (which then writes this one's too).
    const auto writeDone = [&](std::unique_lock<std::mutex>& lock) {
        writing = true;
        while (!stop && written < files.size() && done[written]) {
            FileResult result = std::move(results[written]);
            lock.unlock();
            // A text report begins with an empty line unless it is the first.
            if (!request.json && written > 0 && !result.out.empty())
                output << "\n";
            output << result.out;
            errors << result.err;
            errors.flush();
            delivered = Delivered(output, errors);
            lock.lock();
            status = std::max(status, result.status);
            ++written;
            stop = !delivered;
            changed.notify_all();
        }
        writing = false;
    };

    // The pool hands out the files in order, so a file that waits for room
    // in the window waits only for files already in hand: the one the
    // output waits for never waits itself.
    ParallelFor(files.size(), int(jobs), [&](std::size_t index) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stop || index < written + window; });
            if (stop)
                return;
        }
        FileResult result = FitMention(request, index, streams, input, readOptions, settings);
        std::unique_lock<std::mutex> lock(mutex);
        results[index] = std::move(result);
        done[index] = true;
        if (!writing)
            writeDone(lock);
    });
    return delivered ? status : kExitFailure;
}

int Fit(const FitRequest& request, std::istream& input, std::ostream& output, std::ostream& errors)
{
    if (request.files.size() == 1)
        return FitOne(request, input, output, errors);
    return FitSeveral(request, input, output, errors);
}

} // namespace

int RunFitCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                  std::ostream& errors)
{
    FitArguments command;
    std::string problem;
    if (!ParseFitArguments(arguments, command, problem))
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
