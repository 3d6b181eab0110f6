#include "ColorButton.h"

#include "PanelHelpers.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

QPushButton* makeColorButton(QWidget* parent, const QString& text, const QColor& color)
{
    auto* button = new QPushButton(text, parent);
    paintColorButton(button, color);
    // After the swatch, which is part of what the button needs.
    setMinimumDesignSize(button, 20, 20);
    return button;
}

ColorRow makeColorRow(QWidget* parent, const QString& text, const QString& name, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    QPushButton* button = makeColorButton(parent, QString(), color);
    button->setObjectName(name);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(button);
    return {row, button};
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
