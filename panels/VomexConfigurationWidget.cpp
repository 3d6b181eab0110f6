#include "VomexConfigurationWidget.h"

#include "ConvConfigurationWidget.h"
#include "PanelHelpers.h"
#include "PerlinNoiseColorTexture.h"
#include "PrimitiveKinds.h"
#include "RBFConfigurationWidget.h"
#include "SimpleColorTexture.h"
#include "TextureConfigurationWidget.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <utility>

namespace {

void makeFirstCurrent(QListWidget* list)
{
    list->setCurrentRow(0);
    if (QListWidgetItem* first = list->item(0))
        first->setSelected(true);
}

QString currentText(const QListWidget* list)
{
    return list->currentItem() ? list->currentItem()->text() : QString();
}

PerlinNoiseColorTexture* builtInNoise(const QString& name, ColorAttribute color1, ColorAttribute color2)
{
    return new PerlinNoiseColorTexture(name, std::move(color1), std::move(color2), 0.0, 2.0, 8.0, 0.0, 2.0,
                                       PerlinNoiseColorTexture::Marble);
}

} // namespace

VomexConfigurationWidget::VomexConfigurationWidget(QMap<QString, VomexTexture*>* textures_, QWidget* parent,
                                                   const QString& name, Qt::WindowFlags flags)
    : QWidget(parent, flags), textures(textures_)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Vomex Tool Settings"));

    auto* tabs = new QTabWidget(this);
    usePanelFont(tabs);
    // Every page's name stays in view: the tab widget is as wide as its tabs rather than scrolling them.
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);

    auto* commandPage = new QWidget(tabs);
    auto* commandGroup = new QGroupBox(QString(), commandPage);
    QPushButton* load = makeButton(QStringLiteral("load"), commandGroup, 50, 20);
    connect(load, &QPushButton::clicked, this, &VomexConfigurationWidget::handleLoad);
    QPushButton* save = makeButton(QStringLiteral("save"), commandGroup, 50, 20);
    connect(save, &QPushButton::clicked, this, &VomexConfigurationWidget::handleSave);
    QPushButton* exportHF = makeButton(QStringLiteral("exportHF"), commandGroup, 50, 20);
    connect(exportHF, &QPushButton::clicked, this, &VomexConfigurationWidget::handleExportHF);
    QPushButton* reset = makeButton(QStringLiteral("reset"), commandGroup, 50, 20);
    connect(reset, &QPushButton::clicked, this, &VomexConfigurationWidget::resetSignal);
    auto* commandGrid = new QGridLayout(commandGroup);
    commandGrid->setContentsMargins(10, 10, 10, 10);
    commandGrid->setSpacing(10);
    commandGrid->addWidget(load, 0, 0);
    commandGrid->addWidget(save, 0, 1);
    commandGrid->addWidget(exportHF, 1, 0);
    commandGrid->addWidget(reset, 1, 1);
    commandGrid->setRowStretch(2, 1);
    setMinimumDesignSize(commandGroup, 240, 120);
    auto* commandColumn = new QVBoxLayout(commandPage);
    commandColumn->setContentsMargins(0, 0, 0, 0);
    commandColumn->addWidget(commandGroup);
    tabs->addTab(commandPage, QStringLiteral("VTT"));

    auto* primitivePage = new QWidget;
    primitiveList = makeList(QStringLiteral("primitiveList"), primitivePage, 110, 90);
    parameterStack = new QStackedWidget(primitivePage);
    parameterStack->setObjectName(QStringLiteral("parameterStack"));
    convWidget = new ConvConfigurationWidget(parameterStack);
    rbfWidget = new RBFConfigurationWidget(parameterStack);
    auto* noParameters = new QWidget(parameterStack);
    // The kinds with parameters of their own; the others share one empty widget, which the stack holds once.
    const QMap<QString, QWidget*> pages = {{PrimitiveKinds::convPoint().word, convWidget},
                                           {PrimitiveKinds::rbf().word, rbfWidget}};
    for (const PrimitiveKinds::Kind& kind : PrimitiveKinds::all()) {
        insertListEntry(primitiveList, -1, iconPixmap(kind.icon), kind.word);
        QWidget* page = pages.value(kind.word, noParameters);
        parameterWidgets.push_back(page);
        if (parameterStack->indexOf(page) < 0)
            parameterStack->addWidget(page);
    }
    makeFirstCurrent(primitiveList);
    parameterStack->setCurrentWidget(noParameters);
    connect(primitiveList, &QListWidget::currentRowChanged, this,
            &VomexConfigurationWidget::primitiveDisplay);
    auto* primitiveRow = new QHBoxLayout(primitivePage);
    primitiveRow->setContentsMargins(0, 0, 0, 0);
    primitiveRow->addWidget(primitiveList);
    // Width the panel gains goes to the parameters.
    primitiveRow->addWidget(parameterStack, 1);
    tabs->addTab(primitivePage, QStringLiteral("Primitives"));

    textureWidget = new TextureConfigurationWidget(textures);
    connect(textureWidget, &TextureConfigurationWidget::addNewTextureName, this,
            &VomexConfigurationWidget::addNewTextureName);

    auto* texturePage = new QWidget;
    QPushButton* newTexture = makeButton(QStringLiteral("new"), texturePage, 50, 20);
    connect(newTexture, &QPushButton::clicked, this, &VomexConfigurationWidget::appearTextureWidget);
    auto* newColumn = new QVBoxLayout;
    newColumn->addWidget(newTexture);
    newColumn->addStretch();
    textureList = makeList(QStringLiteral("textureList"), texturePage, 110, 90);
    // Each registration puts its texture at the top, so the list ends up in the reverse order.
    addTexture(builtInNoise(QStringLiteral("R&Vnoise"), {255, 0, 0}, {0, 255, 0}));
    addTexture(builtInNoise(QStringLiteral("B&Jnoise"), {0, 0, 255}, {255, 255, 0}));
    addTexture(builtInNoise(QStringLiteral("N&Bnoise"), {0, 0, 0}, {255, 255, 255}));
    addTexture(new SimpleColorTexture(QStringLiteral("yellow"), {255, 255, 0}));
    addTexture(new SimpleColorTexture(QStringLiteral("blue"), {0, 0, 255}));
    addTexture(new SimpleColorTexture(QStringLiteral("green"), {0, 255, 0}));
    addTexture(new SimpleColorTexture(QStringLiteral("red"), {255, 0, 0}));
    makeFirstCurrent(textureList);
    auto* textureRow = new QHBoxLayout(texturePage);
    textureRow->setContentsMargins(0, 0, 0, 0);
    textureRow->addWidget(textureList);
    textureRow->addLayout(newColumn);
    tabs->addTab(texturePage, QStringLiteral("Textures"));

    auto* operatorPage = new QWidget;
    operatorList = makeList(QStringLiteral("operatorList"), operatorPage, 110, 90);
    // The text is the key under which the tool registers its operator factory.
    insertListEntry(operatorList, -1, iconPixmap(QStringLiteral("Resources/VomexUnionIcon.png")),
                    QStringLiteral("union"));
    makeFirstCurrent(operatorList);
    auto* operatorRow = new QHBoxLayout(operatorPage);
    operatorRow->setContentsMargins(0, 0, 0, 0);
    operatorRow->addWidget(operatorList);
    tabs->addTab(operatorPage, QStringLiteral("Operators"));

    setMinimumDesignSize(tabs, 240, 120);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(tabs);
    setMinimumDesignSize(this, 240, 120);
}

