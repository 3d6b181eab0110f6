#pragma once

#include <QString>

class QListWidget;
class QPixmap;
class QPushButton;
class QWidget;

// Sizing helpers shared by every configuration panel: the panels use fixed pixel sizes throughout.

// Resizes widget to width x height and pins its minimum and maximum size to the same values.
void fixSize(QWidget* widget, int width, int height);

// A new push button with text, owned by parent, fixed to width x height.
QPushButton* makeButton(const QString& text, QWidget* parent, int width, int height);

// The picture of an icon file given by a path relative to the current directory ("Resources/..."). When the
// file cannot be read there, the copy compiled into the panels library is used, so lists never lose their
// pictures because the editor was started from another directory. Null only for a path that is neither.
QPixmap iconPixmap(const QString& path);

// Inserts an entry (pixmap, text) into list before row; a negative row appends. The entry does not become
// current.
void insertListEntry(QListWidget* list, int row, const QPixmap& pixmap, const QString& text);
