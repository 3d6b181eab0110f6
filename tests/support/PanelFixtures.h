#pragma once

#include "TextureConfigurationWidget.h"
#include "VomexConfigurationWidget.h"
#include "VomexTexture.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

// The tool's part in the texture library: it owns the map and deletes the textures left in it when it ends.
struct TextureLibrary
{
    QMap<QString, VomexTexture*> textures;

    TextureLibrary() = default;
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;
    ~TextureLibrary() { qDeleteAll(textures); }
};

// A settings panel on its own library, torn down in the tool's order: the panel first, then the textures.
struct SettingsPanel
{
    TextureLibrary library;
    VomexConfigurationWidget panel{&library.textures};

    // The texture library window, a top-level window of its own; tests build one settings panel at a time.
    static TextureConfigurationWidget* textureWindow()
    {
        TextureConfigurationWidget* found = nullptr;
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<TextureConfigurationWidget*>(window))
                found = w, ++count;
        EXPECT_EQ(count, 1) << "texture library windows";
        return count == 1 ? found : nullptr;
    }
};

// The child of parent with that object name; fails the test when there is none.
template <class T> T* childNamed(const QObject* parent, const QString& name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << "no child named " << name.toStdString();
    return child;
}

// The push button under parent with that text; fails the test when there is none.
inline QPushButton* buttonLabelled(const QObject* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The colour a swatch button shows.
inline QColor swatchColor(const QPushButton* button)
{
    const QImage swatch = button->icon().pixmap(QSize(10, 10)).toImage();
    return swatch.isNull() ? QColor() : swatch.pixelColor(5, 5);
}

inline QStringList entryTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}