VomexConfigurationWidget::~VomexConfigurationWidget()
{
    delete textureWidget;
    qDeleteAll(retiredTextures);
}

QString VomexConfigurationWidget::currentPrimitiveName() const
{
    return currentText(primitiveList);
}

QString VomexConfigurationWidget::currentOperatorName() const
{
    return currentText(operatorList);
}

VomexTexture* VomexConfigurationWidget::currentTexture() const
{
    return findTexture(currentText(textureList));
}

ConvConfigurationWidget* VomexConfigurationWidget::convConfigurationWidget() const
{
    return convWidget;
}

VomexTexture* VomexConfigurationWidget::findTexture(const QString& name) const
{
    return textures->value(name, nullptr);
}

void VomexConfigurationWidget::addTexture(SimpleColorTexture* texture)
{
    retireTextureNamed(texture);
    textureWidget->insertTexture(texture);
}

void VomexConfigurationWidget::addTexture(PerlinNoiseColorTexture* texture)
{
    retireTextureNamed(texture);
    textureWidget->insertTexture(texture);
}

void VomexConfigurationWidget::retireTextureNamed(const VomexTexture* texture)
{
    const QString name = texture->getName();
    const auto entry = textures->find(name);
    if (entry == textures->end())
        return;
    // Deleting the replaced texture here would leave every primitive that uses it pointing to freed memory.
    if (entry.value() != texture)
        retiredTextures.append(entry.value());
    textures->erase(entry);
    if (batchDepth > 0) {
        if (const auto row = batchRows.constFind(name); row != batchRows.constEnd()) {
            batchEntries[*row].reset();
            batchRows.erase(row);
        } else {
            batchReplaced.insert(name);
        }
        return;
    }
    for (int row = textureList->count() - 1; row >= 0; --row)
        if (textureList->item(row)->text() == name)
            delete textureList->takeItem(row);
}

