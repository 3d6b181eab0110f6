#pragma once

#include <QString>

// What a primitive manager throws when a gesture cannot make a primitive; the tool shows the message in the
// status bar. Thrown and caught by value.
class PrimitiveManagerException final
{
public:
    explicit PrimitiveManagerException(const QString& message_) : message(message_) {}

    QString getMessage() const { return message; }

private:
    QString message;
};
