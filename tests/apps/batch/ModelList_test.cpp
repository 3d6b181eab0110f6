#include "ModelList.h"

#include "QtPrinters.h"
#include "TemporaryFolder.h"

#include <QDir>

#include <set>

namespace {

class ModelListTest : public TemporaryFolderTest
{
protected:
    // Writes bytes bytes to the file name, making its folders.
    QString model(const QString& name, int bytes = 10)
    {
        QDir(dir.path()).mkpath(QFileInfo(name).path());
        return writeFile(name, QByteArray(bytes, 'x'));
    }
    static QStringList outputs(const ModelList& list)
    {
        QStringList o;
        for (const ModelList::Model& m : list.models())
            o << m.output;
        return o;
    }
    std::optional<ModelList> read(const QString& source, const QString& out, QString* error = nullptr,
                                  bool* refused = nullptr)
    {
        QString e;
        bool r = false;
        std::optional<ModelList> list =
            ModelList::read(source, out, error ? error : &e, refused ? refused : &r);
        return list;
    }
};

// A folder is searched with its subfolders for model files of every suffix, leaving out the output folder
// inside it (a resubmitted job must not colour its own outputs) and files of other kinds; each output keeps
// its path under the folder with the suffix the batch command writes.
TEST_F(ModelListTest, AFolderGivesItsModelsUnderTheirRelativePaths)
{
    model("survey/b.ply", 30);
    model("survey/a/x.LAS", 20);
    model("survey/a/deeper/p.xyz");
    model("survey/c.laz");
    model("survey/notes.txt.bak");
    model("survey/out/old.ply");
    const std::optional<ModelList> list = read(path("survey"), path("survey/out"));
    ASSERT_TRUE(list);
    EXPECT_EQ(outputs(*list), QStringList({"a/deeper/p.xyz", "a/x.las", "b.ply", "c.las"}));
    EXPECT_EQ(list->models()[0].path, path("survey/a/deeper/p.xyz"));
    EXPECT_EQ(list->models()[2].bytes, 30u);
    EXPECT_EQ(list->models()[2].modified, QFileInfo(path("survey/b.ply")).lastModified().toMSecsSinceEpoch());
}

// A list file's relative paths are taken from its folder; blank lines and carriage returns are skipped; the
// outputs go under their paths relative to the list's folder, or to the deepest folder holding all of them
// when some lie outside it. A model that does not exist stays in the list with no bytes, to fail when its
// share colours it.
TEST_F(ModelListTest, AListFileGivesItsModelsRelativeToItsFolder)
{
    model("lists/tiles/t1.las");
    model("lists/tiles/sub/t2.ply");
    model("elsewhere/t3.las");
    writeFile("lists/inside.txt",
              "tiles/t1.las\r\n\n   \ntiles/sub/t2.ply\r\n" + path("lists/tiles/gone.las").toUtf8() + "\n");
    writeFile("lists/outside.txt", "tiles/t1.las\n../elsewhere/t3.las\n");
    const std::optional<ModelList> inside = read(path("lists/inside.txt"), path("out"));
    ASSERT_TRUE(inside);
    EXPECT_EQ(outputs(*inside), QStringList({"tiles/gone.las", "tiles/sub/t2.ply", "tiles/t1.las"}));
    EXPECT_EQ(inside->models()[0].bytes, 0u);
    const std::optional<ModelList> outside = read(path("lists/outside.txt"), path("out"));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outputs(*outside), QStringList({"elsewhere/t3.las", "lists/tiles/t1.las"}));
}

// What the list cannot give is refused before anything is coloured, with a message naming the files; an
// unreadable list is not a usage error.
TEST_F(ModelListTest, RefusesListsThatCannotBeColouredWhole)
{
    model("twins/a.las");
    model("twins/a.laz");
    model("plain/a.las");
    model("empty/readme.md");
    writeFile("twice.txt", path("plain/a.las").toUtf8() + "\n" + path("plain/a.las").toUtf8() + "\n");
    writeFile("blank.txt", "\n\n");
    struct Case
    {
        const char* what;
        QString source;
        QString out;
        QString message;
        bool refused;
    };
    const Case cases[] = {
        {"two suffixes of one name", path("twins"), path("out"),
         path("twins/a.las") + " and " + path("twins/a.laz") + " would both be written to " +
             path("out/a.las"),
         true},
        {"one model twice", path("twice.txt"), path("out"),
         path("plain/a.las") + " and " + path("plain/a.las") + " would both be written to " +
             path("out/plain/a.las"),
         true},
        {"output over input", path("plain"), path("plain"),
         path("plain/a.las") + " would be written over itself", true},
        {"a folder without models", path("empty"), path("out"),
         "no model to colour: the folder " + path("empty") + " and its subfolders hold no *.ply", true},
        {"a list without models", path("blank.txt"), path("out"),
         "no model to colour: the list " + path("blank.txt") + " names none", true},
        {"no list", path("missing.txt"), path("out"), "cannot read the list " + path("missing.txt") + ": ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        bool refused = !c.refused;
        EXPECT_FALSE(read(c.source, c.out, &error, &refused));
        EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
        EXPECT_EQ(refused, c.refused);
    }
}

// The shares of a list part it: every model in exactly one share, each share sorted by path.
TEST_F(ModelListTest, TheSharesPartTheList)
{
    for (int m = 0; m < 23; ++m)
        model(QStringLiteral("tiles/t%1.las").arg(m, 2, 10, QLatin1Char('0')), 100 + 37 * (m % 5));
    const std::optional<ModelList> list = read(path("tiles"), path("out"));
    ASSERT_TRUE(list);
    std::multiset<QString> seen;
    for (int s = 1; s <= 5; ++s) {
        const std::vector<ModelList::Model> share = list->share(Share(s, 5));
        EXPECT_TRUE(std::is_sorted(share.begin(), share.end(),
                                   [](const auto& a, const auto& b) { return a.path < b.path; }));
        for (const ModelList::Model& m : share)
            seen.insert(m.path);
    }
    EXPECT_EQ(seen.size(), list->models().size());
    EXPECT_EQ(std::set<QString>(seen.begin(), seen.end()).size(), seen.size());
}

} // namespace
