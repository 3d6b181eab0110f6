#pragma once

#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionOperator.h"

// The two example models of the HyperFun export and their programs, spelled out: the sphere Ball, centre
// (1, 2, 3), radius 0.5; and the union Join of Ball (left) and the block Box, corner (0, 0, 0), edges 2,
// 2, 2. Both primitives are red.
struct HyperFunExamples
{
    SimpleColorTexture red{"red", {255, 0, 0}};
    ColorVomexTree ball;
    ColorVomexTree join;

    HyperFunExamples()
    {
        ball.insertPrimitive(new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, &red), nullptr);
        join.insertPrimitive(new BlockPrimitive("Box", {0, 0, 0}, 2, 2, 2, &red), nullptr);
        join.insertPrimitive(new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, &red), new UnionOperator);
        join.getRoot()->setName("Join");
    }

    static constexpr const char* ballProgram = "my_model(x[3],a[1],s[3])\n"
                                               "{\n"
                                               "array center_Ball[3];\n"
                                               "array color_Ball[3];\n"
                                               "\n"
                                               "\n"
                                               "center_Ball = [1.000000, 2.000000, 3.000000];\n"
                                               "radius_Ball = 0.500000;\n"
                                               "s = [1.000000, 0.000000, 0.000000];\n"
                                               "Ball = hfSphere (x,center_Ball, radius_Ball);\n"
                                               "\n"
                                               "my_model = Ball;\n"
                                               "}\n";

    static constexpr const char* joinProgram = "my_model(x[3],a[1],s[3])\n"
                                               "{\n"
                                               "array center_Box[3];\n"
                                               "array color_Box[3];\n"
                                               "\n"
                                               "array color_Join[3];\n"
                                               "\n"
                                               "array center_Ball[3];\n"
                                               "array color_Ball[3];\n"
                                               "\n"
                                               "\n"
                                               "center_Box = [0.000000, 0.000000, 0.000000];\n"
                                               "color_Box = [1.000000, 0.000000, 0.000000];\n"
                                               "Box = hfBlock (x,center_Box, 2.000000, 2.000000, 2.000000);\n"
                                               "\n"
                                               "center_Ball = [1.000000, 2.000000, 3.000000];\n"
                                               "radius_Ball = 0.500000;\n"
                                               "color_Ball = [1.000000, 0.000000, 0.000000];\n"
                                               "Ball = hfSphere (x,center_Ball, radius_Ball);\n"
                                               "\n"
                                               "Join = hfA_Union(Ball, Box, s, color_Ball, color_Box, 1);\n"
                                               "my_model = Join;\n"
                                               "}\n";
};
