#include "SceneFileIO.h"

#include "NodeFactory.h"
#include "OperatorManager.h"
#include "PrimitiveManager.h"
#include "PrimitiveManagers.h"
#include "SceneFileReader.h"
#include "SurfelGenerator.h"
#include "TextureLibrary.h"
#include "VomexConfigurationWidget.h"

namespace {

// A file may hold thousands of textures: the panel lists them in one batch, which ends with the read
// whether it succeeds or fails.
class PanelTextureLibrary final : public TextureLibrary
{
public:
    explicit PanelTextureLibrary(VomexConfigurationWidget* panel_) : panel(panel_)
    {
        panel->beginTextureBatch();
    }
    ~PanelTextureLibrary() { panel->endTextureBatch(); }
    PanelTextureLibrary(const PanelTextureLibrary&) = delete;
    PanelTextureLibrary& operator=(const PanelTextureLibrary&) = delete;
    VomexTexture* findTexture(const QString& name) const override { return panel->findTexture(name); }
    void addTexture(SimpleColorTexture* texture) override { panel->addTexture(texture); }
    void addTexture(PerlinNoiseColorTexture* texture) override { panel->addTexture(texture); }

private:
    VomexConfigurationWidget* panel;
};

class ManagerNodeFactory final : public NodeFactory
{
public:
    ManagerNodeFactory(const PrimitiveManagers& primitives_,
                       const QMap<QString, OperatorManager*>& operators_)
        : primitives(primitives_), operators(operators_)
    {
    }
    VomexPrimitive* createPrimitive(const QString& kind) override
    {
        PrimitiveManager* manager = primitives.find(kind);
        return manager ? manager->createPrimitive() : nullptr;
    }
    VomexOperator* createOperator(const QString& kind) override
    {
        OperatorManager* manager = operators.value(kind, nullptr);
        return manager ? manager->createOperator() : nullptr;
    }
    Object* createPrimitiveObject(VomexPrimitive* primitive, Object* owner) override
    {
        return SurfelGenerator::createPrimitiveObject(primitive, owner);
    }

private:
    const PrimitiveManagers& primitives;
    const QMap<QString, OperatorManager*>& operators;
};

} // namespace

QStringList readSceneFile(VomexTree* tree, Object* object, VomexConfigurationWidget* panel,
                          QMap<VomexPrimitive*, Object*>* generated, const PrimitiveManagers& primitives,
                          const QMap<QString, OperatorManager*>& operators, const QString& fileName)
{
    PanelTextureLibrary textures(panel);
    ManagerNodeFactory factory(primitives, operators);
    return readSceneFile(tree, object, textures, generated, factory, fileName);
}
