#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>

class NodeFactory;
class QIODevice;
class Object;
class TextureLibrary;
class VomexPrimitive;
class VomexTree;

// The deepest tree a file may hold: operations on a tree recurse from the root to its leaves.
constexpr int maxSceneTreeDepth = 10000;

// Where the reader writes its diagnostic line for each texture record ("simple" or "perlin"): standard output
// unless a program chooses another stream before it reads its first file. The batch command sends them to
// standard error, so its standard output carries only what its user asked for.
void setSceneFileDiagnostics(std::FILE* stream);

// Reads fileName into tree, which must be empty. The file's textures are registered in textures as their
// records are read (and stay there whatever happens later); primitives take the library's texture of the
// name their record ends with, or the default texture when there is none. For each primitive read, the
// factory's object (if it makes one) is recorded in generated; the caller decides when it enters the scene.
// Returns the names, each once in file order, of the textures the primitives named that the library lacks
// (those primitives paint with the default texture). On any failure a VomexIOException says what is wrong
// and where; tree then stays empty, every node read is deleted, and the objects made for them are taken out
// of generated and deleted.
QStringList readSceneFile(VomexTree* tree, Object* owner, TextureLibrary& textures,
                          QMap<VomexPrimitive*, Object*>* generated, NodeFactory& factory,
                          const QString& fileName);
// The same from a device open for reading.
QStringList readSceneFile(VomexTree* tree, Object* owner, TextureLibrary& textures,
                          QMap<VomexPrimitive*, Object*>* generated, NodeFactory& factory, QIODevice& device);
