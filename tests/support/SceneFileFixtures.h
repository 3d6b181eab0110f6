#pragma once

#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "ConvPointPrimitive.h"
#include "NodeFactory.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "QtPrinters.h"
#include "RbfPrimitive.h"
#include "Scene.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "TextureLibrary.h"
#include "UnionOperator.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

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

// A temporary folder for scene files, and the scene emptied after each test.
class SceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(Scene::getInstance()->getNofObjects(), 0u);
    }
    void TearDown() override
    {
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString writeText(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path(name);
    }
    static QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// The scene file of the example: the textures N&Bnoise and red, and the union Join of the sphere Ball (red)
// and the block Box (N&Bnoise).
inline constexpr const char* exampleSceneFile = "TEXTURES\n"
                                                "1 PerlinNoiseColorTexture N&Bnoise 0 0 0 255 255 255 0 2 8 0 2 0\n"
                                                "1 SimpleColorTexture red 255 0 0\n"
                                                "0 \n"
                                                "VTT\n"
                                                "2 -1 -1 primitive sphere Ball 1 2 3 0.5 red\n"
                                                "3 -1 -1 primitive block Box 0 0 0 2 2 2 N&Bnoise\n"
                                                "1 2 3 operator union Join\n"
                                                "0\n";
