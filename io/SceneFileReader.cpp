#include "SceneFileReader.h"

#include "NodeFactory.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "SimpleColorTexture.h"
#include "StringTools.h"
#include "TextureLibrary.h"
#include "VomexIOException.h"
#include "VomexOperator.h"
#include "VomexPrimitive.h"
#include "VomexTree.h"
#include "WordLimitDevice.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What a read has made so far. Until the tree takes the nodes they belong to the read; when it fails, the
// nodes and the objects made for the primitives are deleted, the objects taken out of the caller's map.
class ReadState final
{
public:
    explicit ReadState(QMap<VomexPrimitive*, Object*>* generated_) : generated(generated_) {}
    ~ReadState()
    {
        if (kept)
            return;
        for (const auto& [primitive, object] : objects) {
            if (generated && generated->value(primitive) == object)
                generated->remove(primitive);
            delete object;
        }
        for (VomexNode* node : nodes)
            delete node;
    }
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;

    void addNode(VomexNode* node) { nodes.push_back(node); }
    void addObject(VomexPrimitive* primitive, Object* object)
    {
        objects.emplace_back(primitive, object);
        if (generated)
            generated->insert(primitive, object);
    }
    // The tree has taken the nodes; the objects stay where they are.
    void keep() { kept = true; }

private:
    QMap<VomexPrimitive*, Object*>* generated;
    std::vector<VomexNode*> nodes;
    std::vector<std::pair<VomexPrimitive*, Object*>> objects;
    bool kept = false;
};

[[noreturn]] void fail(const QString& message)
{
    throw VomexIOException(message);
}

// The longest word a file may hold: names and numbers are far shorter.
constexpr qint64 maximumWord = 65536;
// The most text a file may hold before "TEXTURES", and between the textures and "VTT".
constexpr qint64 maximumSkipped = qint64(1) << 20;
// The most text a file may hold: it is read whole. A scene of ten thousand primitives takes half a MiB.
constexpr qint64 maximumText = qint64(256) << 20;

// The words of the file, read one at a time with the checks every field needs. The reader knows the line
// each record starts on, and its failures name it: the records are lines, so that is where an editor shows
// what is wrong.
class WordReader final
{
public:
    WordReader(QTextStream& stream_, const QString& text_) : stream(stream_), text(text_) {}

    // The next word; false at the end of the file.
    bool next(QString& word)
    {
        stream >> word;
        return stream.status() == QTextStream::Ok && !word.isEmpty();
    }
    // Skips words up to and including marker; false when the file ends first. A marker further than
    // maximumSkipped characters on is refused, so that a file of words without it is not read to its end.
    bool skipTo(const QString& marker)
    {
        QString word;
        qint64 skipped = 0;
        while (next(word)) {
            if (word == marker)
                return true;
            skipped += word.size() + 1;
            // A fault of the whole file, not of a record: no line.
            if (skipped > maximumSkipped)
                throw VomexIOException(
                    QStringLiteral("Error no %1 within %2 characters").arg(marker).arg(maximumSkipped));
        }
        return false;
    }
    // The next word starts a record: failures from here on name its line.
    void beginRecord()
    {
        stream.skipWhiteSpace();
        const qsizetype at = std::min<qsizetype>(stream.pos(), text.size());
        // Records come in file order, so the line ends are counted once, up to each record in turn.
        for (; counted < at; ++counted)
            if (text[counted] == u'\n')
                ++recordLine;
    }
    // Throws message, preceded by the line of the record being read.
    [[noreturn]] void fail(const QString& message) const
    {
        throw VomexIOException(QStringLiteral("line %1: ").arg(recordLine) + message);
    }
    // The next word as a decimal integer; where names the place in messages.
    int integer(const QString& where)
    {
        QString word;
        if (!next(word))
            fail(QStringLiteral("Error the file ends in ") + where);
        bool ok = false;
        const int value = word.toInt(&ok, 10);
        if (!ok)
            fail(QStringLiteral("Error \"") + word + QStringLiteral("\" is not a whole number in ") + where);
        return value;
    }
    QString word(const QString& where)
    {
        QString w;
        if (!next(w))
            fail(QStringLiteral("Error the file ends in ") + where);
        return w;
    }
    // After an element read its record: the record must have been there in full, with numbers where numbers
    // belong.
    void checkRecord(const QString& where)
    {
        if (stream.status() == QTextStream::ReadPastEnd)
            fail(QStringLiteral("Error the file ends in ") + where);
        if (stream.status() != QTextStream::Ok)
            fail(QStringLiteral("Error a word where a number belongs in ") + where);
    }

private:
    QTextStream& stream;
    const QString& text;
    qsizetype counted = 0;
    int recordLine = 1;
};

