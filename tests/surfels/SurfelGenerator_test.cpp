/*
 * Checks how surfels are made from spheres and from polygonized primitives: their number, place,
 * normal, radius, colour and storage. Expected meshes come from a second Polygonizer run over the
 * same primitive and box, so surfels can be compared with triangles by index. The field function
 * takes no primitive argument, so a primitive has to be made current before the polygonizer runs
 * or the field is evaluated. Some tests run over a shared list of surfaces, and one fills the
 * process-wide scene and empties it again.
 */
#include "ConvPointPrimitive.h"
#include "Object.h"
#include "Polygonizer.h"
#include "RbfPrimitive.h"
#include "Scene.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurfaceFixtures.h"
#include "SurfelGenerator.h"

#include <gtest/gtest.h>

#include <QTextStream>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SurfelGenerator;

// The collection itself remembers how far the walk has got, as getNextSurfel takes no argument, so
// two walks over one object must not be interleaved. The result holds plain pointers, to be used
// while the object lives.
std::vector<SurfelInterface*> surfelsOf(Object& object)
{
    std::vector<SurfelInterface*> result;
    SurfelCollection* c = object.getSurfelCollection();
    for (SurfelInterface* s = c->getFirstSurfel(); s; s = c->getNextSurfel())
        result.push_back(s);
    return result;
}

// The mesh generateSurfels builds for the primitive and box, from a Polygonizer configured the same way.
std::unique_ptr<Polygonizer> polygonizerFor(VomexPrimitive* primitive, const BoundingBox& box)
{
    // This must come before run, which evaluates the field through a function that knows just the
    // current primitive. The primitive stays current after the return.
    setCurrentPrimitive(primitive);
    auto p = std::make_unique<Polygonizer>(evaluateCurrentPrimitive);
    p->setBoundingBox(box);
    p->setResolution({gridResolution, gridResolution, gridResolution});
    p->setComputeNormals(true);
    // Google Test allows one stdout capture at a time, so this helper must not be called while a
    // caller is capturing.
    testing::internal::CaptureStdout();
    p->run();
    testing::internal::GetCapturedStdout();
    return p;
}

void generateQuietly(VomexPrimitive* primitive, Object* object, const BoundingBox& box, QColor color)
{
    testing::internal::CaptureStdout();
    generateSurfels(primitive, object, box, color);
    testing::internal::GetCapturedStdout();
}

// Whether the object's surfel storage is what its surfels take, give or take a quarter. A scene file makes an
// object per primitive, so storage kept beyond that multiplies by the thousands.
testing::AssertionResult holdsLittleMoreThanItsSurfels(const Object& object)
{
    // For 255 surfels the limit is 255 + 63 = 318, and for 10 it is 12. With no surfels it is 0,
    // so an empty collection may not keep any room.
    const SurfelCollection* c = object.getSurfelCollection();
    const std::size_t surfels = c->getNofSurfels();
    if (c->getCapacity() <= surfels + surfels / 4)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "room for " << c->getCapacity() << " surfels, " << surfels << " held";
}

// A texture whose colour depends on where it is asked: red from x, green from y, blue from z.
class PositionTexture final : public VomexTexture
{
public:
    PositionTexture() : VomexTexture("position") {}
    VomexAttribute* getAttribute(const Vector3D& p) override
    {
        // The returned pointer refers to the member, so the next call overwrites the colour an
        // earlier caller was given.
        attribute.setColor(QColor::fromRgb(colorAt(p)));
        return &attribute;
    }
    // Coordinates are cut to whole numbers and have to lie within 0 to 255 to come back unchanged.
    // Alpha is always 255.
    QRgb colorAt(const Vector3D& p) const override { return qRgb(int(p.x()), int(p.y()), int(p.z())); }
    void writeHyperFunBody(QTextStream&) override {}
    void save(QTextStream&) override {}
    void load(QTextStream&) override {}

private:
    ColorAttribute attribute{0, 0, 0};
};

