#include "TextureConfigurationWidget.h"

#include "ColorConfigurationWidget.h"
#include "PanelHelpers.h"
#include "PerlinNoiseColorTexture.h"
#include "PerlinNoiseConfigurationWidget.h"
#include "SimpleColorTexture.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TextureConfigurationWidget::TextureConfigurationWidget(QMap<QString, VomexTexture*>* textures_,
                                                       QWidget* parent, const QString& name,
                                                       Qt::WindowFlags flags)
    : QWidget(parent, flags), textures(textures_)
{
    setObjectName(name);
    usePanelFont(this);

    typeList = makeList(QStringLiteral("typeList"), this, 160, 170);
    insertListEntry(typeList, 0, iconPixmap(QStringLiteral("Resources/VomexColorIcon.png")),
                    QStringLiteral("simple color"));
    insertListEntry(typeList, 1, iconPixmap(QStringLiteral("Resources/VomexPerlinNoiseIcon.png")),
                    QStringLiteral("perlin noise"));
    typeList->setCurrentRow(0);
    connect(typeList, &QListWidget::currentRowChanged, this, &TextureConfigurationWidget::aboutTexture);

    colorWidget = new ColorConfigurationWidget;
    noiseWidget = new PerlinNoiseConfigurationWidget;
    typeWidgets.insert(0, colorWidget);
    typeWidgets.insert(1, noiseWidget);

    typeStack = new QStackedWidget(this);
    typeStack->setObjectName(QStringLiteral("typeStack"));
    for (AbstractConfigurationWidget* panel : std::as_const(typeWidgets))
        typeStack->addWidget(panel);
    typeStack->setCurrentWidget(colorWidget);
    setMinimumDesignSize(typeStack, 220, 150);

    QPushButton* ok = makeButton(QStringLiteral("ok"), this, 80, 20);
    connect(ok, &QPushButton::clicked, this, &TextureConfigurationWidget::okSlot);
    QPushButton* cancel = makeButton(QStringLiteral("cancel"), this, 80, 20);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(ok);
    buttonRow->addWidget(cancel);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(typeStack);
    column->addLayout(buttonRow);
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    top->addWidget(typeList);
    top->addLayout(column);
    setMinimumDesignSize(this, 340, 180);
}

void TextureConfigurationWidget::insertTexture(SimpleColorTexture* texture)
{
    if (batchDepth > 0) {
        batchSimple = texture;
        registerTexture(texture, ColorConfigurationWidget::preview(texture->getColor()));
        return;
    }
    colorWidget->showTexture(texture);
    registerTexture(texture, colorWidget->texturePixmap());
}

void TextureConfigurationWidget::insertTexture(PerlinNoiseColorTexture* texture)
{
    if (batchDepth > 0) {
        batchNoise = texture;
        registerTexture(texture,
                        PerlinNoiseConfigurationWidget::preview(texture->getColor1(), texture->getColor2()));
        return;
    }
    noiseWidget->showTexture(texture);
    registerTexture(texture, noiseWidget->texturePixmap());
}

void TextureConfigurationWidget::beginTextureBatch()
{
    ++batchDepth;
}

void TextureConfigurationWidget::endTextureBatch()
{
    if (batchDepth == 0 || --batchDepth > 0)
        return;
    if (batchSimple)
        colorWidget->showTexture(std::exchange(batchSimple, nullptr));
    if (batchNoise)
        noiseWidget->showTexture(std::exchange(batchNoise, nullptr));
}

void TextureConfigurationWidget::registerTexture(VomexTexture* texture, const QPixmap& pixmap)
{
    const QString name = texture->getName();
    textures->insert(name, texture);
    emit addNewTextureName(name, pixmap);
}

bool TextureConfigurationWidget::isNameUsable(const QString& name) const
{
    return !textures->contains(name) && name != defaultTexture()->getName() &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSpace(); });
}

void TextureConfigurationWidget::aboutTexture(int index)
{
    if (AbstractConfigurationWidget* panel = typeWidgets.value(index))
        typeStack->setCurrentWidget(panel);
}

void TextureConfigurationWidget::okSlot()
{
    AbstractConfigurationWidget* panel = typeWidgets.value(typeList->currentRow());
    if (!panel)
        return;
    VomexTexture* texture = panel->createTexture();
    const QPixmap pixmap = panel->texturePixmap();
    bool accepted = true;
    // A cancelled dialog gives a null name, which passes the check and ends the loop.
    while (!isNameUsable(texture->getName())) {
        const QString name = QInputDialog::getText(
            this, QStringLiteral("Enter a new name"),
            QStringLiteral("Texture with this name already exists or this name contains space or tabulation. "
                           "Enter a new name : "),
            QLineEdit::Normal, QStringLiteral("newname"), &accepted);
        texture->setName(name);
    }
    hide();
    if (accepted && !texture->getName().isEmpty())
        registerTexture(texture, pixmap);
    else
        delete texture;
}