std::FILE* diagnostics = stdout;

template <typename Texture>
void readTexture(QTextStream& stream, WordReader& words, TextureLibrary& textures,
                 std::unique_ptr<Texture> texture, const char* line, const QString& where)
{
    std::fprintf(diagnostics, "%s\n", line);
    std::fflush(diagnostics);
    texture->load(stream);
    words.checkRecord(where);
    if (const QString problem = texture->problem(); !problem.isNull())
        words.fail(QStringLiteral("Error in ") + where + QStringLiteral(": ") + problem);
    // Primitives painted with the shared default texture are saved with its name; a texture of the file
    // under that name would take them over when the file is read again.
    if (texture->getName() == defaultTexture()->getName())
        words.fail(QStringLiteral("Error in ") + where + QStringLiteral(": ") + texture->getName() +
                   QStringLiteral(": the name is the default texture's"));
    textures.addTexture(texture.release());
}

void readTextures(QTextStream& stream, WordReader& words, TextureLibrary& textures)
{
    for (int ordinal = 1;; ++ordinal) {
        const QString where = QStringLiteral("texture %1 of the file").arg(ordinal);
        words.beginRecord();
        if (words.integer(where) == 0)
            return;
        const QString type = words.word(where);
        if (type == QLatin1String("SimpleColorTexture")) {
            readTexture(
                stream, words, textures,
                std::make_unique<SimpleColorTexture>(QStringLiteral("default"), ColorAttribute(0, 0, 0)),
                "simple", where);
        } else if (type == QLatin1String("PerlinNoiseColorTexture")) {
            readTexture(stream, words, textures,
                        std::make_unique<PerlinNoiseColorTexture>(
                            QStringLiteral("PerlinNoise"), ColorAttribute(0, 0, 0),
                            ColorAttribute(255, 255, 255), 0.0, 2.0, 8.0, 0.0, 2.0, 0),
                        "perlin", where);
        } else {
            words.fail(QStringLiteral("Error not recognize texture type"));
        }
    }
}

