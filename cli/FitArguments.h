#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Sections.h"
#include "document/PointList.h"
#include "document/TestPointsSettings.h"
#include "engine/AngleUnit.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"

// What halvemorrin-fit was asked to do, read from its arguments.
//
//   halvemorrin-fit [--shape line|circle|ellipse] [--verbosity N] [--json]
//                   [--method condition|orthogonal] [--sigma S] [--alpha A]
//                   [--alpha0 A] [--outlier-test baarda|pope|sidak]
//                   [--power B] [--plot OUT.png|OUT.svg|OUT.pdf] [--jobs N]
//                   [--import] [--columns NAME,...] [--csv OUT.csv]
//                   [--dxf OUT.dxf] [--hold K=V,...] [--test K=V,...]
//                   [--robust msac|lmeds] [--reweight huber|danish]
//                   [--seed S] [--inlier-threshold T] [--report html|pdf OUT]
//                   [--sections z=TOL|group] [--angles rad|deg|gon]
//                   [--variance-components] FILE...
//   halvemorrin-fit --generate line|circle|ellipse [--count N]
//                   [--params P1,...,P5] [--error E] [--seed S] [--out FILE]
//   halvemorrin-fit --help | --version
//
// Options are long options only; a value follows as the next argument or
// after "=" ("--shape=circle"). "--" ends the options, so that a file whose
// name begins with "-" can still be given. A repeated option counts with its
// last value.
enum class CommandMode { Fit, Generate, Help, Version };

enum class PlotFormat { None, Png, Svg, Pdf };

// --report's formats.
enum class ReportFormat { None, Html, Pdf };

struct FitRequest {
    FitShape shape = Line;
    std::int32_t verbosity = 1;
    // The adjustment method and the orthogonal method's a priori standard
    // deviation and significance levels, always valid (FitSettings::IsValid).
    // The threads and the per-point results are the fit command's to choose.
    FitSettings settings;
    bool json = false;
    std::string plotPath;
    PlotFormat plotFormat = PlotFormat::None;
    // Points files, in the order given; "-" (at most once) for standard
    // input.
    std::vector<std::string> files;
    // Files fitted at the same time; 0 means one per core.
    std::int32_t jobs = 0;
    // Whether the files are plain lists of points (delimited columns, no
    // count line) read as Import reads them, and with which columns.
    bool import = false;
    PointListOptions listOptions;

    // Exports of the one file's fit (empty: none): the points with their
    // results as CSV, the points and the figure as DXF.
    std::string csvPath;
    std::string dxfPath;

    // The report file: --report FORMAT OUT, one points file only.
    ReportFormat reportFormat = ReportFormat::None;
    std::string reportPath;

    // A stack of sections and the axis through their centres: --sections
    // z=TOL or group, with --import.
    SectionsRequest sections;
    // Angle units: the unit of the JSON's angles beside the solution (the
    // line's bearing, the centre ellipse's angle, the ellipse's rotation),
    // given only with --json; none is radians.
    std::optional<AngleUnit> angles;
};

struct GenerateRequest {
    // The Generate dialog's defaults: 20 points, parameters 0, 100, 50, 25,
    // 0.5 and error 1. Only the figure differs: it is always given.
    TestPointsSettings settings = TestPointsSettings::Defaults(Line);
    // The generator's random error; the dialog's slider only reaches whole
    // numbers 0 ... 10, here any finite E >= 0 will do.
    double randomError = 1;
    std::optional<std::uint32_t> seed;
    // Empty for standard output.
    std::string outPath;
};

struct FitArguments {
    CommandMode mode = CommandMode::Fit;
    FitRequest fit;
    GenerateRequest generate;
};

// Fills `command` from the arguments (without the program name). False for
// a usage error, with `error` saying what is wrong in one line.
bool ParseFitArguments(const std::vector<std::string>& arguments, FitArguments& command,
                      std::string& error);

// The text of --help.
const std::string& UsageText();
