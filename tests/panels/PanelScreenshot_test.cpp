// Renders the settings panel and the texture library window offscreen, keeps the pictures as PNG files in
// panel-screenshots/ beside the test binary (in the build tree), and checks that every list entry shows its
// icon.
#include "PanelFixtures.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

QString screenshotPath(const QString& name)
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath("panel-screenshots");
    return dir.filePath("panel-screenshots/" + name + ".png");
}

void render(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_TRUE(picture.save(screenshotPath(name))) << name.toStdString();
}

// Pixels of each entry's row that its icon changes. The entry is scrolled into view and drawn once as it is
// and once with its icon replaced by a transparent one of the same size, so the layout is the same and only
// the picture differs.
std::vector<int> iconPixels(QListWidget* list)
{
    std::vector<int> changed;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QApplication::processEvents();
        const QImage shown = list->grab().toImage();
        const QIcon icon = item->icon();
        const QList<QSize> sizes = icon.availableSizes();
        QPixmap transparent(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
        transparent.fill(Qt::transparent);
        item->setIcon(QIcon(transparent));
        QApplication::processEvents();
        const QImage blank = list->grab().toImage();
        item->setIcon(icon);
        const QRect rect = list->visualItemRect(item).translated(list->viewport()->pos()) & shown.rect();
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += shown.pixel(x, y) != blank.pixel(x, y);
        changed.push_back(count);
    }
    list->scrollToTop();
    return changed;
}

void expectEveryEntryShowsItsIcon(QListWidget* list)
{
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    const std::vector<int> changed = iconPixels(list);
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->text();
        EXPECT_FALSE(list->item(row)->icon().isNull()) << text.toStdString();
        // The smallest picture, a 12 x 12 preview, changes dozens of pixels even where half of it matches the
        // list's background.
        EXPECT_GE(changed[row], 30) << list->objectName().toStdString() << " " << text.toStdString();
    }
}

TEST(PanelScreenshot, SettingsPanelListsShowTheirIcons)
{
    SettingsPanel settings;
    settings.panel.show();
    auto* tabs = settings.panel.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const char* const lists[] = {nullptr, "primitiveList", "textureList", "operatorList"};
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        render(&settings.panel, "settings-" + tabs->tabText(page));
        if (lists[page])
            expectEveryEntryShowsItsIcon(childNamed<QListWidget>(&settings.panel, lists[page]));
    }
}

TEST(PanelScreenshot, TextureWindowListShowsItsIcons)
{
    SettingsPanel settings;
    TextureConfigurationWidget* window = SettingsPanel::textureWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    auto* kinds = childNamed<QListWidget>(window, "typeList");
    ASSERT_NE(kinds, nullptr);
    render(window, "texture-window-simple-color");
    kinds->setCurrentRow(1);
    render(window, "texture-window-perlin-noise");
    expectEveryEntryShowsItsIcon(kinds);
}

} // namespace
