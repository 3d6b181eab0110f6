#pragma once

#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "PlainColoring.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionOperator.h"

#include <memory>
#include <random>
#include <vector>

// The colouring benchmarks' tree: 20 spheres and blocks of fixed-seed random places, sizes and plain colours
// about the unit sphere, joined by unions; and the same primitives as plain data, for a loop that computes
// the tree's colours without it.
struct TwentyPrimitiveTree
{
    static constexpr int primitiveCount = 20;

    using PlainPrimitive = PlainSphereOrBlock;

    std::vector<std::unique_ptr<SimpleColorTexture>> textures;
    ColorVomexTree tree;
    std::vector<PlainPrimitive> plain; // newest first, the order in which the tree answers

    TwentyPrimitiveTree()
    {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> coordinate(-1.1f, 1.1f), extent(0.15f, 0.6f);
        std::uniform_int_distribution<int> component(0, 255);
        for (int i = 0; i < primitiveCount; ++i) {
            textures.push_back(std::make_unique<SimpleColorTexture>(
                QString("t%1").arg(i),
                ColorAttribute(component(random), component(random), component(random))));
            SimpleColorTexture* t = textures.back().get();
            const Vector3D p(coordinate(random), coordinate(random), coordinate(random));
            VomexPrimitive* primitive;
            PlainPrimitive plainPrimitive{};
            if (i % 2 == 0) {
                const float r = extent(random);
                primitive = new SpherePrimitive("S", p, r, t);
                plainPrimitive = {true, p, {r, 0, 0}, t->colorAt({})};
            } else {
                const Vector3D size(extent(random), extent(random), extent(random));
                primitive = new BlockPrimitive("B", p, size.x(), size.y(), size.z(), t);
                plainPrimitive = {false, p, size, t->colorAt({})};
            }
            tree.insertPrimitive(primitive, new UnionOperator);
            plain.insert(plain.begin(), plainPrimitive);
        }
    }
};
