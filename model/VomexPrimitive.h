#pragma once

#include "BoundingBox.h"
#include "ClaimBox.h"
#include "Vector3D.h"
#include "VomexNode.h"
#include "VomexTexture.h"

#include <optional>

// A leaf of a constructive tree: an implicit field that paints the points where it is zero or more with its
// texture. The texture is not owned.
class VomexPrimitive : public VomexNode
{
public:
    // Null where the field is negative or not a number, else the texture's attribute at p.
    VomexAttribute* getAttribute(const Vector3D& p) override;
    QRgb colorAt(const Vector3D& p) const override;
    void colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const override;
    // True for a leaf, as a primitive always is in a well-formed tree.
    bool isComplete() const override;
    // The function of this primitive alone, with the declarations and body that the kind writes.
    void writeHyperFunModel(QTextStream& stream) override;

    // xmin, ymin, zmin, xmax, ymax, zmax enclosing the surface with a margin.
    virtual BoundingBox getBoundingBox() = 0;
    // A box outside which the field is below zero everywhere, or nullopt when the primitive can promise no
    // such box (its field is then evaluated everywhere). Const and thread-safe. A primitive with a problem
    // may claim nothing at all, which any box promises.
    virtual std::optional<ClaimBox> claimBox() const { return std::nullopt; }
    // Null when the primitive is usable, otherwise a short message naming it and saying what is wrong (a file
    // record without points, a system that could not be solved). A primitive with a problem still answers
    // every call safely, but claims no point.
    virtual QString problem() const;

    // Never null: a primitive given no texture paints with the default texture.
    VomexTexture* getTexture() const { return texture; }
    void setTexture(VomexTexture* newTexture);

protected:
    // A null texture is taken as the default texture.
    VomexPrimitive(const QString& name, VomexTexture* texture);

    // colorsAt with field evaluated directly, so that a kind can pass its own getValue without virtual
    // dispatch per point.
    template <typename Field>
    void claimWhere(const Field& field, const Vector3D* points, std::size_t count, QRgb* colors) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (colors[i] == noColor && field(points[i]) >= 0.0)
                colors[i] = texture->colorAt(points[i]);
    }

    // The name of the texture, as the scene record ends with it.
    QString textureName() const;

    VomexTexture* texture;
};
