#pragma once

#include <QString>

class QColor;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The colour swatch buttons of the texture panels: a button of at least 20 x 20 whose icon is a 10 x 10
// square of its colour, and the colour dialog behind it.

// A new swatch button owned by parent, showing colour.
QPushButton* makeColorButton(QWidget* parent, const QString& text, const QColor& color);

// A colour row of a texture panel: a label with text, then a new swatch button showing color, named name;
// both owned by parent, the row by whoever adds it to a layout. The panel connects the button and sets the
// row's margins.
struct ColorRow
{
    QHBoxLayout* layout;
    QPushButton* button;
};
ColorRow makeColorRow(QWidget* parent, const QString& text, const QString& name, const QColor& color);

// Shows color as the button's swatch.
void paintColorButton(QPushButton* button, const QColor& color);

// Opens the modal colour dialog at color, over the button's panel. A chosen colour is stored in color and
// shown on the button; a cancelled dialog leaves both as they were.
void pickColor(QPushButton* button, QColor& color);
