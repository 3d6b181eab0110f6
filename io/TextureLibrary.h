#pragma once

#include <QString>

class PerlinNoiseColorTexture;
class SimpleColorTexture;
class VomexTexture;

// Where the scene file reader finds the textures primitives name and registers the textures a file holds.
// The tool's settings panel is one; the batch command keeps a plain one.
class TextureLibrary
{
public:
    // The library's texture of that name, or null.
    virtual VomexTexture* findTexture(const QString& name) const = 0;
    // Takes ownership; a texture of the same name already in the library is replaced.
    virtual void addTexture(SimpleColorTexture* texture) = 0;
    virtual void addTexture(PerlinNoiseColorTexture* texture) = 0;

protected:
    ~TextureLibrary() = default;
};
