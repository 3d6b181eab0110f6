#include "PrimitiveManagers.h"

#include "ModelFixtures.h"
#include "PrimitiveKinds.h"
#include "PrimitiveManager.h"
#include "VomexPrimitive.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The tool's reader makes a record's primitive through the manager of the record's word: every row of the
// table has a manager of its own, and that manager makes the row's kind.
TEST(PrimitiveManagers, EveryKindHasAManagerThatMakesItsKind)
{
    PrimitiveManagers managers;
    std::set<PrimitiveManager*> distinct;
    for (const PrimitiveKinds::Kind& kind : PrimitiveKinds::all()) {
        SCOPED_TRACE(kind.word.data());
        PrimitiveManager* manager = managers.find(kind.word);
        ASSERT_NE(manager, nullptr);
        distinct.insert(manager);
        const std::unique_ptr<VomexPrimitive> primitive(manager->createPrimitive());
        EXPECT_EQ(primitive->getName(), kind.nameBase + QString("0000"));
        const QString record = recordText([&](QTextStream& stream) { primitive->save(stream); });
        EXPECT_TRUE(record.startsWith("primitive " + kind.word + " ")) << record.toStdString();
    }
    EXPECT_EQ(distinct.size(), PrimitiveKinds::all().size());
    EXPECT_EQ(managers.all().size(), PrimitiveKinds::all().size());
    EXPECT_EQ(managers.find("union"), nullptr);
    EXPECT_EQ(managers.find("Sphere"), nullptr);
}

TEST(PrimitiveManagers, ANewSetCountsNamesFromZeroAgain)
{
    const QString word = PrimitiveKinds::block().word;
    for (int round = 0; round < 2; ++round) {
        PrimitiveManagers managers;
        for (const char* expected : {"Block0000", "Block0001"}) {
            const std::unique_ptr<VomexPrimitive> primitive(managers.find(word)->createPrimitive());
            EXPECT_EQ(primitive->getName(), expected) << "round " << round;
        }
    }
}

} // namespace
