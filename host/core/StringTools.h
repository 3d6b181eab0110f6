#pragma once

#include <QString>

// Text helpers shared by the editor and its plug-ins.
class StringTools final
{
public:
    // base followed by number written with at least digits digits ("Sphere", 3, 4 gives "Sphere0003"). The
    // result is an identifier of letters and digits starting with a letter: other characters of base are
    // dropped, and "N" is put in front when what is left does not start with a letter.
    static QString appendSequenceNumber(const QString& base, unsigned number, unsigned digits);
};
