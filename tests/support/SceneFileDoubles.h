#pragma once

#include "BlockPrimitive.h"
#include "ConvPointPrimitive.h"
#include "NodeFactory.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "RbfPrimitive.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "TextureLibrary.h"
#include "UnionOperator.h"

#include <QList>
#include <QMap>

// A texture library that owns its textures in a name-ordered map, as the tool's library is.
class MapTextureLibrary final : public TextureLibrary
{
public:
    MapTextureLibrary() = default;
    MapTextureLibrary(const MapTextureLibrary&) = delete;
    MapTextureLibrary& operator=(const MapTextureLibrary&) = delete;
    ~MapTextureLibrary()
    {
        qDeleteAll(textures);
        qDeleteAll(replaced);
    }

    VomexTexture* findTexture(const QString& name) const override { return textures.value(name, nullptr); }
    void addTexture(SimpleColorTexture* texture) override { add(texture); }
    void addTexture(PerlinNoiseColorTexture* texture) override { add(texture); }

    QMap<QString, VomexTexture*> textures;

private:
    void add(VomexTexture* texture)
    {
        if (VomexTexture* old = textures.value(texture->getName(), nullptr))
            replaced.append(old);
        textures.insert(texture->getName(), texture);
    }
    QList<VomexTexture*> replaced;
};

// Nodes of every kind with their default values, and, if asked, an empty scene object per primitive read.
class DefaultNodeFactory final : public NodeFactory
{
public:
    explicit DefaultNodeFactory(bool makeObjects = false) : makeObjects(makeObjects) {}

    VomexPrimitive* createPrimitive(const QString& kind) override
    {
        if (kind == "sphere")
            return new SpherePrimitive("Sphere", {0, 0, 0}, 0, defaultTexture());
        if (kind == "block")
            return new BlockPrimitive("Block", {0, 0, 0}, 1, 1, 1, defaultTexture());
        if (kind == "convpoint")
            return new ConvPointPrimitive("ConvPoint", 1.0, new QVector<Vector3D>(3), defaultTexture(), 0.00001);
        if (kind == "rbf")
            return new RbfPrimitive("Rbf", new QVector<Vector3D>(3), defaultTexture());
        return nullptr;
    }
    VomexOperator* createOperator(const QString& kind) override
    {
        return kind == "union" ? new UnionOperator : nullptr;
    }
    Object* createPrimitiveObject(VomexPrimitive* primitive, Object*) override
    {
        return makeObjects ? new Object("Vomex" + primitive->getName()) : nullptr;
    }

private:
    bool makeObjects;
};

