// --plot: the plot window's picture in an 800 x 600 PNG or SVG, the points
// in red and the adjusted points in blue where they belong.
#include <gtest/gtest.h>

#include <cstdio>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "cli/PlotImage.h"
#include "tests/cli/CliTestSupport.h"
#include "views/PlotRenderer.h"

namespace {

// Its corner is at 0,0 and it has the size of the picture, so the positions the renderer gives for
// this rectangle are pixel positions of the image as they stand.
const QRect kImage(0, 0, 800, 600);

// The limits leave some room for blending but not much: red mixed half with white is about
// 255,128,128 and fails. Magenta fails too, on its blue.
bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }
bool IsBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80; }
bool IsWhite(QRgb p) { return p == qRgb(255, 255, 255); }
// The channels must be equal, so a bluish grey such as the grid's is not ink however dark; the
// limit of 160 keeps out white and light greys.
bool IsInk(QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 160; }

// Text needs a Qt application; the command makes its own only when there
// is none, so the test's own lives only while the test looks at fonts.
class GuiScope {
public:
    GuiScope()
    {
        // Qt picks its platform plugin while the application is constructed, so the variable has
        // to be set before the next line. It stays set after the scope ends.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QGuiApplication>(s_argc, s_argv);
    }

private:
    static inline char s_name[] = "cli_tests";
    // QGuiApplication keeps referring to argc and argv as long as it lives, so they are static
    // rather than locals of the constructor.
    static inline char* s_argv[] = {s_name, nullptr};
    static inline int s_argc = 1;
    // Held by pointer so that it can be made in the constructor's body, after the variable is set;
    // a plain member would be constructed before the body runs.
    std::unique_ptr<QGuiApplication> m_application;
};

// An exact match, so a grid pixel that is blended with anything else is not counted.
bool IsGrid(QRgb p) { return p == qRgb(226, 229, 236); }

// Counts the pixels that pass the test. An area to leave out is painted white on a copy, and the
// copy is counted by a second call whose default, empty rectangle skips this branch. That works
// only for tests that white fails.
int Count(const QImage& image, const std::function<bool(QRgb)>& test, const QRect& without = QRect())
{
    if (!without.isEmpty()) {
        QImage rest = image.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&rest);
        painter.fillRect(without, Qt::white);
        painter.end();
        return Count(rest, test);
    }
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// A circle whose points lie well off it, so that every red dot shows beside
// its blue one.
struct PlotCase {
    // Declared before the points because members are initialised in this order and the points are
    // read from this text. The command and the engine thus start from the same written digits.
    std::string text = GeneratedText(TestPointsCircle(20, -10, 40), 30, 8, 21);
    std::vector<double> points = ReadPointsText(text);
};

// Where the plot puts the points of a fit.
PlotRenderer Layout(const std::vector<double>& points, const FitResult& fit)
{
    PlotRenderer renderer;
    renderer.SetData(fit.Shape(), points, fit.Adjusted(), fit.Solution(), kImage);
    return renderer;
}

// Every point's dot in its colour; a red dot may lie under a blue one.
void ExpectDots(const QImage& image, const std::vector<double>& points, const FitResult& fit)
{
    const PlotRenderer plot = Layout(points, fit);
    // Near means at most 3 pixels apart in both x and y, a square of 7 by 7 pixels around the
    // dot's centre.
    const auto near = [](QPoint a, QPoint b) { return std::abs(a.x() - b.x()) <= 3 && std::abs(a.y() - b.y()) <= 3; };
    // The coordinates lie flat as x, y, x, y, and i / 2 is the point's number. Writing i + 1 <
    // size keeps an empty vector out, where size - 1 would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < fit.Adjusted().size(); i += 2) {
        const QPoint at = plot.WorldToClient(fit.Adjusted()[i], fit.Adjusted()[i + 1]);
        EXPECT_TRUE(IsBlue(image.pixel(at))) << "adjusted point " << i / 2 << " at " << at.x() << "," << at.y();
    }
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const QPoint at = plot.WorldToClient(points[i], points[i + 1]);
        bool covered = false;
        for (std::size_t k = 0; k + 1 < fit.Adjusted().size(); k += 2)
            covered = covered || near(at, plot.WorldToClient(fit.Adjusted()[k], fit.Adjusted()[k + 1]));
        // A point with an adjusted one close by is passed over, since blue may hide its centre.
        // Without adjusted points nothing is covered and each red dot is checked.
        if (!covered) {
            EXPECT_TRUE(IsRed(image.pixel(at))) << "point " << i / 2 << " at " << at.x() << "," << at.y();
        }
    }
}

