#pragma once

#include "Vector3D.h"

#include <QList>
#include <QObject>
#include <QString>

class GeometryWatch;
class Object;
class SurfelInterface;

// The editor's scene: the objects in insertion order and the active one. A single instance lives for the
// whole process (getInstance) and deletes the objects still in it at exit. The scene owns the objects in it;
// removing an object with auto-delete on deletes it, with auto-delete off hands it back to the caller.
//
// Its signals come in this order, so that a slot connected directly sees the scene as it stands at that
// point (the active object named at each step):
// - addObject: objectAdded (the object in the scene, the active object unchanged), contentsChanged; then,
//   with makeActive and another object active before, the signals of setActiveObject.
// - setActiveObject: activeObjectAboutToChange (the old object still active), activeObjectChanged (the new
//   one active), contentsChanged.
// - removeObject of the active object: activeObjectAboutToChange (it still active), objectRemoved (none
//   active), activeObjectChanged (the next one active), contentsChanged; of another object: objectRemoved,
//   contentsChanged.
// Without emitSignals only contentsChanged comes, for the editor's own displays; the active object change
// of addObject's makeActive is announced all the same.
class Scene final : public QObject
{
    Q_OBJECT

public:
    static Scene* getInstance();

    // Null when there is no active object.
    Object* getActiveObject() const { return activeObject; }
    // Makes object (in the scene, or null) active, announcing the change before and after it. Setting the
    // active object again does nothing.
    void setActiveObject(Object* object);

    // Every object once, in insertion order, then null. getFirstObject restarts the walk.
    Object* getFirstObject();
    Object* getNextObject();
    unsigned getNofObjects() const { return static_cast<unsigned>(objects.size()); }
    bool containsObject(const Object* object) const { return objects.contains(object); }

    // Takes ownership of object and returns its name. With makeActive it becomes the active object; with
    // emitSignals objectAdded is emitted. Adding an object that is already in the scene does nothing.
    QString addObject(Object* object, bool makeActive, bool emitSignals);

    // Takes object out of the scene. With emitSignals and object active, activeObjectAboutToChange is emitted
    // while it is still active, then objectRemoved (with no object active), then activeObjectChanged with the
    // next object (the one after it, else the first, else none) active; a non-active object only emits
    // objectRemoved. Without emitSignals nothing is emitted and the active object stays as it is unless it
    // was the one removed. With auto-delete on, object is deleted afterwards, also when it was not in the
    // scene: the caller hands it over for disposal.
    void removeObject(Object* object, bool emitSignals);

    // What removeObject(object, emitSignals, disposal) does with the object it takes out.
    enum class Disposal
    {
        handBack, // the caller owns the object afterwards
        destroy   // the object is deleted afterwards, also when it was not in the scene
    };
    // Takes object out of the scene and emits as removeObject does, but disposes of it as disposal says
    // rather than as the auto-delete setting says, which stays as it is. For callers, such as tools, that
    // know what becomes of the object whatever the editor has set.
    void removeObject(Object* object, bool emitSignals, Disposal disposal);

    void setAutoDelete(bool on) { autoDelete = on; }
    bool isAutoDelete() const { return autoDelete; }

    // base itself when no object of the scene is named so, else base followed by the smallest number that
    // makes it unique.
    QString getUniqueName(const QString& base) const;

    void emitRenderFrameSignal();

    // Surfel setters; with notify the view redraws. The last three note the surfel in every GeometryWatch.
    void setSurfelDiffuseColor(SurfelInterface* surfel, unsigned argb, bool notify);
    void setSurfelPosition(SurfelInterface* surfel, const Vector3D& position, bool notify);
    void setSurfelNormal(SurfelInterface* surfel, const Vector3D& normal, bool notify);
    void setSurfelRadius(SurfelInterface* surfel, float radius, bool notify);

    // Registers a watch (on) or takes it off; GeometryWatch does this itself.
    void watchGeometry(GeometryWatch* watch, bool on);

signals:
    void activeObjectAboutToChange();
    void activeObjectChanged();
    void objectRemoved();
    void objectAdded();
    void renderFrame();
    // Emitted after every change of the object list or of the active object, whatever emitSignals said: the
    // editor's own displays follow the scene through it. Plug-ins use the signals above.
    void contentsChanged();

private:
    Scene() = default;
    ~Scene() override;

    // Takes object out of the list and emits as removeObject describes; deletes nothing.
    void takeOut(Object* object, bool emitSignals);
    void noteGeometryChange(const SurfelInterface* surfel);

    QList<Object*> objects;
    Object* activeObject = nullptr;
    qsizetype cursor = 0;
    bool autoDelete = true;
    QList<GeometryWatch*> watches;
};
