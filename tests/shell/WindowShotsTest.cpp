// The main window at the sizes users tried, with the example circle fitted
// as a circle: the points grid shows every column whole. Set
// HALVEMORRIN_SCREENSHOT_DIR to a directory to have the window written
// there as window-circle-WxH.png.
#include "ShellTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QScrollBar>
#include <QTest>

#include "views/CHalvemorrinView.h"
#include "views/PointsGrid.h"

namespace {

class WindowShotsTest : public ShellTest {};

TEST_F(WindowShotsTest, TheExampleCircleShowsEveryColumnAtTheSizesUsersTried)
{
    auto app = Start(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt"));
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinView& view = *frame.View();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    view.ShapeCombo()->setCurrentIndex(Circle);
    QApplication::processEvents();
    ASSERT_EQ(view.PointsGridCtrl()->RowCount(), 24);
    ASSERT_FALSE(view.PointsGridCtrl()->DisplayText(PointsGrid::Residual, 0).isEmpty());

    for (const QSize size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        frame.resize(size);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        EXPECT_EQ(view.PointsGridCtrl()->horizontalScrollBar()->maximum(), 0);
        const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const QString path =
                QDir(dir).filePath(QString("window-circle-%1x%2.png").arg(size.width()).arg(size.height()));
            EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
        }
    }
}

} // namespace
