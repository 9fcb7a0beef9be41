#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The scripted user's language: one step per line, blanks between arguments, double quotes
// around arguments that hold blanks (\" and \\ inside, \n for a line break), '#' comment lines.
namespace script {

struct Step
{
    int line = 0;         // 1-based line in the script
    QString command;      // "type", "expect-sql", ...
    QStringList args;
    QString source;       // the line as written, for the transcript
};

struct ParseError
{
    int line = 0;
    QString message;
};

// Splits one line into its arguments. Returns nullopt and sets error for an unclosed quote.
std::optional<QStringList> splitLine(const QString &line, QString *error = nullptr);

// Parses a whole script and checks every step's command and arguments.
struct ParseResult
{
    std::vector<Step> steps;
    std::optional<ParseError> error;
};
ParseResult parse(const QString &text);

// Decodes UTF-8 script bytes; nullopt when they are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// The keys `key` understands besides single characters.
QStringList keyNames();

} // namespace script
