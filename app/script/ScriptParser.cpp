/*
 * Turns the text of a script into a list of checked steps, stopping at the first error with its
 * line number. parse goes through the text line by line, has splitLine cut each line into words,
 * then looks the first word up in the commands table, which gives the allowed argument count and
 * an optional check of their form. Nothing is carried out here, so a mistake near the end of a
 * script is found before its first step runs. decodeUtf8 stands apart and turns raw bytes into
 * text.
 */
#include "app/script/ScriptParser.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

#include <functional>

namespace script {

namespace {

// The argument counts leave out the command word itself.
struct CommandSpec
{
    const char *name;
    int minArgs;
    int maxArgs;
    // Returns an error text for arguments of the right count but wrong form.
    std::function<QString(const QStringList &)> check;
};

// Refuses empty text, fractions and values below min: with the default, "0" passes and "-1"
// doesn't.
bool isInt(const QString &s, int min = 0)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok && v >= min;
}

QString checkBool(const QString &s)
{
    return (s == u"true" || s == u"false") ? QString() : QStringLiteral("expected true or false, not \"%1\"").arg(s);
}

// Built once, on the first call. An empty check, written {}, means that only the number of
// arguments is tested, and a new command needs a row here to be accepted.
const std::vector<CommandSpec> &commands()
{
    static const std::vector<CommandSpec> specs = {
        {"login", 2, 2, {}},
        {"menu", 1, 1, {}},
        {"open", 1, 1, {}},
        {"type", 2, 2, {}},
        {"scan", 1, 1, {}},
        {"set", 2, 2, {}},
        {"key", 2, 2,
         [](const QStringList &a) {
             // The one-character case counts UTF-16 units, so a character outside the basic plane
             // has size 2 and is refused. Named keys match in either case, so "f5" passes.
             if (a[1].size() == 1 || keyNames().contains(a[1], Qt::CaseInsensitive))
                 return QString();
             return QStringLiteral("unknown key \"%1\" (one character or %2)").arg(a[1], keyNames().join(u", "));
         }},
        {"focus", 1, 1, {}},
        {"click", 1, 1, {}},
        {"choose", 2, 2, {}},
        {"date", 2, 3,
         [](const QStringList &a) {
             // The date must also exist in the calendar: "2024-02-30" has the right form but is
             // refused.
             if (!QDate::fromString(a[1], QStringLiteral("yyyy-MM-dd")).isValid())
                 return QStringLiteral("expected a date YYYY-MM-DD, not \"%1\"").arg(a[1]);
             if (a.size() == 3 && !QTime::fromString(a[2], QStringLiteral("HH:mm")).isValid()
                 && !QTime::fromString(a[2], QStringLiteral("HH:mm:ss")).isValid())
                 return QStringLiteral("expected a time HH:MM, not \"%1\"").arg(a[2]);
             return QString();
         }},
        {"spin", 2, 2,
         [](const QStringList &a) {
             bool ok = false;
             a[1].toDouble(&ok);
             return ok ? QString() : QStringLiteral("expected a number, not \"%1\"").arg(a[1]);
         }},
        {"select", 2, 3,
         [](const QStringList &a) {
             // Starts at 1 because the first argument isn't a number. The column may be left out,
             // and then only the row is tested.
             for (int i = 1; i < a.size(); ++i)
                 if (!isInt(a[i]))
                     return QStringLiteral("expected a row or column number, not \"%1\"").arg(a[i]);
             return QString();
         }},
        {"dblclick", 2, 2,
         [](const QStringList &a) {
             return isInt(a[1]) ? QString() : QStringLiteral("expected a row number, not \"%1\"").arg(a[1]);
         }},
        {"answer", 1, 1,
         [](const QStringList &a) {
             static const QStringList buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("OK"),
                                                 QStringLiteral("Cancel")};
             return buttons.contains(a[0], Qt::CaseInsensitive)
                        ? QString()
                        : QStringLiteral("expected Yes, No, OK or Cancel, not \"%1\"").arg(a[0]);
         }},
        {"close", 0, 0, {}},
        {"screenshot", 1, 1, {}},
        {"await", 1, 1, {}},
        {"message", 2, 2, {}},
        {"expect", 2, 2, {}},
        {"expect-match", 2, 2,
         [](const QStringList &a) {
             // Compiling the pattern here reports a bad one with its script line, before the
             // script runs.
             const QRegularExpression re(a[1]);
             return re.isValid() ? QString() : QStringLiteral("bad pattern: %1").arg(re.errorString());
         }},
        {"expect-cell", 4, 4,
         [](const QStringList &a) {
             if (!isInt(a[1]) || !isInt(a[2]))
                 return QStringLiteral("expected a row and a column number");
             return QString();
         }},
        {"expect-rows", 2, 2,
         [](const QStringList &a) {
             return isInt(a[1]) ? QString() : QStringLiteral("expected a number of rows, not \"%1\"").arg(a[1]);
         }},
        {"expect-enabled", 2, 2, [](const QStringList &a) { return checkBool(a[1]); }},
        {"expect-visible", 2, 2, [](const QStringList &a) { return checkBool(a[1]); }},
        {"expect-focus", 1, 1, {}},
        {"expect-window", 1, 1, {}},
        {"expect-sql", 2, 2, {}},
        {"expect-printed", 1, 1, {}},
    };
    return specs;
}

} // namespace

