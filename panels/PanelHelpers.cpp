#include "PanelHelpers.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

// Registers the compiled-in icons. It has to be called from outside any namespace, and in a static library
// the explicit call is also what links the resource data into the final binary.
static void initIconResources()
{
    Q_INIT_RESOURCE(vomex_icons);
}

void fixSize(QWidget* widget, int width, int height)
{
    widget->resize(width, height);
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

QPushButton* makeButton(const QString& text, QWidget* parent, int width, int height)
{
    auto* button = new QPushButton(text, parent);
    fixSize(button, width, height);
    return button;
}

QPixmap iconPixmap(const QString& path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        static const bool registered = (initIconResources(), true);
        Q_UNUSED(registered);
        pixmap = QPixmap(QStringLiteral(":/") + path);
    }
    return pixmap;
}

void insertListEntry(QListWidget* list, int row, const QPixmap& pixmap, const QString& text)
{
    // QListWidget would put an entry with a negative row at the top.
    list->insertItem(row < 0 ? list->count() : row, new QListWidgetItem(QIcon(pixmap), text));
}
