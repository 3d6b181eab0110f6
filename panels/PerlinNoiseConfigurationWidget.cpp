#include "PerlinNoiseConfigurationWidget.h"

#include "ColorButton.h"
#include "DoubleSpinBox.h"
#include "PerlinNoiseColorTexture.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row layout of a label and its field.
QHBoxLayout* fieldRow(QLabel* label, QWidget* field)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field);
    return row;
}

} // namespace

PerlinNoiseConfigurationWidget::PerlinNoiseConfigurationWidget(QWidget* parent)
    : AbstractConfigurationWidget(parent)
{
    buildLayout(nameLayout);
}

void PerlinNoiseConfigurationWidget::buildLayout(QHBoxLayout* nameRow)
{
    setTitle(QStringLiteral("Perlin Noise"));
    color1 = QColor(0, 0, 0);
    color2 = QColor(255, 255, 255);

    // A colour row whose swatch button opens the dialog through slot.
    const auto colorRow = [this](const QString& text, const QColor& color, const QString& name,
                                 void (PerlinNoiseConfigurationWidget::*slot)(), QPushButton*& button) {
        const ColorRow row = makeColorRow(this, text, name, color);
        button = row.button;
        connect(button, &QPushButton::clicked, this, slot);
        row.layout->setContentsMargins(5, 5, 5, 5);
        return row.layout;
    };
    QHBoxLayout* color1Row = colorRow(QStringLiteral("color1 :"), color1, QStringLiteral("colorButton1"),
                                      &PerlinNoiseConfigurationWidget::appearColorDialog1, colorButton1);
    QHBoxLayout* color2Row = colorRow(QStringLiteral("color2 :"), color2, QStringLiteral("colorButton2"),
                                      &PerlinNoiseConfigurationWidget::appearColorDialog2, colorButton2);

    // Constructor values: minimum, maximum, decimals, step, initial value.
    auto* bound1Label = new QLabel(QStringLiteral("bound 1 : "), this);
    bound1Box = new DoubleSpinBox(0.0, 2.0, 2, 0.01, 0.0, this, QStringLiteral("bound1Box"));
    auto* bound2Label = new QLabel(QStringLiteral("bound 2 : "), this);
    bound2Box = new DoubleSpinBox(0.0, 2.0, 2, 0.01, 0.0, this, QStringLiteral("bound2Box"));
    auto* phaseLabel = new QLabel(QStringLiteral("phase : "), this);
    phaseBox = new DoubleSpinBox(-50.0, 50.0, 2, 0.01, 0.0, this, QStringLiteral("phaseBox"));
    auto* frequencyLabel = new QLabel(QStringLiteral("frequency : "), this);
    frequencyBox = new DoubleSpinBox(-50.0, 50.0, 2, 0.01, 0.0, this, QStringLiteral("frequencyBox"));
    auto* amplitudeLabel = new QLabel(QStringLiteral("amplitude : "), this);
    amplitudeBox = new DoubleSpinBox(-50.0, 50.0, 2, 0.01, 0.0, this, QStringLiteral("amplitudeBox"));

    // The entries' indices are the texture's pattern numbers.
    patternBox = new QComboBox(this);
    patternBox->setObjectName(QStringLiteral("patternBox"));
    patternBox->setEditable(false);
    patternBox->addItems({QStringLiteral("marble"), QStringLiteral("wood"), QStringLiteral("cloud"),
                          QStringLiteral("vscratch"), QStringLiteral("hscratch")});
    patternBox->setCurrentIndex(0);

    auto* grid = new QGridLayout;
    grid->addLayout(fieldRow(bound1Label, bound1Box), 0, 0);
    grid->addLayout(fieldRow(phaseLabel, phaseBox), 0, 1);
    grid->addLayout(fieldRow(bound2Label, bound2Box), 1, 0);
    grid->addLayout(fieldRow(amplitudeLabel, amplitudeBox), 1, 1);
    grid->addWidget(patternBox, 2, 0);
    grid->addLayout(fieldRow(frequencyLabel, frequencyBox), 2, 1);
    grid->addLayout(color1Row, 3, 0);
    grid->addLayout(color2Row, 3, 1);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(5, 5, 5, 5);
    top->addLayout(nameRow);
    top->addLayout(grid);
    finishLayout(top);
}

VomexTexture* PerlinNoiseConfigurationWidget::createTexture()
{
    return new PerlinNoiseColorTexture(textureName(), ColorAttribute(color1), ColorAttribute(color2),
                                       phaseBox->value(), frequencyBox->value(), amplitudeBox->value(),
                                       bound1Box->value(), bound2Box->value(), patternBox->currentIndex());
}

QPixmap PerlinNoiseConfigurationWidget::texturePixmap()
{
    return preview(color1, color2);
}

QPixmap PerlinNoiseConfigurationWidget::preview(const QColor& color1, const QColor& color2)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color2);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 6, 12, color1);
    return pixmap;
}

void PerlinNoiseConfigurationWidget::showTexture(const PerlinNoiseColorTexture* texture)
{
    color1 = texture->getColor1();
    color2 = texture->getColor2();
    paintColorButton(colorButton1, color1);
    paintColorButton(colorButton2, color2);
    setTextureName(texture->getName());
    phaseBox->setValue(texture->getPhase());
    frequencyBox->setValue(texture->getFrequency());
    amplitudeBox->setValue(texture->getAmplitude());
    bound1Box->setValue(texture->getBound1());
    bound2Box->setValue(texture->getBound2());
    patternBox->setCurrentIndex(texture->getPattern());
}

void PerlinNoiseConfigurationWidget::appearColorDialog1()
{
    pickColor(colorButton1, color1);
}

void PerlinNoiseConfigurationWidget::appearColorDialog2()
{
    pickColor(colorButton2, color2);
}
