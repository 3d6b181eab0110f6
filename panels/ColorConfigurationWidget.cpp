#include "ColorConfigurationWidget.h"

#include "ColorButton.h"
#include "SimpleColorTexture.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

ColorConfigurationWidget::ColorConfigurationWidget(QWidget* parent) : AbstractConfigurationWidget(parent)
{
    buildLayout(nameLayout);
}

void ColorConfigurationWidget::buildLayout(QHBoxLayout* nameRow)
{
    setTitle(QStringLiteral("Simple Color"));
    color = QColor(0, 0, 0);

    const ColorRow row =
        makeColorRow(this, QStringLiteral("Current color : "), QStringLiteral("colorButton"), color);
    colorButton = row.button;
    connect(colorButton, &QPushButton::clicked, this, &ColorConfigurationWidget::appearColorDialog);
    QHBoxLayout* colorRow = row.layout;
    colorRow->setContentsMargins(30, 30, 30, 30);
    colorRow->setSpacing(20);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->addLayout(nameRow);
    top->addLayout(colorRow);
    finishLayout(top);
}

VomexTexture* ColorConfigurationWidget::createTexture()
{
    return new SimpleColorTexture(textureName(), ColorAttribute(color));
}

QPixmap ColorConfigurationWidget::texturePixmap()
{
    return preview(color);
}

QPixmap ColorConfigurationWidget::preview(const QColor& color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    return pixmap;
}

void ColorConfigurationWidget::showTexture(const SimpleColorTexture* texture)
{
    color = texture->getColor();
    paintColorButton(colorButton, color);
    setTextureName(texture->getName());
}

void ColorConfigurationWidget::appearColorDialog()
{
    pickColor(colorButton, color);
}