// Reads the tree; returns the names of the textures its primitives named that the library lacks.
QStringList readTree(QTextStream& stream, WordReader& words, VomexTree* tree, Object* owner,
                     TextureLibrary& textures, QMap<VomexPrimitive*, Object*>* generated,
                     NodeFactory& factory)
{
    QStringList missing;
    ReadState state(generated);
    // Nodes by index, without a table sized by numbers from the file.
    QHash<int, VomexNode*> byIndex;
    QHash<VomexNode*, int> depth;
    QSet<VomexNode*> children;
    VomexNode* last = nullptr;
    for (int ordinal = 1;; ++ordinal) {
        const QString where = QStringLiteral("node %1 of the file").arg(ordinal);
        words.beginRecord();
        const int index = words.integer(where);
        if (index == 0)
            break;
        if (index < 0 || byIndex.contains(index))
            words.fail(QStringLiteral("Error node index %1 is negative or used twice, in ").arg(index) +
                       where);
        const int leftIndex = words.integer(where);
        const int rightIndex = words.integer(where);
        const QString type = words.word(where);
        const QString kind = words.word(where);

        VomexNode* node = nullptr;
        VomexPrimitive* primitive = nullptr;
        if (type == QLatin1String("operator")) {
            node = factory.createOperator(kind);
            if (!node)
                words.fail(QStringLiteral("Bad operator type in file"));
        } else if (type != QLatin1String("primitive")) {
            words.fail(QStringLiteral("Bad type in file"));
        } else {
            primitive = factory.createPrimitive(kind);
            if (!primitive)
                words.fail(QStringLiteral("Bad primitive type in file"));
            node = primitive;
        }
        state.addNode(node);

        VomexNode* childNodes[2] = {nullptr, nullptr};
        const int childIndices[2] = {leftIndex, rightIndex};
        for (int c = 0; c < 2; ++c) {
            if (childIndices[c] == -1)
                continue;
            VomexNode* child = byIndex.value(childIndices[c], nullptr);
            if (!child)
                words.fail(
                    QStringLiteral("Error child index %1 names no earlier node, in ").arg(childIndices[c]) +
                    where);
            if (children.contains(child) || (c == 1 && child == childNodes[0]))
                words.fail(QStringLiteral("Error node %1 is a child twice, in ").arg(childIndices[c]) +
                           where);
            childNodes[c] = child;
        }
        if (primitive && (childNodes[0] || childNodes[1]))
            words.fail(QStringLiteral("Error a primitive with a child, in ") + where);
        if (!primitive && (!childNodes[0] || !childNodes[1]))
            words.fail(QStringLiteral("Error an operator without two children, in ") + where);
        int nodeDepth = 1;
        for (VomexNode* child : childNodes) {
            if (!child)
                continue;
            children.insert(child);
            child->setParent(node);
            nodeDepth = std::max(nodeDepth, depth.value(child) + 1);
        }
        node->setLeft(childNodes[0]);
        node->setRight(childNodes[1]);
        if (nodeDepth > maxSceneTreeDepth)
            words.fail(QStringLiteral("Error the tree is deeper than %1 levels, in ")
                           .arg(StringTools::groupedDigits(maxSceneTreeDepth)) +
                       where);
        depth.insert(node, nodeDepth);
        byIndex.insert(index, node);
        last = node;

        const QString record =
            where + QStringLiteral(" (") + type + QStringLiteral(" ") + kind + QStringLiteral(")");
        node->load(stream);
        words.checkRecord(record);
        if (primitive) {
            if (const QString problem = primitive->problem(); !problem.isNull())
                words.fail(QStringLiteral("Error in ") + record + QStringLiteral(": ") + problem);
            const QString textureName = words.word(record);
            // A name the library does not know (the shared default texture is never in it) paints with the
            // default texture.
            VomexTexture* texture = textures.findTexture(textureName);
            primitive->setTexture(texture ? texture : defaultTexture());
            if (!texture && textureName != defaultTexture()->getName() && !missing.contains(textureName))
                missing.append(textureName);
            if (Object* object = factory.createPrimitiveObject(primitive, owner))
                state.addObject(primitive, object);
        }
    }
    if (!byIndex.isEmpty() && byIndex.size() - children.size() != 1)
        fail(QStringLiteral("Error the nodes of the file do not form one tree"));
    tree->setRoot(last);
    state.keep();
    return missing;
}

} // namespace

void setSceneFileDiagnostics(std::FILE* stream)
{
    diagnostics = stream;
}

QStringList readSceneFile(VomexTree* tree, Object* owner, TextureLibrary& textures,
                          QMap<VomexPrimitive*, Object*>* generated, NodeFactory& factory,
                          const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw VomexIOException(QStringLiteral("Error opening file"));
    return readSceneFile(tree, owner, textures, generated, factory, file);
}

QStringList readSceneFile(VomexTree* tree, Object* owner, TextureLibrary& textures,
                          QMap<VomexPrimitive*, Object*>* generated, NodeFactory& factory, QIODevice& device)
{
    // Read whole, so that a failure can count the lines up to the record it names. The read goes through a
    // bound on the length of a word and on the whole, so that a file of one endless word (/dev/zero) or an
    // endless one ends with a message rather than with the memory.
    WordLimitDevice limited(device, maximumWord);
    QTextStream in(&limited);
    QString text;
    // Until a read gives nothing: a device such as /dev/zero says it is at its end before the first read.
    for (QString chunk; !(chunk = in.read(1 << 20)).isEmpty();) {
        text += chunk;
        if (text.size() > maximumText)
            fail(QStringLiteral("Error the file holds more than %1 characters").arg(maximumText));
    }
    if (limited.exceeded())
        fail(QStringLiteral("Error a word longer than %1 characters in the file").arg(maximumWord));
    QTextStream stream(&text, QIODevice::ReadOnly);
    // Integers are decimal: "017" is 17, not octal 15.
    stream.setIntegerBase(10);
    WordReader words(stream, text);
    if (!words.skipTo(QStringLiteral("TEXTURES")))
        fail(QStringLiteral("Error no TEXTURES in file"));
    readTextures(stream, words, textures);
    if (!words.skipTo(QStringLiteral("VTT")))
        fail(QStringLiteral("Error no VTT in file"));
    return readTree(stream, words, tree, owner, textures, generated, factory);
}
