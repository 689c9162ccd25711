// The wiring pictures from any working folder: the working folder, then the program's folder,
// then the installed share/kestrin.
#include <QCoreApplication>
#include <QLabel>

#include "AppFixture.h"
#include "Pictures.h"

namespace kestrin::test {
namespace {

using Pictures = AppFixture;

// The files are put in from the last folder to the first, so each step shows that an earlier
// folder wins over the ones that already hold the name. Put in the other way round, the answer
// would stay the same after the first file and prove nothing.
TEST_F(Pictures, LookupOrder) {
    const QDir root(Path(QString()));
    for (const char* folder : {"work", "bin", "share"}) {
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    }
    // An empty file is enough, since the lookup goes by name and nothing here decodes the picture.
    const auto put = [&](const char* folder) {
        QFile file(root.filePath(QString::fromLatin1(folder) + QStringLiteral("/kestrin_1.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QStringList folders = {root.filePath("work"), root.filePath("bin"),
                                 root.filePath("share")};
    EXPECT_EQ(FindPicture(QStringLiteral("kestrin_1.jpg"), folders), QString());
    put("share");
    EXPECT_EQ(FindPicture(QStringLiteral("kestrin_1.jpg"), folders),
              root.filePath("share/kestrin_1.jpg"));
    put("bin");
    EXPECT_EQ(FindPicture(QStringLiteral("kestrin_1.jpg"), folders),
              root.filePath("bin/kestrin_1.jpg"));
    put("work");
    EXPECT_EQ(FindPicture(QStringLiteral("kestrin_1.jpg"), folders),
              root.filePath("work/kestrin_1.jpg"));
    EXPECT_EQ(FindPicture(QStringLiteral("kestrin_2.jpg"), folders), QString());

    const QString program = QCoreApplication::applicationDirPath();
    EXPECT_EQ(PictureFolders(),
              QStringList({".", program, QDir::cleanPath(program + "/../share/kestrin")}));
}

TEST_F(Pictures, WindowStartedInAnotherFolderFindsTheInstalledPictures) {
    TForm1& f = StartForm(); // nothing in the working folder, nor beside the test program
    // Missing pictures are told in one message, which is cleared below so that only the later
    // lookups count.
    ASSERT_EQ(prompts.Messages.size(), 1u);
    const QDir installed(Path(QStringLiteral("share/kestrin")));
    ASSERT_TRUE(installed.mkpath("."));
    // The pictures land in the working folder, so it is moved for the writing and then moved back,
    // which leaves "." without any.
    QDir::setCurrent(installed.path());
    WriteBothPictures();
    QDir::setCurrent(Path(QString()));
    f.PictureSearch = {QStringLiteral("."), Path(QStringLiteral("bin")), installed.path()};

    prompts.Messages.clear();
    // The window starts on AT24C02, so going to another chip first makes the second selection a
    // real change.
    f.SelectChip(*FindChip("SDA2516"));
    f.SelectChip(*FindChip("AT24C02"));
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_FALSE(f.Image1->pixmap().isNull());
}

} // namespace
} // namespace kestrin::test
