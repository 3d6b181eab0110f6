#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <vector>

class ConvConfigurationWidget;
class PerlinNoiseColorTexture;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class RBFConfigurationWidget;
class SimpleColorTexture;
class TextureConfigurationWidget;
class VomexTexture;

// The tool's settings panel, shown by the editor in its tool configuration area. Its four pages hold the file
// commands (turned into loadSignal, saveSignal, exportHFSignal and resetSignal), the primitive kind of the
// next gesture with that kind's parameters, the texture library with the button that opens the texture
// library window, and the operator that joins new primitives. It fills the library with seven built-in
// textures.
//
// Ownership: the tool owns the library map and the textures in it, and deletes them when it ends, after it
// has destroyed this panel. The panel owns the texture library window, and every texture that addTexture
// takes out of the library because a new one of the same name replaced it: primitives of any tree may still
// point to such a texture, so it stays alive until the panel is destroyed.
class VomexConfigurationWidget final : public QWidget
{
    Q_OBJECT

public:
    VomexConfigurationWidget(QMap<QString, VomexTexture*>* textures, QWidget* parent = nullptr,
                             const QString& name = QString(), Qt::WindowFlags flags = {});
    ~VomexConfigurationWidget() override;

    // The word of the PrimitiveKinds row the list's current entry shows ("sphere", ...): the key of the
    // primitive manager of the next gesture.
    QString currentPrimitiveName() const;
    // "union": the key of the operator factory.
    QString currentOperatorName() const;
    // The library texture of the Textures list's current entry; null if the library has no such name.
    VomexTexture* currentTexture() const;
    ConvConfigurationWidget* convConfigurationWidget() const;

    // The library texture of that name, or null; the library is not changed.
    VomexTexture* findTexture(const QString& name) const;
    // Enters a texture built elsewhere (owned by the library from then on) in the library and at the top of
    // the Textures list, where it becomes current (in a batch, when the batch ends). A library texture of the
    // same name is taken out of the library and list and kept alive by the panel.
    void addTexture(SimpleColorTexture* texture);
    void addTexture(PerlinNoiseColorTexture* texture);

    // Bracket a registration of many textures, such as a scene file's. In between, addTexture enters each
    // texture in the library at once (findTexture sees it), but the Textures list is brought up to date only
    // when the outermost bracket closes, in one pass and one layout, where one layout per texture would
    // make the whole registration quadratic. The list then reads as after the same addTexture calls made one
    // by one: the new textures newest first above the earlier entries, the last one current, the list
    // scrolled to the top. Until then it shows what it showed before the batch. Brackets nest.
    void beginTextureBatch();
    void endTextureBatch();

signals:
    // The chosen path, or a null string when the dialog was cancelled.
    void loadSignal(QString fileName);
    void saveSignal(QString fileName);
    void exportHFSignal(QString fileName);
    void resetSignal();

private slots:
    void handleLoad();
    void handleSave();
    void handleExportHF();
    void appearTextureWidget();
    void addNewTextureName(QString name, QPixmap pixmap);
    void primitiveDisplay(int index);

private:
    // Takes the library's texture named like texture, if any, out of the library and the Textures list.
    void retireTextureNamed(const VomexTexture* texture);
    // Puts the batch's entries at the top of the Textures list, drops the entries they replace, and makes
    // the newest current.
    void flushTextureBatch();

    TextureConfigurationWidget* textureWidget;
    ConvConfigurationWidget* convWidget;
    RBFConfigurationWidget* rbfWidget;
    QMap<QString, VomexTexture*>* textures;
    QListWidget* textureList;
    QListWidget* primitiveList;
    QListWidget* operatorList;
    QStackedWidget* parameterStack;
    // By row of the primitive list, which lists the rows of PrimitiveKinds in order.
    std::vector<QWidget*> parameterWidgets;
    QList<VomexTexture*> retiredTextures;

    int batchDepth = 0;
    // The entries registered in the open batch, oldest first; one replaced later in the batch is null.
    std::vector<std::unique_ptr<QListWidgetItem>> batchEntries;
    // Where each name registered in the batch stands in batchEntries.
    QHash<QString, std::size_t> batchRows;
    // Names of entries of the list that the batch replaced.
    QSet<QString> batchReplaced;
};