void VomexConfigurationWidget::beginTextureBatch()
{
    ++batchDepth;
    textureWidget->beginTextureBatch();
}

void VomexConfigurationWidget::endTextureBatch()
{
    if (batchDepth == 0)
        return;
    textureWidget->endTextureBatch();
    if (--batchDepth == 0)
        flushTextureBatch();
}

void VomexConfigurationWidget::flushTextureBatch()
{
    // A batch replaces an entry only by registering one of the same name, so no entries means no change.
    if (batchEntries.empty())
        return;
    // With no current entry, taking entries out moves no current entry along, which would lay the list out
    // at every step.
    textureList->setCurrentItem(nullptr);
    std::vector<QListWidgetItem*> kept;
    kept.reserve(std::size_t(textureList->count()));
    // From the bottom, so that every removal is at the end of the list.
    while (textureList->count() > 0) {
        QListWidgetItem* item = textureList->takeItem(textureList->count() - 1);
        if (batchReplaced.contains(item->text()))
            delete item;
        else
            kept.push_back(item);
    }
    for (auto entry = batchEntries.rbegin(); entry != batchEntries.rend(); ++entry)
        if (*entry)
            textureList->addItem(entry->release());
    for (auto item = kept.rbegin(); item != kept.rend(); ++item)
        textureList->addItem(*item);
    batchEntries.clear();
    batchRows.clear();
    batchReplaced.clear();
    makeFirstCurrent(textureList);
    textureList->scrollToItem(textureList->item(0), QAbstractItemView::PositionAtTop);
}

void VomexConfigurationWidget::handleLoad()
{
    emit loadSignal(
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Vomex files (*.vmx)")));
}

void VomexConfigurationWidget::handleSave()
{
    emit saveSignal(QFileDialog::getSaveFileName(this, QString(), QStringLiteral("newfile.vmx"),
                                                 QStringLiteral("Vomex files (*.vmx)")));
}

void VomexConfigurationWidget::handleExportHF()
{
    emit exportHFSignal(QFileDialog::getSaveFileName(this, QString(), QStringLiteral("newfile.hf"),
                                                     QStringLiteral("HyperFun files (*.hf)")));
}

void VomexConfigurationWidget::appearTextureWidget()
{
    textureWidget->show();
}

void VomexConfigurationWidget::addNewTextureName(QString name, QPixmap pixmap)
{
    if (batchDepth > 0) {
        batchRows.insert(name, batchEntries.size());
        batchEntries.push_back(std::make_unique<QListWidgetItem>(QIcon(pixmap), name));
        return;
    }
    // The library holds one texture per name and the list one entry per texture, so the new entry is the
    // only one of its name.
    insertListEntry(textureList, 0, pixmap, name);
    makeFirstCurrent(textureList);
    textureList->scrollToItem(textureList->item(0), QAbstractItemView::PositionAtTop);
}

void VomexConfigurationWidget::primitiveDisplay(int index)
{
    if (index >= 0 && std::size_t(index) < parameterWidgets.size())
        parameterStack->setCurrentWidget(parameterWidgets[std::size_t(index)]);
}
