#pragma once

#include <QLatin1String>
#include <QString>

#include <span>

class VomexPrimitive;

// The table of primitive kinds, a row per kind, that every layer reads: the scene file reader's node
// factories make a kind's default primitive from its word, the settings panel lists the words with their
// icons, and the tool finds the manager of a word, each manager naming its primitives from its row. A new
// kind is a row here and its own files: its primitive, its manager (one line of the tool's PrimitiveManagers)
// and, if it has parameters, its page on the panel.
class PrimitiveKinds final
{
public:
    struct Kind
    {
        // Names the kind in scene file records, on the settings panel and to the tool: "sphere".
        QLatin1String word;
        // Its primitives are named this followed by a number ("Sphere0000"), and the scene objects that
        // show them "Vomex" followed by it.
        QLatin1String nameBase;
        // The icon file the panel shows beside the word, relative to the current directory.
        QLatin1String icon;
        // A new primitive named name with the kind's default values, which a scene file's record then
        // replaces, and the default texture; owned by the caller.
        VomexPrimitive* (*create)(const QString& name);
    };

    // Every kind, in the order the settings panel lists them.
    static std::span<const Kind> all();
    // The kind of that word, or null.
    static const Kind* find(const QString& word);

    // The rows that code of a kind above the model (its manager, its parameter page) names.
    static const Kind& sphere();
    static const Kind& convPoint();
    static const Kind& rbf();
    static const Kind& block();
};