// The command and the engine fit the same points separately; the engine's result then tells where
// the dots must be and what the whole picture must look like.
TEST(PlotImage, PngShowsTheFitAsThePlotWindowDoes)
{
    const PlotCase data;
    TemporaryFolder folder;
    const std::string path = folder.File("plot.png");
    const CommandRun run = RunCommand({"--shape", "circle", "--plot", path, "-"}, data.text);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Asking for a plot must not change the report, so a second run without --plot has to print
    // the same text.
    EXPECT_EQ(run.out, RunCommand({"--shape", "circle", "-"}, data.text).out);

    // A PNG file starts with these eight fixed bytes. The hex escape ends before the P, which is
    // no hex digit.
    EXPECT_EQ(ReadFile(path).substr(0, 8), "\x89PNG\r\n\x1a\n");
    const QImage image(QString::fromStdString(path), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));

    const FitResult fit = Fit(data.points, Circle, 1, FitSettings());
    ASSERT_TRUE(fit.Solved());
    ExpectDots(image, data.points, fit);
    EXPECT_GT(Count(image, IsInk), 500);  // the circle
    EXPECT_TRUE(IsWhite(image.pixel(0, 0)));

    // Pixel for pixel what the plot's renderer paints, with its frame.
    const GuiScope gui;
    const PlotRenderer plot = Layout(data.points, fit);
    EXPECT_GT(Count(image, IsGrid), 2000);
    EXPECT_FALSE(plot.TickLabels(kImage).empty());
    EXPECT_FALSE(plot.LegendArea(kImage).isEmpty());
    // A new QImage holds undefined pixels, so it is filled before painting.
    QImage expected(kImage.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    Layout(data.points, fit).Paint(painter, kImage);
    painter.end();
    // Images of different formats never compare equal, so the one read from the file is brought to
    // the format of the painted one first.
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == expected);
}

TEST(PlotImage, MarksTheOrthogonalMethodsFlaggedPoints)
{
    // Twenty points of a circle, the eighth one 3 units out.
    std::string text = "20\n";
    // One point every 18 degrees. The small offsets run -0.02, 0.01, -0.01, 0.02, 0 and repeat
    // every five points, so they stay within one --sigma of 0.02, while the point at k = 7 is 150
    // of them out.
    for (int k = 0; k < 20; ++k) {
        const double phi = k * 3.141592653589793 / 10;
        const double r = 40 + (k == 7 ? 3 : 0.01 * ((k * 3) % 5 - 2));
        text += std::to_string(r * std::cos(phi)) + "," + std::to_string(r * std::sin(phi)) + "\n";
    }
    TemporaryFolder folder;
    const std::string path = folder.File("flagged.png");
    const CommandRun run =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--sigma", "0.02", "--plot", path, "-"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage image(QString::fromStdString(path), "PNG");
    ASSERT_FALSE(image.isNull());
    // Needs both red and blue high, so the dots that IsRed or IsBlue accept are not counted here.
    const auto isMagenta = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) > 200; };
    EXPECT_GT(Count(image, isMagenta), 30);

    // The condition method flags nothing.
    const CommandRun plain = RunCommand({"--shape", "circle", "--plot", path, "-"}, text);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The second run wrote to the same path, so the picture is loaded again here.
    EXPECT_EQ(Count(QImage(QString::fromStdString(path), "PNG"), isMagenta), 0);
}

// The capital extension must choose the format as the small one does. The file is checked as text
// and then drawn, so that the dot checks made for the PNG apply to it too.
TEST(PlotImage, SvgOfEightHundredBySixHundredPixels)
{
    const PlotCase data;
    TemporaryFolder folder;
    const std::string path = folder.File("plot.SVG");
    const CommandRun run = RunCommand({"--shape", "circle", "--json", "--plot", path, "-"}, data.text);
    ASSERT_EQ(run.status, 0) << run.err;
    // With --json the output still begins with the JSON object, plot or not.
    EXPECT_EQ(run.out.front(), '{');

    const std::string svg = ReadFile(path);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the text.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("viewBox=\"0 0 800 600\""), std::string::npos);
    // Width and height carry no unit and equal the view box, so one unit of the drawing is one
    // pixel.
    EXPECT_NE(svg.find("<svg width=\"800\" height=\"600\"\n viewBox=\"0 0 800 600\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    const GuiScope gui;
    // A QByteArray is taken as the SVG itself, where a QString would be taken as a file name.
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(800, 600));
    QImage image(kImage.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(kImage));
    painter.end();

    const FitResult fit = Fit(data.points, Circle, 1, FitSettings());
    ExpectDots(image, data.points, fit);
    EXPECT_GT(Count(image, IsInk), 500);
    // The tick labels and the legend are text of the file.
    const PlotRenderer plot = Layout(data.points, fit);
    const std::vector<PlotRenderer::TickLabel> labels = plot.TickLabels(kImage);
    ASSERT_GE(labels.size(), 6u);
    // The brackets around the label make it the whole text of an element: a label 10 is not found
    // inside 100.
    for (const PlotRenderer::TickLabel& label : labels)
        EXPECT_NE(svg.find(">" + label.text.toStdString() + "<"), std::string::npos) << label.text.toStdString();
    EXPECT_NE(svg.find(">Observed points<"), std::string::npos);
    EXPECT_NE(svg.find(">Fitted circle<"), std::string::npos);
}