TEST(SurfelGenerator, SphereRings)
{
    struct Case
    {
        int longitude, latitude;
        unsigned surfels;
    };
    // There is one ring fewer than latitude steps, and a ring has one surfel more than longitude
    // steps: 15 * 17 = 255 and 2 * 5 = 10. One step or fewer leaves no ring, so the count is 0.
    for (const Case& c :
         {Case{16, 16, 255}, Case{4, 3, 10}, Case{16, 1, 0}, Case{16, 0, 0}, Case{16, -3, 0}}) {
        Object object("ball");
        generateSphereSurfels(&object, 2.0f, ColorAttribute(10, 20, 30), c.longitude, c.latitude);
        EXPECT_EQ(object.getSurfelCollection()->getNofSurfels(), c.surfels)
            << c.longitude << " x " << c.latitude;
        EXPECT_TRUE(holdsLittleMoreThanItsSurfels(object)) << c.longitude << " x " << c.latitude;
    }

    Object object("ball");
    generateSphereSurfels(&object, 2.0f, ColorAttribute(10, 20, 30), sphereLongitudeSteps,
                          sphereLatitudeSteps);
    const std::vector<SurfelInterface*> s = surfelsOf(object);
    ASSERT_EQ(s.size(), 255u);
    // The first ring lies one step of pi / 16 below the pole, which is on the y axis. Its first
    // surfel has no turn around that axis yet, so the cosine is all in z.
    const float firstLatitude = 3.1415927f / 2 - 3.1415927f / 16;
    EXPECT_NEAR(s[0]->getNormal().y(), std::sin(firstLatitude), 1e-6);
    EXPECT_NEAR(s[0]->getNormal().z(), std::cos(firstLatitude), 1e-6);
    EXPECT_NEAR(s[17 * 14]->getNormal().y(), -std::sin(firstLatitude), 1e-5); // the last ring
    for (int ring = 0; ring < 15; ++ring) {
        // The 17th surfel of a ring closes the circle at the place of the first, so the two
        // coincide up to rounding.
        const Vector3D first = s[17 * ring]->getPosition();
        const Vector3D last = s[17 * ring + 16]->getPosition();
        EXPECT_LT(first.distance(last), 1e-5f) << "ring " << ring;
    }
    for (const SurfelInterface* surfel : s) {
        EXPECT_FLOAT_EQ(surfel->getRadius(), 0.04f);
        EXPECT_NEAR(surfel->getPosition().distance({0, 0, 0}), 2.0f, 1e-5);
        // Around the origin a point of the sphere is its unit normal times the radius, so this
        // checks both the length and the outward direction of the normal.
        EXPECT_LT(surfel->getPosition().distance(surfel->getNormal() * 2.0f), 1e-6f);
        EXPECT_EQ(surfel->getDiffuseColor(), 0xFF0A141Eu);
    }
}

TEST(SurfelGenerator, OneSurfelPerTriangleAtItsCentroid)
{
    SpherePrimitive sphere("S", {0, 0, 0}, 0.8f, defaultTexture());
    const BoundingBox box{-1, -1, -1, 1, 1, 1};
    Object object("o");
    // The colour is passed with alpha 0, yet the surfels are expected to be opaque: 12, 34, 56
    // becomes 0xFF0C2238.
    generateQuietly(&sphere, &object, box, QColor(12, 34, 56, 0));
    // The mesh is built anew, so comparing surfel t with triangle t relies on two runs giving the
    // triangles in the same order.
    const auto p = polygonizerFor(&sphere, box);
    const PolygonMesh& mesh = p->getMesh();

    const std::vector<SurfelInterface*> s = surfelsOf(object);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(mesh.triangleCount()));
    ASSERT_GT(s.size(), 100u);
    for (std::size_t t = 0; t < s.size(); ++t) {
        Vector3D centroid;
        for (int corner = 0; corner < 3; ++corner) {
            const int v = mesh.triangleVertex(int(t), corner);
            centroid += Vector3D(float(mesh.vertexCoordinate(v, 0)), float(mesh.vertexCoordinate(v, 1)),
                                 float(mesh.vertexCoordinate(v, 2)));
        }
        EXPECT_LT(s[t]->getPosition().distance(centroid / 3), 1e-6f) << t;
        // The radius is a thousandth of the box diagonal: edges of 2 give sqrt(4 + 4 + 4) / 1000,
        // about 0.0035.
        EXPECT_FLOAT_EQ(s[t]->getRadius(), std::sqrt(12.0f) / 1000);
        EXPECT_EQ(s[t]->getDiffuseColor(), 0xFF0C2238u);
    }
}

// Adds nothing of its own; it carries the surface case, so that both tests below run once for each
// surface.
class GeneratedSurfels : public testing::TestWithParam<SurfaceCase>
{
};

TEST_P(GeneratedSurfels, LieWithinOneCellOfTheSurfaceAndFaceOut)
{
    std::unique_ptr<VomexPrimitive> primitive(GetParam().make());
    const BoundingBox box = GetParam().boxFor(primitive.get());
    // The longest cell edge of the three axes is taken, since a box need not be a cube. The box
    // holds the three minima first, then the three maxima.
    float cell = 0;
    for (int a = 0; a < 3; ++a)
        cell = std::max(cell, float(box[3 + a] - box[a]) / gridResolution);
    Object object("o");
    generateQuietly(primitive.get(), &object, box, Qt::white);
    const std::vector<SurfelInterface*> surfels = surfelsOf(object);
    ASSERT_GT(surfels.size(), 50u);

    // One cell inwards along its normal a surfel is inside the primitive, one cell outwards outside.
    for (const SurfelInterface* s : surfels) {
        const Vector3D n = s->getNormal();
        const float length = std::sqrt(n.dotProduct(n));
        // A normal may be shorter than 1, so the step divides by its length to be exactly one cell
        // long. The lower bound also keeps that division away from zero.
        ASSERT_GT(length, 0.5f);
        ASSERT_LE(length, 1.0f + 1e-6f);
        const Vector3D step = n * (cell / length);
        const Vector3D p = s->getPosition();
        ASSERT_GT(primitive->getValue(p - step), 0.0) << p.x() << " " << p.y() << " " << p.z();
        ASSERT_LT(primitive->getValue(p + step), 0.0) << p.x() << " " << p.y() << " " << p.z();
    }
}

