// Saving the document: onto a file someone else changed meanwhile, as long
// work that can be cancelled, and what the modified flag says after it.
#include "document/CHalvemorrinDoc.h"
#include "document/FileStamp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <utime.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Moves the file's modification time a few seconds back, as a copy that
// keeps times or a slow clock would leave it.
void SetOlderTime(const QString& path, int seconds)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    struct utimbuf times {};
    times.actime = info.st_atime;
    times.modtime = info.st_mtime - seconds;
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// The stamps' hash: cut anywhere the same bytes hash the same, and a change
// of any one byte, or of the length alone, shows.
TEST(FileHasher, DependsOnEveryByteAndNotOnThePieces)
{
    std::string bytes(101, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('0' + i % 10);
    const auto hashOf = [](std::string_view text, std::size_t piece) {
        FileHasher hasher;
        for (std::size_t at = 0; at < text.size(); at += piece)
            hasher.Add(text.substr(at, piece));
        return hasher.Result();
    };
    const QByteArray whole = hashOf(bytes, bytes.size());
    for (const std::size_t piece : {1, 3, 7, 31, 32, 33, 64, 100})
        EXPECT_EQ(hashOf(bytes, piece), whole) << piece;

    QSet<QByteArray> seen{whole};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string changed = bytes;
        changed[i] = char(changed[i] ^ 0x01);
        seen.insert(hashOf(changed, 5));
    }
    for (std::size_t n = 0; n < 70; ++n)
        seen.insert(hashOf(std::string(n, '\0'), 4));
    EXPECT_EQ(seen.size(), 1 + 101 + 70);
}

// Two windows' documents on one folder; the overwrite question is answered
// from a list and every question asked is kept.
class SaveTest : public ::testing::Test {
protected:
    SaveTest()
    {
        for (CHalvemorrinDoc* d : {&doc, &other}) {
            d->SetErrorHook([this](const QString& text) { errors << text; });
            d->SetOverwriteChangedFilePrompt([this](const QString& question) {
                questions << question;
                if (answers.empty()) {
                    ADD_FAILURE() << "unexpected question: " << question.toStdString();
                    return false;
                }
                const bool answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            });
        }
        path = dir.filePath("points.txt");
        Write(path, "3\n0,1\n1,3\n2,5\n");
    }

    QTemporaryDir dir;
    QString path;
    CHalvemorrinDoc doc;
    CHalvemorrinDoc other;
    QStringList errors;
    QStringList questions;
    std::vector<bool> answers;
};

struct DiskChange {
    const char* name;
    // What happens to the file between doc's open and its save.
    std::function<void(CHalvemorrinDoc& other, const QString& path)> change;
    bool asks;
};

void PrintTo(const DiskChange& c, std::ostream* os) { *os << c.name; }

const DiskChange kDiskChanges[] = {
    {"NothingHappened", [](CHalvemorrinDoc&, const QString&) {}, false},
    {"AnotherWindowSaved",
     [](CHalvemorrinDoc& other, const QString& path) {
         ASSERT_TRUE(other.OnOpenDocument(path));
         ASSERT_TRUE(other.AddObservation(3, 7));
         ASSERT_TRUE(other.OnSaveDocument(path));
     },
     true},
    // The same size and new bytes: only their hash tells.
    {"SameSizeOtherBytes", [](CHalvemorrinDoc&, const QString& path) { Write(path, "3\n0,1\n1,3\n2,6\n"); }, true},
    {"SameSizeOtherBytesOlderTime",
     [](CHalvemorrinDoc&, const QString& path) {
         Write(path, "3\n0,1\n1,3\n2,6\n");
         SetOlderTime(path, 5);
     },
     true},
    {"Truncated", [](CHalvemorrinDoc&, const QString& path) { Write(path, ""); }, true},
    // The same bytes again, or only a new time: nothing to lose.
    {"TouchedOnly", [](CHalvemorrinDoc&, const QString& path) { SetOlderTime(path, 5); }, false},
    {"RewrittenWithTheSameBytes",
     [](CHalvemorrinDoc&, const QString& path) {
         const QByteArray bytes = ReadAll(path);
         ASSERT_TRUE(QFile::remove(path));
         Write(path, bytes);
         SetOlderTime(path, 3);
     },
     false},
    {"Deleted", [](CHalvemorrinDoc&, const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false},
};

class DiskChangeTest : public SaveTest, public ::testing::WithParamInterface<DiskChange> {};

// Save onto the file the document opened asks first when someone has
// changed it since; Cancel keeps their file and the document's changes.
TEST_P(DiskChangeTest, SaveAsksBeforeOverwritingAChangedFile)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        Write(path, "3\n0,1\n1,3\n2,5\n");
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_TRUE(doc.AddObservation(4, 9));
        GetParam().change(other, path);
        const QByteArray theirs = ReadAll(path);
        questions.clear();
        answers = {overwrite};

        const bool saved = doc.OnSaveDocument(path);
        ASSERT_EQ(questions.size(), GetParam().asks ? 1 : 0);
        if (GetParam().asks) {
            EXPECT_TRUE(questions[0].contains(path)) << questions[0].toStdString();
            EXPECT_TRUE(questions[0].contains("changed on disk since it was opened")) << questions[0].toStdString();
        }
        if (GetParam().asks && !overwrite) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(doc.WasCancelled());
            EXPECT_EQ(ReadAll(path), theirs);
            EXPECT_TRUE(doc.IsModified());
        } else {
            EXPECT_TRUE(saved);
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(ReadAll(path), "4\n0,1\n1,3\n2,5\n4,9\n");
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        if (!GetParam().asks)
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, DiskChangeTest, ::testing::ValuesIn(kDiskChanges),
                         [](const ::testing::TestParamInfo<DiskChange>& info) { return info.param.name; });

