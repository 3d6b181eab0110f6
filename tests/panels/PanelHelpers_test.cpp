#include "PanelHelpers.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const iconFiles[] = {
    "VomexSphereIcon.png",      "VomexConvolutionIcon.png", "VomexRbfIcon.png",
    "VomexBlockIcon.png",       "VomexUnionIcon.png",       "VomexColorIcon.png",
    "VomexPerlinNoiseIcon.png", "VomexToolIcon.png",        "VomexToolIcon_disabled.png",
};

// Runs the rest of a test from another current directory, and goes back afterwards.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString& path) : previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentDirectory() { QDir::setCurrent(previous); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    QString previous;
};

TEST(PanelHelpers, FixSizePinsTheSizeAndMakeButtonUsesIt)
{
    QWidget parent;
    QPushButton* button = makeButton("load", &parent, 50, 20);
    EXPECT_EQ(button->parentWidget(), &parent);
    EXPECT_EQ(button->text(), "load");
    EXPECT_EQ(button->size(), QSize(50, 20));
    EXPECT_EQ(button->minimumSize(), QSize(50, 20));
    EXPECT_EQ(button->maximumSize(), QSize(50, 20));
    fixSize(&parent, 240, 120);
    EXPECT_EQ(parent.size(), QSize(240, 120));
    EXPECT_EQ(parent.minimumSize(), parent.maximumSize());
}

TEST(PanelHelpers, IconsComeFromTheFilesBesideTheEditorOrFromTheBuiltInCopies)
{
    const QDir shipped(VOMEX_RESOURCES_DIR);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    CurrentDirectory cd(elsewhere.path()); // no Resources/ here: the built-in copies answer
    for (const char* file : iconFiles) {
        const QImage builtIn = iconPixmap(QString("Resources/") + file).toImage();
        const QImage onDisk(shipped.filePath(file));
        ASSERT_FALSE(builtIn.isNull()) << file;
        ASSERT_FALSE(onDisk.isNull()) << file;
        // A pixmap holds premultiplied pixels, so compare in that form.
        EXPECT_EQ(builtIn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  onDisk.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << file;
    }
    EXPECT_TRUE(iconPixmap("Resources/NoSuchIcon.png").isNull());
}

TEST(PanelHelpers, IconFileInTheCurrentDirectoryWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Resources"));
    QImage replacement(3, 3, QImage::Format_ARGB32);
    replacement.fill(Qt::magenta);
    ASSERT_TRUE(replacement.save(dir.filePath("Resources/VomexSphereIcon.png")));
    CurrentDirectory cd(dir.path());
    const QImage icon = iconPixmap("Resources/VomexSphereIcon.png").toImage();
    EXPECT_EQ(icon.size(), QSize(3, 3));
    EXPECT_EQ(icon.pixelColor(1, 1), QColor(Qt::magenta));
    EXPECT_FALSE(iconPixmap("Resources/VomexBlockIcon.png").isNull()); // the others still come built in
}

TEST(PanelHelpers, ListEntriesGoBeforeTheirRowOrAtTheEndForANegativeRow)
{
    QListWidget list;
    insertListEntry(&list, 0, QPixmap(), "b");
    insertListEntry(&list, 0, QPixmap(), "a");
    insertListEntry(&list, -1, QPixmap(), "c");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "a");
    EXPECT_EQ(list.item(1)->text(), "b");
    EXPECT_EQ(list.item(2)->text(), "c");
    EXPECT_EQ(list.currentItem(), nullptr);
}

} // namespace
