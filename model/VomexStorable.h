#pragma once

class QTextStream;

// Something that writes itself as one record of a scene file and reads the same record back.
class VomexStorable
{
public:
    // Writes the record on the current line without ending the line.
    virtual void save(QTextStream& stream) = 0;
    // Reads the fields after the record's kind words, which the scene reader has consumed.
    virtual void load(QTextStream& stream) = 0;

protected:
    ~VomexStorable() = default;
};
