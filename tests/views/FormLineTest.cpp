// The form's plot of a north-south line: the orthogonal method's line is
// drawn from its bearing on screen and in the copy that Export and Print
// draw; the condition method's from its gradient, as always.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "document/CHalvemorrinDoc.h"
#include "document/ReportSink.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"
#include "ViewsTestSupport.h"

namespace {

class QuietSink : public ReportSink {
public:
    void ClearReport() override {}
    void AppendReportLine(const std::string&) override {}
};

TEST(FormLine, TheOrthogonalNorthSouthLineIsDrawnOnScreenAndInItsCopies)
{
    QuietSink sink;
    CHalvemorrinDoc doc;
    doc.SetReportSink(&sink);
    CHalvemorrinView view(&doc);
    view.resize(1000, 600);
    view.show();
    view.OnInitialUpdate();

    for (int i = 0; i < 8; ++i) {
        doc.m_points.push_back(7.5);
        doc.m_points.push_back(i * 1.5);
    }
    doc.m_settings.method = FitMethod::Orthogonal;
    doc.m_shape = Line;
    doc.RunAdjustment();
    ASSERT_TRUE(doc.Result() && doc.Result()->Solved());
    ASSERT_TRUE(std::isnan(doc.Result()->Solution()[0]));
    const std::optional<LineBearing>& shown = view.Plot()->Renderer().LineShown();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->bearing, doc.Result()->BearingOfLine()->bearing);

    // The picture for files and paper draws it down its column.
    const PlotRenderer picture = view.Plot()->Picture();
    ASSERT_TRUE(picture.LineShown().has_value());
    const QRect client(QPoint(0, 0), view.Plot()->PictureSize());
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        picture.Paint(painter, client);
    }
    const int column = picture.WorldToClient(7.5, 0).x();
    const QRect data = PlotRenderer::DataArea(client).adjusted(1, 1, -1, -1);
    int inked = 0;
    for (int y = data.top(); y <= data.bottom(); ++y) {
        bool ink = false;
        for (int x = column - 1; x <= column + 1; ++x) {
            const QRgb p = image.pixel(x, y);
            ink = ink || (qRed(p) < 200 && std::abs(qRed(p) - qBlue(p)) <= 10 && std::abs(qRed(p) - qGreen(p)) <= 10);
        }
        inked += ink ? 1 : 0;
    }
    EXPECT_GT(inked, data.height() * 3 / 4);

    // The condition method has no bearing to draw from.
    doc.m_points = {0, 0, 1, 1.1, 2, 1.9, 3, 3.05};
    doc.m_settings.method = FitMethod::Condition;
    doc.RunAdjustment();
    EXPECT_FALSE(view.Plot()->Renderer().LineShown().has_value());
}

} // namespace
