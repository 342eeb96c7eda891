#include "shell/shelllink.h"

#include "common/utf16text.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace Shell {

namespace {

const QLatin1String Group("[Desktop Entry]");
const QLatin1String IconIndexKey("X-Velmora-IconIndex");
const QLatin1String ShowCommandKey("X-Velmora-ShowCommand");
const QLatin1String FlagsKey("X-Velmora-LinkFlags");

// As the units stand: a text may begin with U+FEFF or U+FFFE (see Common::Utf16Text).
QString Text(const char16_t *text)
{
    return Common::Utf16Text(text);
}

// A value of the launcher format's string type: a backslash, a line break, a tab or a
// carriage return written as an escape, so a value is always one line; a space at either
// end as "\s", which readers would otherwise trim.
QString EscapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && (i == 0 || i == value.size() - 1))
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString UnescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; break;   // not an escape: kept as written
        }
    }
    return out;
}

// One argument of Exec: '%' doubled (a lone one would start a field code); quoted when it
// is empty or holds a character the format reserves, and then '"', '`', '$' and '\'
// escaped inside the quotes. The string escape of the whole value comes after this.
QString QuoteArgument(const QString &argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#`()");
    const bool quote = text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) {
        return reserved.contains(c) || c.category() == QChar::Other_Control;
    });
    if (!quote)
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// Exec's arguments, after the string escapes have been undone.
QStringList SplitExec(const QString &command)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (int i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c != QLatin1Char('"')) {
            current += c;
            continue;
        }
        for (++i; i < command.size() && command.at(i) != QLatin1Char('"'); ++i) {
            QChar q = command.at(i);
            if (q == QLatin1Char('\\') && i + 1 < command.size()
                && QStringLiteral("\"`$\\").contains(command.at(i + 1)))
                q = command.at(++i);
            current += q;
        }
    }
    if (inArgument)
        arguments << current;
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
    return arguments;
}

// A command line that QProcess::splitCommand splits into `arguments`, less the empty ones:
// splitCommand never gives an empty argument, so none has a form in a command line (and
// SetArguments cannot have set one).
QString JoinCommand(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        // splitCommand cuts at every character QChar::isSpace() names: a carriage return, a
        // form feed, a no-break space and the other Unicode spaces as well as ' ', '\t', '\n'.
        if (!argument.contains(QLatin1Char('"'))
            && std::none_of(argument.begin(), argument.end(), [](QChar c) { return c.isSpace(); }))
            parts << argument;
        else
            parts << QLatin1Char('"') + QString(argument).replace(QLatin1String("\""), QLatin1String("\"\"\"")) + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

long ShellLink::SetPath(const char16_t *path)
{
    target = Text(path);
    return 0;
}

long ShellLink::SetDescription(const char16_t *text)
{
    description = Text(text);
    return 0;
}

long ShellLink::SetArguments(const char16_t *text)
{
    arguments = Text(text);
    return 0;
}

long ShellLink::SetWorkingDirectory(const char16_t *directory)
{
    workingDirectory = Text(directory);
    return 0;
}

long ShellLink::SetIconLocation(const char16_t *file, int index)
{
    iconFile = Text(file);
    iconIndex = index;
    return 0;
}

long ShellLink::SetShowCmd(int command)
{
    showCommand = command;
    return 0;
}

long ShellLink::GetFlags(std::uint32_t *out) const
{
    if (!out)
        return EINVAL;
    *out = flags;
    return 0;
}

long ShellLink::SetFlags(std::uint32_t value)
{
    flags = value;
    return 0;
}

QString ShellLink::IconLocation(int *index) const
{
    if (index)
        *index = iconIndex;
    return iconFile;
}

QString ShellLink::DesktopEntry(const QString &name) const
{
    QString entry = Group + QLatin1String("\nType=Application\nName=") + EscapeValue(name) + QLatin1Char('\n');
    auto line = [&entry](const QString &key, const QString &value) {
        entry += key + QLatin1Char('=') + EscapeValue(value) + QLatin1Char('\n');
    };
    if (!description.isEmpty())
        line(QStringLiteral("Comment"), description);
    if (!target.isEmpty() || !arguments.isEmpty()) {
        QStringList command;
        for (const QString &argument : QStringList(target) + QProcess::splitCommand(arguments))
            command << QuoteArgument(argument);
        line(QStringLiteral("Exec"), command.join(QLatin1Char(' ')));
    }
    if (!workingDirectory.isEmpty())
        line(QStringLiteral("Path"), workingDirectory);
    if (!iconFile.isEmpty()) {
        line(QStringLiteral("Icon"), iconFile);
        line(IconIndexKey, QString::number(iconIndex));
    }
    line(ShowCommandKey, QString::number(showCommand));
    if (flags)
        line(FlagsKey, QString::number(flags));
    return entry;
}

long ShellLink::Save(const char16_t *file, bool remember)
{
    const QString path = Text(file);
    if (path.isEmpty())
        return EINVAL;
    for (const QString &text : {path, target, description, arguments, workingDirectory, iconFile}) {
        if (!text.isValidUtf16())
            return EILSEQ;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return EIO;
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    const QByteArray bytes = DesktopEntry(QFileInfo(path).completeBaseName()).toUtf8();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return EIO;   // QSaveFile has dropped its temporary file; the old launcher stands
    if (remember)
        current = path;
    return 0;
}

long ShellLink::Load(const char16_t *file)
{
    const QString path = Text(file);
    if (path.isEmpty() || !path.isValidUtf16())
        return ENOENT;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return ENOENT;
    bool inGroup = false, found = false;
    ShellLink read;
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == Group;
            found = found || inGroup;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        int start = equals + 1;
        while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        const QString value = UnescapeValue(line.mid(start));
        if (key == QLatin1String("Comment")) {
            read.description = value;
        } else if (key == QLatin1String("Exec")) {
            const QStringList command = SplitExec(value);
            read.target = command.value(0);
            read.arguments = JoinCommand(command.mid(1));
        } else if (key == QLatin1String("Path")) {
            read.workingDirectory = value;
        } else if (key == QLatin1String("Icon")) {
            read.iconFile = value;
        } else if (key == IconIndexKey) {
            read.iconIndex = value.toInt();
        } else if (key == ShowCommandKey) {
            read.showCommand = value.toInt();
        } else if (key == FlagsKey) {
            read.flags = value.toUInt();
        }
    }
    if (!found)
        return EINVAL;
    // The index counts icons inside the icon file: without a file it names nothing (and Save
    // writes none).
    if (read.iconFile.isEmpty())
        read.iconIndex = 0;
    read.current = path;
    *this = read;
    return 0;
}

} // namespace Shell
