#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class Object;
class OperatorManager;
class PrimitiveManagers;
class VomexConfigurationWidget;
class VomexPrimitive;
class VomexTree;

// The scene file reader as the tool calls it: the file's textures go to the settings panel's library, node
// kinds are made by the managers of their kind words, and each primitive read gets a scene
// object of its own from the surfel generator, recorded in generated (not put in the scene). Returns the
// texture names the library lacks; throws VomexIOException; see readSceneFile in SceneFileReader.h for what a
// failure leaves.
QStringList readSceneFile(VomexTree* tree, Object* object, VomexConfigurationWidget* panel,
                          QMap<VomexPrimitive*, Object*>* generated, const PrimitiveManagers& primitives,
                          const QMap<QString, OperatorManager*>& operators, const QString& fileName);
