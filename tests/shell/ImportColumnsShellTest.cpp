// File > Import points... with the columns chosen in the Import dialog: the
// points carry their names, precision and use flags into the document and
// its fit, and the Results pane names the flagged points by their names.
// With HALVEMORRIN_SCREENSHOT_DIR naming a directory, the dialog and the
// window are written there as import-columns-dialog.png and
// import-columns-window.png.
#include "ShellTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include "document/CImportPointsDlg.h"
#include "views/CHalvemorrinView.h"
#include "views/ResultsPanel.h"

namespace {

class ImportColumnsShellTest : public ShellTest {};

void Shoot(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

void Choose(const QDialog& dialog, const char* name, int column)
{
    auto* combo = dialog.findChild<QComboBox*>(QLatin1String(name));
    ASSERT_NE(combo, nullptr) << name;
    combo->setCurrentIndex(combo->findData(column - 1));
}

// 24 points around a circle of radius 10 as a field book writes them, no
// heading: name, x, y, sx, sy, use. Points K102, K109 and K117 are 2 off
// the circle; K121 is not to be used.
std::string FieldBook()
{
    std::string text;
    for (int i = 0; i < 24; ++i) {
        const double t = 6.283185307179586 * i / 24;
        const bool gross = i == 1 || i == 8 || i == 16;
        const double r = 10.0 + (gross ? 2.0 : 0.01 * ((i % 3) - 1));
        char line[160];
        std::snprintf(line, sizeof line, "K%d %.6f %.6f 0.01 0.02 %s\n", 101 + i, r * std::cos(t), r * std::sin(t),
                      i == 20 ? "n" : "y");
        text += line;
    }
    return text;
}

TEST_F(ImportColumnsShellTest, TheChosenColumnsReachTheDocumentAndNameTheFlaggedPoints)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinDoc& doc = *app->Document();
    doc.m_shape = Circle;
    doc.m_settings.method = FitMethod::Orthogonal;
    const std::string book = FieldBook();
    const QString path = WriteFile(QStringLiteral("book.txt"), QByteArray::fromStdString(book));

    PointListOptions options;
    {
        CImportPointsDlg dialog(QStringLiteral("book.txt"), book, &options);
        Choose(dialog, "xColumnCombo", 2);
        Choose(dialog, "yColumnCombo", 3);
        Choose(dialog, "nameColumnCombo", 1);
        Choose(dialog, "sxColumnCombo", 4);
        Choose(dialog, "syColumnCombo", 5);
        Choose(dialog, "useColumnCombo", 6);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Shoot(dialog, "import-columns-dialog.png");
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_TRUE(ok->isEnabled()) << dialog.findChild<QLabel*>(QStringLiteral("verdict"))->text().toStdString();
        ok->click();
    }
    prompts.otherFiles = {path};
    prompts.importOptions = options;
    frame.Action(CommandId::FileImportPoints)->trigger();
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();

    ASSERT_EQ(doc.m_points.size(), 48u);
    const PointData& data = doc.m_pointData;
    ASSERT_EQ(data.ids.size(), 24u);
    EXPECT_EQ(data.ids.front(), "K101");
    EXPECT_EQ(data.ids.back(), "K124");
    EXPECT_EQ(doc.PointName(16), QStringLiteral("K117"));
    EXPECT_EQ(data.precision.sx, std::vector<double>(24, 0.01));
    EXPECT_EQ(data.precision.sy, std::vector<double>(24, 0.02));
    ASSERT_EQ(data.used.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(data.Used(i), i != 20) << i;

    ASSERT_NE(doc.Result(), nullptr);
    ASSERT_TRUE(doc.Result()->Solved());
    EXPECT_EQ(doc.Result()->Outliers(), (std::vector<std::int32_t>{1, 8, 16}));
    ResultsPanel& results = *frame.View()->Results();
    QLabel* flagged = results.ValueLabel(QStringLiteral("Flagged points"));
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->text().toStdString(), "3 (points K102, K109, K117)");

    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    Shoot(frame, "import-columns-window.png");
}

} // namespace
