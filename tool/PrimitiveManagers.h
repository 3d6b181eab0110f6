#pragma once

#include <QMap>
#include <QString>

#include <vector>

class PrimitiveManager;

// The tool's primitive managers, one per row of PrimitiveKinds, found by the row's word. The managers are
// made with this object and destroyed with it, so that the managers of a new tool count their names from 0
// again; the tool has one at a time.
class PrimitiveManagers final
{
public:
    PrimitiveManagers();
    ~PrimitiveManagers();
    PrimitiveManagers(const PrimitiveManagers&) = delete;
    PrimitiveManagers& operator=(const PrimitiveManagers&) = delete;

    // The manager of the kind word, or null; owned by this object.
    PrimitiveManager* find(const QString& word) const { return byWord.value(word, nullptr); }
    // Every manager.
    const std::vector<PrimitiveManager*>& all() const { return managers; }

private:
    std::vector<PrimitiveManager*> managers;
    QMap<QString, PrimitiveManager*> byWord;
};