TEST_P(GeneratedSurfels, TakeTheStorageTheyNeedAndNoMore)
{
    std::unique_ptr<VomexPrimitive> primitive(GetParam().make());
    Object object("o");
    generateQuietly(primitive.get(), &object, GetParam().boxFor(primitive.get()), Qt::white);
    // Without a fair number of surfels the storage check would say little, as it would also pass
    // for an empty collection.
    ASSERT_GT(object.getSurfelCollection()->getNofSurfels(), 50u);
    EXPECT_TRUE(holdsLittleMoreThanItsSurfels(object));
}

INSTANTIATE_TEST_SUITE_P(Surfaces, GeneratedSurfels, testing::ValuesIn(surfaceCases()), surfaceCaseName);

// Two boxes come out differently although both are replaced for polygonizing. The inverted one
// still has six values, and its diagonal is sqrt(12) because the differences are squared. The one
// with five values has no diagonal, so the default box with edges of 20 gives sqrt(3 * 400) /
// 1000, about 0.035.
TEST(SurfelGenerator, RadiusFollowsTheGivenBoxUnlessItIsTooShort)
{
    struct Case
    {
        const char* name;
        BoundingBox box;
        float radius;
    };
    // The sphere lies inside the default box from -10 to 10, which replaces both boxes below.
    for (const Case& c : {Case{"inverted", {1, -1, -1, -1, 1, 1}, std::sqrt(12.0f) / 1000},
                          Case{"five values", {-1, -1, -1, 1, 1}, std::sqrt(1200.0f) / 1000}}) {
        SpherePrimitive sphere("S", {0, 0, 0}, 5.0f, defaultTexture());
        Object object("o");
        generateQuietly(&sphere, &object, c.box, Qt::white);
        const std::vector<SurfelInterface*> s = surfelsOf(object);
        ASSERT_FALSE(s.empty()) << c.name;
        EXPECT_FLOAT_EQ(s.front()->getRadius(), c.radius) << c.name;
        // The sphere of radius 5 would not fit in either given box, so a surfel near distance 5
        // shows that the default box was used. The tolerance is 20 / 18, about 1.11.
        EXPECT_NEAR(s.front()->getPosition().distance({0, 0, 0}), 5.0f, 20.0f / 18) << c.name;
    }
}

TEST(SurfelGenerator, FieldNegativeInTheWholeBoxGivesNoSurfels)
{
    SpherePrimitive sphere("S", {0, 0, 0}, 1.0f, defaultTexture());
    Object object("o");
    // The corner nearest to the sphere, (5, 5, 5), is about 8.7 from its centre while the radius
    // is 1, so no part of the surface is in the box.
    generateQuietly(&sphere, &object, {5, 5, 5, 7, 7, 7}, Qt::white);
    EXPECT_EQ(object.getSurfelCollection()->getNofSurfels(), 0u);
}

// A primitive a damaged file made, with values that are not numbers, shows nothing rather than surfels at
// NaN.
TEST(SurfelGenerator, ValuesThatAreNotFiniteGiveNoSurfels)
{
    const float nan = std::nanf("");
    SpherePrimitive sphere("S", {nan, 0, 0}, 1.0f, defaultTexture());
    Object object("o");
    generateQuietly(&sphere, &object, sphere.getBoundingBox(), Qt::white);
    EXPECT_EQ(object.getSurfelCollection()->getNofSurfels(), 0u);
    // The object is still empty here, so the one check at the end covers both the infinite and the
    // NaN radius.
    generateSphereSurfels(&object, std::numeric_limits<float>::infinity(), ColorAttribute(1, 2, 3), 16, 16);
    generateSphereSurfels(&object, nan, ColorAttribute(1, 2, 3), 16, 16);
    EXPECT_EQ(object.getSurfelCollection()->getNofSurfels(), 0u);
}

