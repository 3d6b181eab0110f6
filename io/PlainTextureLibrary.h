#pragma once

#include "TextureLibrary.h"

#include <QList>
#include <QMap>
#include <QString>

// A texture library without the tool's panel, for a reader without the tool (the batch command): it owns
// the textures, in a map by name in the order a scene file lists them. A texture replaced by one of the same
// name stays alive until the library goes, since primitives may still point to it.
class PlainTextureLibrary final : public TextureLibrary
{
public:
    PlainTextureLibrary() = default;
    ~PlainTextureLibrary();
    PlainTextureLibrary(const PlainTextureLibrary&) = delete;
    PlainTextureLibrary& operator=(const PlainTextureLibrary&) = delete;

    VomexTexture* findTexture(const QString& name) const override { return textures.value(name, nullptr); }
    void addTexture(SimpleColorTexture* texture) override;
    void addTexture(PerlinNoiseColorTexture* texture) override;

    const QMap<QString, VomexTexture*>& getTextures() const { return textures; }

private:
    void add(VomexTexture* texture);

    QMap<QString, VomexTexture*> textures;
    QList<VomexTexture*> replaced;
};
