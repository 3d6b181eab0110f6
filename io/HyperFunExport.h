#pragma once

#include <QString>

class VomexTree;

// Writes a constructive tree as a HyperFun program file: the program the tree's writeHyperFun produces,
// through a stream in fixed notation with six decimals.
namespace HyperFunExport {

enum class Result
{
    Written,   // the program is in the file
    NoData,    // no tree or an empty tree: the file is left empty
    OpenFailed, // the file could not be opened for writing; nothing was written
    WriteFailed // the program could not be written in full
};

// Creates or empties fileName and writes tree's program into it.
Result writeFile(VomexTree* tree, const QString& fileName);

// The first node name of tree that cannot be a HyperFun variable (letters, digits and "_", starting with a
// letter) or that another node has too, compared without case, as HyperFun compares names; null when every
// name can. A program with such a name assigns one variable twice or does not parse.
QString unusableName(const VomexTree& tree);

} // namespace HyperFunExport