TEST(SurfelGenerator, PrimitiveObjectIsNamedPlacedAndPolygonized)
{
    Scene* scene = Scene::getInstance();
    // The scene is shared by the whole process, so the test depends on finding it empty. After
    // this line it uses EXPECT rather than ASSERT, so a failed check does not skip the clean-up at
    // the end.
    ASSERT_EQ(scene->getNofObjects(), 0u);
    auto* owner = new Object("owner");
    owner->setPosition({1, 2, 3}, false);
    scene->addObject(owner, true, false);
    // Takes the name the new object would get from the primitive Ball, so that a number has to be
    // added: VomexBall1.
    scene->addObject(new Object("VomexBall"), false, false);

    SimpleColorTexture red("red", {255, 0, 0});
    SpherePrimitive ball("Ball", {0.5f, 0, 0}, 1.0f, &red);
    testing::internal::CaptureStdout();
    std::unique_ptr<Object> object(createPrimitiveObject(&ball, owner));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(object->getName(), "VomexBall1");
    // The object takes the position of its owner, not the centre of the ball at x = 0.5.
    EXPECT_EQ(object->getPosition(), Vector3D(1, 2, 3));
    // The object is returned outside the scene, so the unique_ptr may own it and the loop at the
    // end does not meet it.
    EXPECT_FALSE(scene->containsObject(object.get()));
    const auto p = polygonizerFor(&ball, ball.getBoundingBox());
    EXPECT_EQ(object->getSurfelCollection()->getNofSurfels(), unsigned(p->getMesh().triangleCount()));
    // 255 is what the ring generator gives for a sphere at its default steps, so another count
    // shows that the ball went through the polygonizer.
    EXPECT_NE(object->getSurfelCollection()->getNofSurfels(), 255u);
    EXPECT_TRUE(holdsLittleMoreThanItsSurfels(*object));
    for (const SurfelInterface* s : surfelsOf(*object))
        EXPECT_EQ(s->getDiffuseColor(), 0xFFFF0000u);

    // Removing the first object brings up the next one, and the loop ends when the scene returns
    // null.
    while (Object* o = scene->getFirstObject())
        scene->removeObject(o, false);
}

TEST(SurfelGenerator, PreviewColorIsTheTexturesColourAtThePoint)
{
    SimpleColorTexture green("green", {0, 200, 0});
    EXPECT_EQ(previewColor(&green, {3, 4, 5}).getArgb(), 0xFF00C800u);
    PositionTexture position;
    EXPECT_EQ(previewColor(&position, {10, 20, 30}).getArgb(), 0xFF0A141Eu);
    EXPECT_EQ(previewColor(&position, {0, 0, 0}).getArgb(), 0xFF000000u);
    // Without a texture the preview is opaque white.
    EXPECT_EQ(previewColor(nullptr, {0, 0, 0}).getArgb(), 0xFFFFFFFFu);
}

// Negated, and a convolution with a positive threshold in units of its threshold: its kernel is 1 at its
// point and 1/4 at a distance of 1 for S = 1.
TEST(SurfelGenerator, FieldSeenByThePolygonizerIsTheNegatedPrimitiveInUnitsOfItsThreshold)
{
    // The sphere's value is its radius minus the distance: 2 - 1 = 1 is negated to -1, and 2 - 3 =
    // -1 to 1. With threshold 0.001 the kernel gives (1 - 0.001) / 0.001 = 999 at the point and
    // (0.25 - 0.001) / 0.001 = 249 at distance 1. A threshold of 0 cannot be divided by, so 0.25
    // is just negated.
    SpherePrimitive sphere("S", {0, 0, 0}, 2.0f, defaultTexture());
    ConvPointPrimitive small("C", 1.0, new QVector<Vector3D>{{0, 0, 0}}, defaultTexture(), 0.001);
    ConvPointPrimitive zero("Z", 1.0, new QVector<Vector3D>{{0, 0, 0}}, defaultTexture(), 0.0);
    std::unique_ptr<RbfPrimitive> rbf(ellipsoidRbf());
    struct Case
    {
        VomexPrimitive* primitive;
        QVector<double> point;
        double value;
    };
    for (const Case& c :
         {Case{&sphere, {1, 0, 0}, -1.0}, Case{&sphere, {0, 3, 0}, 1.0}, Case{&small, {0, 0, 0}, -999.0},
          Case{&small, {1, 0, 0}, -249.0}, Case{&zero, {1, 0, 0}, -0.25},
          Case{rbf.get(), {10, 20, 5}, -rbf->getValue({10, 20, 5})}}) {
        setCurrentPrimitive(c.primitive);
        // Arbitrary marks, to show that evaluating the field leaves the caller's attributes as
        // they were.
        double attributes[3] = {7, 8, 9};
        EXPECT_DOUBLE_EQ(evaluateCurrentPrimitive(c.point, attributes), c.value)
            << c.primitive->getName().toStdString() << " at " << c.point[0] << " " << c.point[1];
        EXPECT_EQ(attributes[0], 7);
        EXPECT_EQ(attributes[2], 9);
    }
}

} // namespace
