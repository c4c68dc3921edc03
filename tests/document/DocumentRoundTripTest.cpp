// A points file with a columns line, opened and saved with no change, keeps
// every point's name, precision, group and use flag: written in the order
// the writer uses, it comes back byte for byte; in another order or form
// (one sigma, a correlation) it comes back as the same data, and saving
// that again changes nothing.
#include "document/CHalvemorrinDoc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "tests/document/FakeReportSink.h"

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class RoundTripTest : public ::testing::Test {
protected:
    // Opens `path` in a fresh document and saves it as `saved`.
    bool OpenAndSave(const QString& path, const QString& saved, PointData& data)
    {
        CHalvemorrinDoc doc;
        doc.SetReportSink(&sink);
        doc.SetErrorHook([this](const QString& text) { errors += text.toStdString() + "\n"; });
        if (!doc.OnOpenDocument(path) || !doc.OnSaveDocument(saved))
            return false;
        data = doc.m_pointData;
        return true;
    }

    QTemporaryDir dir;
    FakeReportSink sink;
    std::string errors;
};

TEST_F(RoundTripTest, DeclaredColumnsComeBackAsTheyWere)
{
    const struct Case {
        const char* name;
        QByteArray file;
        // What the save writes; empty: the file as it was.
        QByteArray saved;
    } cases[] = {
        {"names with blanks, the separator, quotes and other scripts; groups; a point left out",
         "6\n# columns: x y id group use\n1,7,\"P 1\",A,1\n2,6,\"P,2\",A,1\n5,8,\xc3\x98st-3,\xe5\x8c\x97,1\n"
         "7,7,\"say \"\"hi\"\"\",B,0\n9,5,P5,\"\",1\n",
         {}},
        {"a covariance", "4\n# columns: x y sx sy sxy\n1,7,0.1,0.3,0.01\n2,6,0.1,0.3,-0.01\n5,8,0.2,0.2,0\n", {}},
        {"names that are not the points' numbers in order", "4\n# columns: x y id\n1,7,3\n2,6,2\n5,8,1\n", {}},
        {"one sigma is both standard deviations", "4\n# columns: x y s\n1,7,0.1\n2,6,0.25\n5,8,3e-3\n",
         "4\n# columns: x y sx sy\n1,7,0.1,0.1\n2,6,0.25,0.25\n5,8,0.003,0.003\n"},
        {"columns in another order and a group's quotes it does not need",
         "3\n# columns: x y use ID group\n1,7,no,K1,\"west\"\n2,6,yes,K2,east\n",
         "3\n# columns: x y id group use\n1,7,K1,west,0\n2,6,K2,east,1\n"},
        {"names that are the numbers and every point used carry nothing", "4\n# columns: x y id use\n1,7,1,1\n2,6,2,1\n5,8,3,1\n",
         "3\n1,7\n2,6\n5,8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in.txt"));
        const QString saved = dir.filePath(QStringLiteral("saved.txt"));
        const QString again = dir.filePath(QStringLiteral("again.txt"));
        ASSERT_TRUE(WriteAll(path, c.file));
        PointData first;
        PointData second;
        ASSERT_TRUE(OpenAndSave(path, saved, first)) << errors;
        EXPECT_EQ(ReadAll(saved), c.saved.isEmpty() ? c.file : c.saved);
        ASSERT_TRUE(OpenAndSave(saved, again, second)) << errors;
        EXPECT_EQ(ReadAll(again), ReadAll(saved));
        EXPECT_EQ(second.groups, first.groups);
        // An empty list of flags is every point used.
        for (std::size_t i = 0; i < std::max(first.used.size(), second.used.size()); ++i)
            EXPECT_EQ(second.Used(i), first.Used(i)) << "point " << i;
        EXPECT_EQ(second.precision.sx, first.precision.sx);
        EXPECT_EQ(second.precision.sy, first.precision.sy);
        EXPECT_EQ(second.precision.sxy, first.precision.sxy);
    }
    EXPECT_TRUE(errors.empty()) << errors;
}

// A correlation is kept as the covariance it stands for, r sx sy.
TEST_F(RoundTripTest, ACorrelationIsSavedAsItsCovariance)
{
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    ASSERT_TRUE(WriteAll(path, "3\n# columns: x y rxy sx sy\n1,7,0.5,0.1,0.2\n2,6,-0.25,0.4,0.2\n"));
    PointData data;
    ASSERT_TRUE(OpenAndSave(path, dir.filePath(QStringLiteral("saved.txt")), data)) << errors;
    ASSERT_EQ(data.precision.sxy.size(), 2u);
    EXPECT_DOUBLE_EQ(data.precision.sxy[0], 0.5 * 0.1 * 0.2);
    EXPECT_DOUBLE_EQ(data.precision.sxy[1], -0.25 * 0.4 * 0.2);
    PointData again;
    ASSERT_TRUE(OpenAndSave(dir.filePath(QStringLiteral("saved.txt")), dir.filePath(QStringLiteral("again.txt")), again));
    EXPECT_EQ(again.precision.sxy, data.precision.sxy);
}

} // namespace
