#include "ColorButton.h"

#include "PanelHelpers.h"

#include <QColorDialog>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

QPushButton* makeColorButton(QWidget* parent, const QString& text, const QColor& color)
{
    QPushButton* button = makeButton(text, parent, 20, 20);
    paintColorButton(button, color);
    return button;
}

void paintColorButton(QPushButton* button, const QColor& color)
{
    QPixmap swatch(10, 10);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
}

void pickColor(QPushButton* button, QColor& color)
{
    const QColor chosen = QColorDialog::getColor(color, button->parentWidget());
    // Cancel yields an invalid colour, which would turn the texture black and the swatch blank.
    if (!chosen.isValid())
        return;
    color = chosen;
    paintColorButton(button, color);
}
