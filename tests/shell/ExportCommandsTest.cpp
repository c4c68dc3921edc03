// File > Export results... and File > Export DXF...: the latest fit of the
// window's points, in the files the command line writes, and Import gives
// the exported points back.
#include "ShellTestSupport.h"

#include <cstring>

#include "document/FigureDxf.h"
#include "document/ResultsCsv.h"

namespace {

class ExportCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
        app->Document()->m_shape = Circle;
        ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("ring.txt"))));
        ASSERT_TRUE(app->Document()->Result() != nullptr && app->Document()->Result()->Solved());
    }

    QByteArray Export(CommandId command, const QString& name)
    {
        const QString path = dir.filePath(name);
        prompts.otherFiles = {path};
        frame->Action(command)->trigger();
        return ReadFile(path);
    }

    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(ExportCommandsTest, WritesTheShownFitAndImportGivesThePointsBack)
{
    CHalvemorrinDoc& doc = *app->Document();
    const std::vector<double> points = doc.m_points;
    const QByteArray csv = Export(CommandId::FileExportResults, QStringLiteral("results.csv"));
    const QByteArray dxf = Export(CommandId::FileExportDxf, QStringLiteral("figure.dxf"));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    ASSERT_EQ(prompts.fileDialogs.size(), 2u);
    EXPECT_EQ(prompts.fileDialogs[0], std::make_pair(FileDialogKind::ExportResults, dir.filePath("ring.csv")));
    EXPECT_EQ(prompts.fileDialogs[1], std::make_pair(FileDialogKind::ExportDxf, dir.filePath("ring.dxf")));
    EXPECT_EQ(csv.toStdString(), ResultsCsvText(points, doc.Result().get()));
    EXPECT_EQ(dxf.toStdString(), FigureDxfText(points, doc.Result().get()));
    EXPECT_TRUE(csv.contains("\n1,")) << "no rows";
    EXPECT_TRUE(dxf.contains("\nCIRCLE\n"));

    // File > Import points... of the CSV: the same points, bit for bit.
    doc.m_shape = Line;
    prompts.otherFiles = {dir.filePath(QStringLiteral("results.csv"))};
    prompts.importOptions = PointListOptions();
    frame->Action(CommandId::FileImportPoints)->trigger();
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    ASSERT_EQ(doc.m_points.size(), points.size());
    EXPECT_EQ(std::memcmp(doc.m_points.data(), points.data(), points.size() * sizeof(double)), 0);
}

// Without a solution the CSV still holds the points and the DXF holds them
// alone, which the window says.
TEST_F(ExportCommandsTest, WithoutASolutionThePointsAloneAndTheWindowSaysSo)
{
    ASSERT_TRUE(app->OpenDocumentFile(WriteFile(QStringLiteral("upright.txt"), "3\n1,2\n1,3\n1,4\n")));
    CHalvemorrinDoc& doc = *app->Document();
    doc.m_shape = Line;
    doc.RunAdjustment();
    ASSERT_TRUE(doc.Result() != nullptr);
    ASSERT_FALSE(doc.Result()->Solved());

    const QByteArray csv = Export(CommandId::FileExportResults, QStringLiteral("results.csv"));
    EXPECT_TRUE(csv.contains("\n1,1,2,,,,,,\n")) << csv.toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty());
    const QByteArray dxf = Export(CommandId::FileExportDxf, QStringLiteral("figure.dxf"));
    EXPECT_EQ(dxf.toStdString(), FigureDxfText(doc.m_points, doc.Result().get()));
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("The latest fit has no solution: the DXF drawing holds the points only.")});
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
}

TEST_F(ExportCommandsTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    const struct {
        CommandId command;
        const char* what;
    } cases[] = {{CommandId::FileExportResults, "results"}, {CommandId::FileExportDxf, "drawing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.errors.clear();
        const QString path = dir.filePath(QStringLiteral("no-such-folder/out"));
        prompts.otherFiles = {path};
        frame->Action(c.command)->trigger();
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_EQ(prompts.errors[0], QStringLiteral("Cannot export the %1 to \"%2\":\n%3")
                                         .arg(QLatin1String(c.what), path, QString::fromUtf8(std::strerror(ENOENT))));

        // Cancel writes nothing and says nothing.
        prompts.otherFiles = {QString()};
        frame->Action(c.command)->trigger();
        EXPECT_EQ(prompts.errors.size(), 1);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"ring.txt", "settings.ini"}));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

} // namespace