// The page streams of a PDF, inflated.
std::string PdfContent(const std::string& pdf)
{
    std::string content;
    std::size_t at = 0;
    while ((at = pdf.find("stream\n", at)) != std::string::npos) {
        // The data begins after the 7 characters of the keyword and its line end.
        const std::size_t begin = at + 7;
        const std::size_t end = pdf.find("endstream", begin);
        if (end == std::string::npos)
            break;
        QByteArray packed(pdf.data() + begin, qsizetype(end - begin));
        // qUncompress wants the inflated size in front; an upper bound will do.
        const quint32 bound = quint32(packed.size()) * 64 + 4096;
        // The size goes in front with its highest byte first. For 100 packed bytes the bound is
        // 100 * 64 + 4096 = 10496, which gives the bytes 0, 0, 41, 0.
        const char size[4] = {char(bound >> 24), char(bound >> 16), char(bound >> 8), char(bound)};
        // Data that cannot be inflated gives an empty array and adds nothing.
        content += qUncompress(QByteArray(size, 4) + packed).toStdString();
        at = end;
    }
    return content;
}

TEST(PlotImage, PdfOfOnePageOfEightHundredBySixHundredPoints)
{
    const PlotCase data;
    TemporaryFolder folder;
    const std::string path = folder.File("plot.Pdf");
    const CommandRun run = RunCommand({"--shape", "circle", "--plot", path, "-"}, data.text);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string pdf = ReadFile(path);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const std::size_t box = pdf.find("/MediaBox [0 0 ");
    ASSERT_NE(box, std::string::npos);
    double width = 0;
    double height = 0;
    // Two numbers must be converted; they are read as doubles, so 800 and 800.0 are both accepted.
    ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [0 0 %lf %lf]", &width, &height), 2);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    // Red and blue dots, and the figure drawn in black.
    const std::string content = PdfContent(pdf);
    // In a PDF scn sets the colour for filling and SCN the one for strokes: the dots are filled,
    // the figure is a black line.
    EXPECT_NE(content.find("1 0 0 scn"), std::string::npos) << content.substr(0, 400);
    EXPECT_NE(content.find("0 0 1 scn"), std::string::npos);
    EXPECT_NE(content.find("0 0 0 SCN"), std::string::npos);
}

// All four points have x = 3, so the fit fails with status 1, yet the picture is still written.
TEST(PlotImage, WithoutSolutionOnlyThePointsShow)
{
    TemporaryFolder folder;
    const std::string path = folder.File("failed.png");
    const std::string text = "4\n3,1\n3,5\n3,-2\n3,9\n";
    const CommandRun run = RunCommand({"--plot", path, "-"}, text);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "No solution. All points share one x value.\n");
    const QImage image(QString::fromStdString(path), "PNG");
    ASSERT_EQ(image.size(), QSize(800, 600));
    const std::vector<double> points = ReadPointsText(text);
    ExpectDots(image, points, Fit(points, Line, 1, FitSettings()));
    EXPECT_EQ(Count(image, IsBlue), 0);
    EXPECT_EQ(Count(image, IsInk), 0);
    // Four whole dots of 12 pixels, besides the legend's.
    const GuiScope gui;
    const QRect legend = Layout(points, Fit(points, Line, 1, FitSettings())).LegendArea(kImage);
    ASSERT_FALSE(legend.isEmpty());
    // The four y values differ enough that no dots overlap, so 48 red pixels are left once the
    // legend, with a sample dot of its own, is taken out.
    EXPECT_EQ(Count(image, IsRed, legend), 4 * 12);
    EXPECT_EQ(Count(image.copy(legend), IsRed), 12);
}

TEST(PlotImage, AnUnwritablePlotIsAnErrorAndLeavesNoFile)
{
    TemporaryFolder folder;
    const std::string path = folder.File("missing/plot.png");
    const CommandRun run = RunCommand({"--plot", path, "-"}, "3\n0,0\n1,1\n2,2.5\n");
    EXPECT_EQ(run.status, 2);
    // The report came before the plot was attempted.
    EXPECT_EQ(Lines(run.out).back(), "Adj. line Y-intercept              -0.083333");
    // Only the start is compared, as the reason that follows comes from elsewhere.
    EXPECT_EQ(run.err.rfind("halvemorrin-fit: " + path + ": cannot write the plot: ", 0), 0u) << run.err;
    EXPECT_TRUE(folder.Names().empty());

    // A plot that replaces a file replaces it whole.
    const std::string existing = folder.File("plot.svg");
    WriteFile(existing, "old");
    EXPECT_EQ(RunCommand({"--plot", existing, "-"}, "3\n0,0\n1,1\n2,2.5\n").status, 0);
    EXPECT_EQ(ReadFile(existing).rfind("<?xml", 0), 0u);
    // The exact list of names also shows that no temporary file stays behind beside the plot.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"plot.svg"});
}

} // namespace
