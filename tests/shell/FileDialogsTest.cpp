// The file dialogs: what each offers, where it starts and what it
// proposes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include "shell/FileDialogs.h"

namespace {

struct DialogCase {
    const char* name;
    FileDialogKind kind;
    bool save;
    QStringList filters;
    QString initialFilter;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

const QString kAll = QStringLiteral("All files (*)");

class FileDialogTable : public ::testing::TestWithParam<DialogCase> {};

TEST_P(FileDialogTable, OffersItsFileTypesAndAllFiles)
{
    const DialogCase& c = GetParam();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(dialog, c.kind, QString());
    EXPECT_EQ(dialog.nameFilters(), c.filters);
    EXPECT_EQ(dialog.selectedNameFilter(), c.initialFilter);
    EXPECT_EQ(dialog.acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.defaultSuffix(), c.save ? FilterSuffix(c.initialFilter) : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileDialogTable,
    ::testing::Values(
        // A points file has no fixed extension: both points dialogs start
        // on All files, so no file is hidden and no ".txt" is forced on.
        DialogCase{"OpenPoints", FileDialogKind::OpenPoints, false, {"Points files (*.txt)", kAll}, kAll},
        DialogCase{"SavePoints", FileDialogKind::SavePoints, true, {"Points files (*.txt)", kAll}, kAll},
        DialogCase{"ImportPoints", FileDialogKind::ImportPoints, false,
                   {"Point lists (*.csv *.tsv *.txt *.xyz *.dat)", kAll}, kAll},
        DialogCase{"ExportPlot", FileDialogKind::ExportPlot, true,
                   {"PNG image (*.png)", "SVG image (*.svg)", "PDF document (*.pdf)", kAll},
                   "PNG image (*.png)"},
        // The current fit's report as text, HTML or PDF by the ending.
        DialogCase{"SaveReport", FileDialogKind::SaveReport, true,
                   {"Text files (*.txt)", "HTML files (*.html *.htm)", "PDF documents (*.pdf)", kAll},
                   "Text files (*.txt)"},
        // Every fit in the pane is text only.
        DialogCase{"SaveAllFits", FileDialogKind::SaveAllFits, true, {"Text files (*.txt)", kAll},
                   "Text files (*.txt)"},
        DialogCase{"ExportResults", FileDialogKind::ExportResults, true, {"CSV files (*.csv)", kAll},
                   "CSV files (*.csv)"},
        DialogCase{"ExportDxf", FileDialogKind::ExportDxf, true, {"DXF drawings (*.dxf)", kAll},
                   "DXF drawings (*.dxf)"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

TEST(FileDialogs, ChoosingAFileTypeSetsTheExtensionAddedToABareName)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(dialog, FileDialogKind::SavePoints, QString());
    emit dialog.filterSelected(QStringLiteral("Points files (*.txt)"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
    emit dialog.filterSelected(kAll);
    EXPECT_EQ(dialog.defaultSuffix(), QString());

    ConfigureFileDialog(dialog, FileDialogKind::ExportPlot, QString());
    emit dialog.filterSelected(QStringLiteral("PDF document (*.pdf)"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("pdf"));
}

TEST(FileDialogs, ProposesAFileNameInItsFolderOrStartsInAFolder)
{
    QTemporaryDir dir;
    const QString untitled = QDir(dir.path()).filePath(QStringLiteral("Untitled"));

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(save, FileDialogKind::SavePoints, untitled);
    EXPECT_EQ(QDir(save.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    ASSERT_EQ(save.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(save.selectedFiles().front()).fileName(), QStringLiteral("Untitled"));

    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(open, FileDialogKind::OpenPoints, dir.path());
    EXPECT_EQ(QDir(open.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST(FileDialogs, FilterSuffixIsTheFirstExtensionNamed)
{
    EXPECT_EQ(FilterSuffix(QStringLiteral("PNG image (*.png)")), QStringLiteral("png"));
    EXPECT_EQ(FilterSuffix(QStringLiteral("Point lists (*.csv *.tsv)")), QStringLiteral("csv"));
    EXPECT_EQ(FilterSuffix(kAll), QString());
}

} // namespace
