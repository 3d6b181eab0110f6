#pragma once

#include "ManagerSupport.h"
#include "Object.h"
#include "PrimitiveKinds.h"
#include "PrimitiveManager.h"
#include "Scene.h"
#include "StringTools.h"
#include "VomexPrimitive.h"

#include <QKeyEvent>

#include <memory>
#include <utility>

// What the four primitive managers share: the one instance of each, the primitive and object a gesture made,
// kept until taken, the counter of primitive names and the gesture's state. Manager is the concrete manager,
// which keeps its constructor and destructor private and befriends this base to be made and deleted here,
// and names its row of PrimitiveKinds with a static kind().
template <typename Manager> class PrimitiveManagerBase : public PrimitiveManager
{
public:
    // Created on first use.
    static Manager* getInstance()
    {
        Manager*& manager = instance();
        if (!manager)
            manager = new Manager;
        return manager;
    }
    // Deletes the instance with the primitive and object nobody took; the next getInstance makes a fresh one
    // whose names count from 0 again.
    static void destroyInstance()
    {
        Manager*& manager = instance();
        delete manager;
        manager = nullptr;
    }

    // The row's default primitive, named from the row's name base and the counter.
    VomexPrimitive* createPrimitive() final { return Manager::kind().create(nextPrimitiveName()); }
    VomexPrimitive* takePrimitive() final { return primitive.release(); }
    Object* takeObject() final { return std::exchange(object, nullptr); }
    bool isBusy() const final { return busy; }
    // Keys are left to the editor.
    void keyPressEvent(QKeyEvent* event) final { event->ignore(); }
    void keyReleaseEvent(QKeyEvent* event) final { event->ignore(); }

protected:
    PrimitiveManagerBase() = default;
    ~PrimitiveManagerBase() override { deleteUntaken(); }

    // Deletes the primitive and object of the last gesture if nobody took them, the object taken out of the
    // scene first if it is there.
    void deleteUntaken()
    {
        primitive.reset();
        if (object)
            objectScene->removeObject(std::exchange(object, nullptr), false, Scene::Disposal::destroy);
    }
    // Makes the object of the gesture's primitive, named after the kind, placed at position and added to the
    // context's scene, which owns it until it is taken.
    void addObject(const GestureContext& context, const Vector3D& position)
    {
        object = ManagerSupport::addGeneratedObject(context, objectNameBase(), position);
        objectScene = context.scene;
    }

    // What the scene objects showing the kind's primitives are named after.
    static QString objectNameBase() { return QStringLiteral("Vomex") + Manager::kind().nameBase; }
    // The row's name base with the counter's number in four digits; the counter moves on.
    QString nextPrimitiveName()
    {
        return StringTools::appendSequenceNumber(QString(Manager::kind().nameBase),
                                                 static_cast<unsigned>(counter++), 4);
    }
    // A gesture is in progress.
    bool busy = false;
    // Made by the last successful release, owned until taken.
    std::unique_ptr<VomexPrimitive> primitive;
    // Generated for it and put in objectScene, owned until taken.
    Object* object = nullptr;
    Scene* objectScene = nullptr;
    // The sequence number of the next primitive name.
    int counter = 0;
    // Given with the press; not owned.
    VomexConfigurationWidget* panel = nullptr;

private:
    static Manager*& instance()
    {
        static Manager* manager = nullptr;
        return manager;
    }
};
