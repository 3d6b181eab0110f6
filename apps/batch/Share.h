#pragma once

#include <QString>

#include <optional>

// One share of a survey's models among the tasks of an array job: share index of count, both counted from 1
// ("3/8" is the third of eight). The default share, 1/1, is all of them.
class Share final
{
public:
    Share() = default;
    // 1 <= index <= count.
    Share(int index, int count) : i(index), n(count) {}

    int index() const { return i; }
    int count() const { return n; }
    // "index/count".
    QString text() const { return QStringLiteral("%1/%2").arg(i).arg(n); }

    // The share "I/N" names, with 1 <= I <= N; nullopt with the message in *error (if not null) otherwise.
    static std::optional<Share> parse(const QString& text, QString* error);

private:
    int i = 1;
    int n = 1;
};
