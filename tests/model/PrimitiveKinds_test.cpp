#include "PrimitiveKinds.h"

#include "ModelFixtures.h"
#include "VomexPrimitive.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The reader makes a record's primitive from the row of the record's word and lets the primitive read the
// rest, and the writer writes what the primitive saves: a row's word must be the one its primitive writes.
TEST(PrimitiveKinds, EachRowMakesADefaultPrimitiveThatWritesTheRowsWord)
{
    QSet<QString> words;
    QSet<QString> nameBases;
    for (const PrimitiveKinds::Kind& kind : PrimitiveKinds::all()) {
        SCOPED_TRACE(kind.word.data());
        words.insert(kind.word);
        nameBases.insert(kind.nameBase);
        EXPECT_EQ(PrimitiveKinds::find(kind.word), &kind);
        EXPECT_FALSE(kind.icon.isEmpty());
        const std::unique_ptr<VomexPrimitive> primitive(kind.create(QStringLiteral("P0007")));
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(primitive->getName(), "P0007");
        EXPECT_EQ(primitive->getTexture(), defaultTexture());
        EXPECT_TRUE(primitive->problem().isNull()) << primitive->problem().toStdString();
        const QString record = recordText([&](QTextStream& stream) { primitive->save(stream); });
        EXPECT_TRUE(record.startsWith("primitive " + kind.word + " P0007 ")) << record.toStdString();
    }
    EXPECT_EQ(words.size(), PrimitiveKinds::all().size()) << "words name one kind each";
    EXPECT_EQ(nameBases.size(), PrimitiveKinds::all().size()) << "primitive names tell the kinds apart";
}

TEST(PrimitiveKinds, TheNamedRowsAreThoseOfTheirWordsInTheOrderThePanelLists)
{
    const PrimitiveKinds::Kind* named[] = {&PrimitiveKinds::sphere(), &PrimitiveKinds::convPoint(),
                                           &PrimitiveKinds::rbf(), &PrimitiveKinds::block()};
    const char* words[] = {"sphere", "convpoint", "rbf", "block"};
    ASSERT_EQ(PrimitiveKinds::all().size(), std::size(named));
    for (std::size_t i = 0; i < std::size(named); ++i) {
        EXPECT_EQ(&PrimitiveKinds::all()[i], named[i]) << words[i];
        EXPECT_EQ(PrimitiveKinds::find(QString(words[i])), named[i]) << words[i];
    }
}

TEST(PrimitiveKinds, OnlyTheExactWordFindsAKind)
{
    for (const char* word : {"", "Sphere", "SPHERE", "sphere ", "spheres", "union", "cone"})
        EXPECT_EQ(PrimitiveKinds::find(QString(word)), nullptr) << '"' << word << '"';
}

} // namespace
