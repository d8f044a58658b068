// Opening a scene document: what is refused, with which words, and that
// nothing that is not a regular file can hold the program up.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>
#include <string>

#include "app/document.h"
#include "platform/qt/file_name.h"
#include "scene/scene_document.h"

namespace {

// One row of the table below: a builder that makes something under the test's temporary folder and
// returns the path to open, whether opening must succeed, and a fragment the error text must
// contain when it does not.
struct OpenCase {
    const char* name;
    QByteArray (*make)(const QByteArray& dir);  // returns the path to open
    bool bOpens;
    const char* reason;  // in the error text when refused
};

// A small valid document, written by the program's own writer.
std::string SmallScene()
{
    // The title "Small" is what the test checks on the opened scene after a successful open.
    SceneDocument doc;
    doc.strTitle = "Small";
    SceneShapeData disc;
    disc.kind = SceneShapeKind::Disc;
    disc.ptCenter = POINT{100, 100};
    disc.nRadius = 40;
    doc.shapes.push_back(disc);
    return WriteSceneDocument(doc);
}

// The path bytes go straight to open(2), so a name with bytes that are not UTF-8 is created as
// given. If the open fails, nothing is written but the path is still returned, and a short write
// is not checked.
QByteArray WriteBytes(const QByteArray& path, const std::string& text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        const ssize_t nWritten = ::write(fd, text.data(), text.size());
        static_cast<void>(nWritten);
        ::close(fd);
    }
    return path;
}

QByteArray MakeRegular(const QByteArray& dir)
{
    return WriteBytes(dir + "/small.json", SmallScene());
}

QByteArray MakeNotAScene(const QByteArray& dir)
{
    return WriteBytes(dir + "/plain.shp", "plain text\n");
}

QByteArray MakeEmpty(const QByteArray& dir) { return WriteBytes(dir + "/empty.json", ""); }

QByteArray MakeTooLarge(const QByteArray& dir)
{
    // Valid JSON but for its size: the size is refused before any parsing.
    std::string text = SmallScene();
    // Pads with trailing spaces up to exactly kSceneMaxBytes + 1 bytes, one past the limit. Spaces
    // after the closing brace leave the JSON valid, so only the size can be the reason for
    // refusal.
    text.append(kSceneMaxBytes + 1 - text.size(), ' ');
    return WriteBytes(dir + "/large.json", text);
}

// Nothing is created; only the path is returned.
QByteArray MakeMissing(const QByteArray& dir) { return dir + "/missing.shp"; }

// The missing name carries an escape sequence and a newline; the test then requires the error text
// to hold only printable ASCII.
QByteArray MakeMissingControl(const QByteArray& dir) { return dir + "/gone\x1b[2J\n.shp"; }

QByteArray MakeFolder(const QByteArray& dir)
{
    const QByteArray path = dir + "/folder";
    ::mkdir(path.constData(), 0700);
    return path;
}

QByteArray MakeNotUtf8(const QByteArray& dir)
{
    // The open must still succeed, and PathName must give back these same bytes.
    return WriteBytes(dir + "/bad\xff\xc3(.json", SmallScene());
}

QByteArray MakeFifo(const QByteArray& dir)
{
    // A FIFO with no writer: a blocking open for reading on it would wait for a writer to appear.
    const QByteArray path = dir + "/pipe";
    ::mkfifo(path.constData(), 0600);
    return path;
}

// Lets gtest print a case by its name in failure messages.
void PrintTo(const OpenCase& c, std::ostream* pOut) { *pOut << c.name; }

// Content that does not parse is reported with a line and column position, and an empty file is
// reported the same way.
const OpenCase kCases[] = {
    {"SceneDocument", MakeRegular, true, ""},
    {"NameNotUtf8", MakeNotUtf8, true, ""},
    {"NotASceneDocument", MakeNotAScene, false, ": line 1, column"},
    {"EmptyFile", MakeEmpty, false, ": line 1, column"},
    {"LargerThanADocumentMayBe", MakeTooLarge, false, "is larger than"},
    {"MissingFile", MakeMissing, false, "no such file"},
    {"MissingNameWithControlCharacters", MakeMissingControl, false, "no such file"},
    {"Folder", MakeFolder, false, "is a folder"},
    {"FifoWithoutWriter", MakeFifo, false, "is not a regular file"},
};

class DocumentOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(DocumentOpen, OpensOnlyRegularFilesAndNeverWaits)
{
    const OpenCase& c = GetParam();
    // Each case gets a fresh folder, removed with everything in it when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = c.make(QFile::encodeName(dir.path()));

    CShaperyDemoDoc doc;
    QString strError;
    // The open runs on another thread so that a blocking open shows as a timeout instead of
    // hanging the test. The lambda captures doc and strError by reference.
    auto opened = std::async(
        std::launch::async, [&] { return doc.OnOpenDocument(FileNameFromBytes(path), &strError); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so that the test can report instead of hang.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        // The task still refers to doc and strError on this stack, so it must finish before FAIL
        // returns from the test.
        opened.wait();
        if (fd >= 0) {
            ::close(fd);
        }
        FAIL() << "opening " << path.constData() << " waited for a writer";
    }
    const BOOL bOpened = opened.get();
    // Any nonzero BOOL counts as opened.
    EXPECT_EQ(bOpened != FALSE, c.bOpens) << strError.toStdString();
    if (c.bOpens) {
        EXPECT_EQ(FileNameToBytes(doc.PathName()), path);
        ASSERT_NE(doc.Scene(), nullptr);
        EXPECT_EQ(doc.Scene()->strTitle, "Small");
    } else {
        EXPECT_TRUE(strError.contains(QLatin1String(c.reason))) << strError.toStdString();
        // The name as the terminal may show it: escaped, never raw bytes.
        EXPECT_TRUE(strError.startsWith(FileNameForMessage(FileNameFromBytes(path))))
            << strError.toStdString();
        for (const QChar ch : strError) {
            // Only 0x20 to 0x7E may appear, so neither the newline nor the escape byte from the
            // control-character case may come through.
            EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() < 0x7F) << strError.toStdString();
        }
        // A refused open leaves the document with no path and no scene.
        EXPECT_TRUE(doc.PathName().isEmpty());
        EXPECT_EQ(doc.Scene(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DocumentOpen, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OpenCase>& row) {
                             // The row's name becomes the test's suffix, e.g.
                             // Paths/DocumentOpen.OpensOnlyRegularFilesAndNeverWaits/Folder.
                             return std::string(row.param.name);
                         });

}  // namespace