QStringList keyNames()
{
    // Fifteen named keys plus F1 to F12. The order is also the order in which the unknown key
    // message lists them.
    static const QStringList names = [] {
        QStringList n = {QStringLiteral("Enter"), QStringLiteral("Tab"), QStringLiteral("Esc"),
                         QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Left"),
                         QStringLiteral("Right"), QStringLiteral("Home"), QStringLiteral("End"),
                         QStringLiteral("PageUp"), QStringLiteral("PageDown"), QStringLiteral("Delete"),
                         QStringLiteral("Backspace"), QStringLiteral("Space"), QStringLiteral("Backtab")};
        for (int i = 1; i <= 12; ++i)
            n << QStringLiteral("F%1").arg(i);
        return n;
    }();
    return names;
}

// Quotes group text but don't end a word, so ab"c d"e becomes the single word abc de.
std::optional<QStringList> splitLine(const QString &line, QString *error)
{
    QStringList args;
    QString current;
    // Kept apart from current being empty so that "" counts as a word: type edNo "" gives three
    // words, the last one empty.
    bool inToken = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            // Escapes work only inside quotes, for a quote, a backslash and n. In "C:\data" the
            // backslash stays, but "C:\new" would get a line break.
            if (c == u'\\' && i + 1 < line.size()) {
                const QChar n = line.at(i + 1);
                if (n == u'"' || n == u'\\') {
                    current += n;
                    ++i;
                    continue;
                }
                if (n == u'n') {
                    current += u'\n';
                    ++i;
                    continue;
                }
                current += c; // any other backslash stays as written
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inToken) {
                args << current;
                current.clear();
                inToken = false;
            }
            continue;
        }
        inToken = true;
        if (c == u'"')
            inQuotes = true;
        else
            current += c;
    }
    if (inQuotes) {
        if (error)
            *error = QStringLiteral("a quoted argument is not closed");
        return std::nullopt;
    }
    // The last word has no blank after it to end it, so it is added here.
    if (inToken)
        args << current;
    return args;
}

ParseResult parse(const QString &text)
{
    ParseResult result;
    QString body = text;
    // A byte order mark would otherwise stick to the first word and make it an unknown step, or
    // hide a leading #.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList lines = body.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // A # starts a comment only at the beginning of a line; further on it is ordinary text.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // Counted from the original lines, blank and comment lines included, so it matches what an
        // editor shows.
        const int lineNo = i + 1;
        QString error;
        const auto words = splitLine(trimmed, &error);
        if (!words) {
            result.error = ParseError{lineNo, error};
            return result;
        }
        Step step;
        step.line = lineNo;
        step.source = trimmed;
        // A trimmed line that isn't empty yields at least one word, so first() has something to
        // return.
        step.command = words->first();
        step.args = words->mid(1);
        const auto &specs = commands();
        // Command names must match exactly, so "Login" is unknown although key names ignore case.
        const auto spec = std::find_if(specs.begin(), specs.end(),
                                       [&](const CommandSpec &s) { return step.command == QLatin1String(s.name); });
        if (spec == specs.end()) {
            result.error = ParseError{lineNo, QStringLiteral("unknown step \"%1\"").arg(step.command)};
            return result;
        }
        // Comes before the form check, whose functions index the arguments without testing the
        // size. For "date x" the message is "date takes 2 to 3 argument(s), found 1".
        if (step.args.size() < spec->minArgs || step.args.size() > spec->maxArgs) {
            const QString count = spec->minArgs == spec->maxArgs
                                      ? QString::number(spec->minArgs)
                                      : QStringLiteral("%1 to %2").arg(spec->minArgs).arg(spec->maxArgs);
            result.error = ParseError{lineNo, QStringLiteral("%1 takes %2 argument(s), found %3")
                                                  .arg(step.command, count)
                                                  .arg(step.args.size())};
            return result;
        }
        if (spec->check) {
            const QString bad = spec->check(step.args);
            if (!bad.isEmpty()) {
                result.error = ParseError{lineNo, step.command + QStringLiteral(": ") + bad};
                return result;
            }
        }
        // Steps gathered before an error stay in the result, so a caller has to look at error
        // before using them.
        result.steps.push_back(step);
    }
    return result;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result as a QString makes the decoding happen here, before hasError is asked.
    // Malformed bytes then give no text at all instead of replacement characters.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace script
