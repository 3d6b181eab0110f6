#pragma once

#include "VomexElement.h"
#include "VomexStorable.h"

#include <QRgb>
#include <QString>

class Vector3D;
class VomexAttribute;

// A colour texture carried by primitives. Textures live in the texture library, which owns them; primitives
// only point to them. writeHyperFunBody writes the colour expression alone (the right-hand side of a colour
// assignment); the other two writers write nothing.
class VomexTexture : public VomexElement, public VomexStorable
{
public:
    virtual ~VomexTexture() = default;

    // The attribute for p; never null. It belongs to the texture and stays valid until the texture's next
    // getAttribute call or its destruction.
    virtual VomexAttribute* getAttribute(const Vector3D& p) = 0;

    // The colour getAttribute would give at p, packed as 0xAARRGGBB; changes nothing, so it may be called
    // from several threads at once.
    virtual QRgb colorAt(const Vector3D& p) const = 0;

    // Null when the texture is usable, otherwise a short message naming it and saying what is wrong with the
    // values its last load read (a colour component outside 0 to 255, a real that is not a finite number).
    // A texture with a problem keeps the values it had before that load.
    virtual QString problem() const { return {}; }

    void writeHyperFunModel(QTextStream&) override {}
    void writeHyperFunDeclarations(QTextStream&) override {}

    QString getName() const { return name; }
    void setName(const QString& newName) { name = newName; }

protected:
    explicit VomexTexture(const QString& name_) : name(name_) {}
    VomexTexture(const VomexTexture&) = delete;
    VomexTexture& operator=(const VomexTexture&) = delete;

    QString name;
};
