#pragma once

#include <QString>

// What the scene file writer and reader throw: one message for the user, shown in the status bar. Thrown and
// caught by value.
class VomexIOException final
{
public:
    explicit VomexIOException(const QString& message_) : message(message_) {}

    QString getMessage() const { return message; }

private:
    QString message;
};
