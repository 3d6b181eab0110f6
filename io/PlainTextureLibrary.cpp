#include "PlainTextureLibrary.h"

#include "PerlinNoiseColorTexture.h"
#include "SimpleColorTexture.h"

PlainTextureLibrary::~PlainTextureLibrary()
{
    qDeleteAll(textures);
    qDeleteAll(replaced);
}

void PlainTextureLibrary::addTexture(SimpleColorTexture* texture)
{
    add(texture);
}

void PlainTextureLibrary::addTexture(PerlinNoiseColorTexture* texture)
{
    add(texture);
}

void PlainTextureLibrary::add(VomexTexture* texture)
{
    if (VomexTexture* old = textures.value(texture->getName(), nullptr); old && old != texture)
        replaced.append(old);
    textures.insert(texture->getName(), texture);
}
