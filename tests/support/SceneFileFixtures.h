#pragma once

#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "ConvPointPrimitive.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "QtPrinters.h"
#include "RbfPrimitive.h"
#include "Scene.h"
#include "SceneFileDoubles.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "TemporaryFolder.h"
#include "UnionOperator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A temporary folder for scene files, and the scene emptied after each test.
class SceneFileTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        ASSERT_EQ(Scene::getInstance()->getNofObjects(), 0u);
    }
    void TearDown() override
    {
        Scene* scene = Scene::getInstance();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }
};

// The scene file of the example: the textures N&Bnoise and red, and the union Join of the sphere Ball (red)
// and the block Box (N&Bnoise).
inline constexpr const char* exampleSceneFile =
    "TEXTURES\n"
    "1 PerlinNoiseColorTexture N&Bnoise 0 0 0 255 255 255 0 2 8 0 2 0\n"
    "1 SimpleColorTexture red 255 0 0\n"
    "0 \n"
    "VTT\n"
    "2 -1 -1 primitive sphere Ball 1 2 3 0.5 red\n"
    "3 -1 -1 primitive block Box 0 0 0 2 2 2 N&Bnoise\n"
    "1 2 3 operator union Join\n"
    "0\n";
