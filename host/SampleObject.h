#pragma once

#include <QString>

class Object;

// The editor's built-in sample object: a sphere of radius 1 about the origin covered evenly by surfels on a
// Fibonacci spiral, each with its outward normal and a radius that closes the gaps between neighbours.
class SampleObject final
{
public:
    // A new object (owned by the caller) with surfelCount white surfels.
    static Object* create(const QString& name, unsigned surfelCount);
};