// What the document itself wrote is what it compares with next: its own
// saves never ask, another's after them does, and Save As onto another file
// never asks.
TEST_F(SaveTest, TheDocumentsOwnSaveIsTheNewReference)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.AddObservation(4, 9));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_TRUE(doc.AddObservation(5, 11));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_TRUE(questions.isEmpty());

    ASSERT_TRUE(other.OnOpenDocument(path));
    ASSERT_TRUE(other.RemoveObservation(0, 1));
    ASSERT_TRUE(other.OnSaveDocument(path));
    const QByteArray theirs = ReadAll(path);
    ASSERT_TRUE(doc.AddObservation(6, 13));
    answers = {false};
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("since it was saved")) << questions[0].toStdString();
    EXPECT_EQ(ReadAll(path), theirs);

    // Elsewhere: written without a question; from then on that file is the
    // one compared with.
    const QString elsewhere = dir.filePath("copy.txt");
    EXPECT_TRUE(doc.OnSaveDocument(elsewhere));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(ReadAll(elsewhere), "6\n0,1\n1,3\n2,5\n4,9\n5,11\n6,13\n");
    EXPECT_EQ(ReadAll(path), theirs);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Without anyone to ask, a changed file is kept and the document says why.
TEST_F(SaveTest, WithoutAPromptAChangedFileIsKept)
{
    CHalvemorrinDoc lone;
    lone.SetErrorHook([this](const QString& text) { errors << text; });
    ASSERT_TRUE(lone.OnOpenDocument(path));
    ASSERT_TRUE(lone.AddObservation(4, 9));
    Write(path, "1\n7,7\n");
    EXPECT_FALSE(lone.OnSaveDocument(path));
    EXPECT_EQ(ReadAll(path), "1\n7,7\n");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("changed on disk")) << errors[0].toStdString();
    EXPECT_TRUE(lone.IsModified());
}

// A line a point: 0,0.5 1,1.5 ... as text, written independently of the
// program's number formatting (every value has an exact short form).
std::vector<double> ManyPoints(std::size_t count)
{
    std::vector<double> points;
    points.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        points.push_back(double(i));
        points.push_back(double(i) + 0.5);
    }
    return points;
}

// The save is long work: through the runner, with its progress counting
// the lines; a Cancel before it wrote everything leaves the old file and
// the document modified, and says nothing of success.
TEST_F(SaveTest, ASaveIsLongWorkThatCanBeCancelled)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const QByteArray old = ReadAll(path);
    constexpr std::size_t kCount = 300000;
    ASSERT_TRUE(doc.AddPoints(ManyPoints(kCount), "Paste"));
    ASSERT_TRUE(doc.IsModified());
    const std::size_t lines = doc.m_points.size() / 2 + 1;

    QStringList titles;
    bool cancelLate = false;
    bool wasBusy = false;
    bool timedOut = false;
    WorkProgress::State last;
    doc.SetWorkRunner([&](const QString& title, WorkProgress& progress, const std::function<void()>& work) {
        titles << title;
        wasBusy = doc.IsBusy();
        if (cancelLate) {
            work();
            progress.Cancel();
            last = progress.Current();
            return;
        }
        // Cancel once the first piece has gone out.
        std::thread worker(work);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (progress.Current().done == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        timedOut = progress.Current().done == 0;
        progress.Cancel();
        worker.join();
        last = progress.Current();
    });
    QSignalSpy modifiedSignals(&doc, &CHalvemorrinDoc::modifiedChanged);
    QSignalSpy pathSignals(&doc, &CHalvemorrinDoc::pathNameChanged);

    // Save As onto a new file and Save onto the old one alike.
    const QString target = dir.filePath("new.txt");
    for (const QString& into : {path, target}) {
        SCOPED_TRACE(into.toStdString());
        EXPECT_FALSE(doc.OnSaveDocument(into));
        EXPECT_FALSE(timedOut);
        EXPECT_TRUE(doc.WasCancelled());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_GT(last.done, 0);
        EXPECT_LT(last.done, std::int64_t(lines));
        EXPECT_EQ(last.total, std::int64_t(lines));
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(modifiedSignals.count(), 0);
    EXPECT_EQ(pathSignals.count(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(wasBusy);
    EXPECT_EQ(titles, QStringList({"Save", "Save"}));

    // A Cancel after the last byte is too late: the file holds the points,
    // and the save says so.
    cancelLate = true;
    EXPECT_TRUE(doc.OnSaveDocument(target));
    EXPECT_FALSE(doc.WasCancelled());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), target);
    EXPECT_EQ(last.done, std::int64_t(lines));
    QByteArray expected = QByteArray::number(qulonglong(kCount + 3)) + "\n0,1\n1,3\n2,5\n";
    for (std::size_t i = 0; i < kCount; ++i)
        expected += QByteArray::number(qulonglong(i)) + "," + QByteArray::number(qulonglong(i)) + ".5\n";
    EXPECT_TRUE(ReadAll(target) == expected);
}

// Another operation's work runs: Save is refused and writes nothing.
TEST_F(SaveTest, NoSaveWhileOtherWorkRuns)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.AddObservation(4, 9));
    bool refused = false;
    doc.SetWorkRunner([&](const QString&, WorkProgress&, const std::function<void()>& work) {
        refused = !doc.OnSaveDocument(path);
        work();
    });
    doc.m_shape = Circle;
    ASSERT_TRUE(doc.RunAdjustment());
    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadAll(path), "3\n0,1\n1,3\n2,5\n");
    EXPECT_TRUE(doc.IsModified());
}

} // namespace
