/*
 * Reads a share from its text form, checking the shape with a pattern and the order of the two
 * numbers afterwards.
 */
#include "Share.h"

#include <QRegularExpression>

std::optional<Share> Share::parse(const QString& text, QString* error)
{
    // Nine digits at most always fit an int, and 0/4 or 03/8 does not match.
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,8})/([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (match.hasMatch()) {
        const int index = match.captured(1).toInt(), count = match.captured(2).toInt();
        if (index <= count)
            return Share(index, count);
    }
    if (error)
        *error = QStringLiteral("--share takes I/N, the share I of N counted from 1 (1 <= I <= N), not '%1'")
                     .arg(text);
    return std::nullopt;
}
