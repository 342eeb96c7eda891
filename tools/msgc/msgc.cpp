// msgc: the message catalogue compiler.
//
// A message source holds one message per line:
//     Identifier   "UTF-16 text"
//     Identifier   a"8-bit text"
// with the escapes \" \\ \n \t \r \uXXXX; '#' starts a comment line. The file is UTF-8.
//
//   msgc header  SOURCE OUT.h              identifier constants and the kind of each slot
//   msgc embed   SOURCE OUT.cpp            the built-in block as an aligned byte array
//   msgc compile REFERENCE SOURCE OUT.msg  a translated block in the slot order of REFERENCE
//
// Block layout (little-endian 32-bit words): total size, layout number 3378, one slot per
// message holding the byte distance from the slot forward to its NUL-terminated text, then
// the texts (UTF-16 texts start on an even byte).

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint32 Layout = 3378;

struct Message
{
    QString id;
    bool narrow = false;   // 8-bit text
    QString text;
    int line = 0;
};

[[noreturn]] void Fail(const QString &file, int line, const QString &what)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", qPrintable(file), line, qPrintable(what));
    std::exit(1);
}

bool IsIdentifier(const QString &id)
{
    if (id.isEmpty() || !(id[0].isLetter() || id[0] == QLatin1Char('_')))
        return false;
    for (QChar c : id) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    }
    return true;
}

bool IsHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

QVector<Message> Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, 0, QStringLiteral("cannot open: %1").arg(file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QVector<Message> messages;
    QStringList seen;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Message m;
        m.line = n + 1;
        int i = 0;
        while (i < line.size() && !line[i].isSpace())
            ++i;
        m.id = line.left(i);
        if (!IsIdentifier(m.id))
            Fail(path, m.line, QStringLiteral("bad identifier '%1'").arg(m.id));
        if (seen.contains(m.id))
            Fail(path, m.line, QStringLiteral("identifier '%1' appears twice").arg(m.id));
        seen << m.id;
        while (i < line.size() && line[i].isSpace())
            ++i;
        if (i < line.size() && line[i] == QLatin1Char('a')) {
            m.narrow = true;
            ++i;
        }
        if (i >= line.size() || line[i] != QLatin1Char('"'))
            Fail(path, m.line, QStringLiteral("expected a quoted text after '%1'").arg(m.id));
        ++i;
        bool closed = false;
        for (; i < line.size(); ++i) {
            QChar c = line[i];
            if (c == QLatin1Char('"')) {
                closed = true;
                ++i;
                break;
            }
            if (c != QLatin1Char('\\')) {
                m.text += c;
                continue;
            }
            if (++i >= line.size())
                break;
            switch (line[i].unicode()) {
            case 'n': m.text += QLatin1Char('\n'); break;
            case 't': m.text += QLatin1Char('\t'); break;
            case 'r': m.text += QLatin1Char('\r'); break;
            case '"': m.text += QLatin1Char('"'); break;
            case '\\': m.text += QLatin1Char('\\'); break;
            case 'u': {
                // Exactly four hex digits. toUShort alone would also take a sign, a "0x"
                // prefix or surrounding blanks, and the four characters skipped after it
                // would then swallow part of the text.
                const QString digits = line.mid(i + 1, 4);
                if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
                    Fail(path, m.line, QStringLiteral("bad \\u escape: \\u takes four hex digits"));
                m.text += QChar(digits.toUShort(nullptr, 16));
                i += 4;
                break;
            }
            default: Fail(path, m.line, QStringLiteral("unknown escape \\%1").arg(line[i]));
            }
        }
        if (!closed)
            Fail(path, m.line, QStringLiteral("unterminated text"));
        if (!line.mid(i).trimmed().isEmpty())
            Fail(path, m.line, QStringLiteral("text after the closing quote"));
        if (m.text.contains(QChar(0)))
            Fail(path, m.line, QStringLiteral("a text cannot hold NUL"));
        if (m.narrow) {
            for (QChar c : m.text) {
                if (c.unicode() > 127)
                    Fail(path, m.line, QStringLiteral("an 8-bit text must be ASCII"));
            }
        }
        messages.append(m);
    }
    if (messages.isEmpty())
        Fail(path, 0, QStringLiteral("no messages"));
    return messages;
}

void PutWord(QByteArray &block, int at, quint32 value)
{
    for (int b = 0; b < 4; ++b)
        block[at + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
}

QByteArray Build(const QVector<Message> &messages)
{
    const int slotCount = messages.size();
    QByteArray block(8 + 4 * slotCount, '\0');
    for (int n = 0; n < slotCount; ++n) {
        const Message &m = messages[n];
        if (!m.narrow && block.size() % 2)
            block.append('\0');
        const int slot = 8 + 4 * n;
        PutWord(block, slot, static_cast<quint32>(block.size() - slot));
        if (m.narrow) {
            block.append(m.text.toLatin1()).append('\0');
        } else {
            for (QChar c : m.text)
                block.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
            block.append(2, '\0');
        }
    }
    while (block.size() % 4)
        block.append('\0');
    PutWord(block, 0, static_cast<quint32>(block.size()));
    PutWord(block, 4, Layout);
    return block;
}

void Write(const QString &path, const QByteArray &content)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        Fail(path, 0, QStringLiteral("cannot write"));
}

QByteArray Header(const QVector<Message> &messages)
{
    QByteArray h = "// Generated by msgc from the message source; do not edit.\n#pragma once\n\n"
                   "#include \"app/messageid.h\"\n\nnamespace VelmoraQT::Msg {\n\n";
    for (int n = 0; n < messages.size(); ++n) {
        h += "inline constexpr MessageId " + messages[n].id.toLatin1() + "{" + QByteArray::number(8 + 4 * n) + "};";
        h += messages[n].narrow ? "   // 8-bit\n" : "\n";
    }
    h += "\n// One slot per message, in slot order: whether its text is 8-bit.\ninline constexpr unsigned int Count = "
         + QByteArray::number(messages.size()) + ";\ninline constexpr bool Narrow[Count] = {";
    for (int n = 0; n < messages.size(); ++n)
        h += QByteArray(n % 16 ? " " : "\n    ") + (messages[n].narrow ? "true," : "false,");
    h += "\n};\n\n} // namespace VelmoraQT::Msg\n";
    return h;
}

QByteArray Embedded(const QVector<Message> &messages)
{
    const QByteArray block = Build(messages);
    QByteArray c = "// Generated by msgc from the message source; do not edit.\n"
                   "#include \"app/builtincatalogue_p.h\"\n\nnamespace VelmoraQT::Catalogue {\n\n"
                   "alignas(4) static const unsigned char block[" + QByteArray::number(block.size()) + "] = {";
    for (int i = 0; i < block.size(); ++i)
        c += QByteArray(i % 16 ? " " : "\n    ") + QByteArray::number(static_cast<uchar>(block[i])) + ",";
    c += "\n};\n\nconst unsigned char *const BuiltIn = block;\n\n} // namespace VelmoraQT::Catalogue\n";
    return c;
}

QVector<Message> Translate(const QString &referencePath, const QString &sourcePath)
{
    const QVector<Message> reference = Read(referencePath);
    const QVector<Message> translation = Read(sourcePath);
    QVector<Message> ordered;
    for (const Message &r : reference) {
        auto it = std::find_if(translation.begin(), translation.end(), [&](const Message &t) { return t.id == r.id; });
        if (it == translation.end())
            Fail(sourcePath, 0, QStringLiteral("no translation of '%1'").arg(r.id));
        if (it->narrow != r.narrow)
            Fail(sourcePath, it->line, QStringLiteral("'%1' must be %2").arg(r.id, r.narrow ? QStringLiteral("8-bit") : QStringLiteral("UTF-16")));
        ordered.append(*it);
    }
    for (const Message &t : translation) {
        if (std::none_of(reference.begin(), reference.end(), [&](const Message &r) { return r.id == t.id; }))
            Fail(sourcePath, t.line, QStringLiteral("'%1' is not a message of the library").arg(t.id));
    }
    return ordered;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("header")) {
        Write(args[2], Header(Read(args[1])));
    } else if (args.size() == 3 && args[0] == QLatin1String("embed")) {
        Write(args[2], Embedded(Read(args[1])));
    } else if (args.size() == 4 && args[0] == QLatin1String("compile")) {
        Write(args[3], Build(Translate(args[1], args[2])));
    } else {
        std::fprintf(stderr, "usage: msgc header SOURCE OUT.h | embed SOURCE OUT.cpp | compile REFERENCE SOURCE OUT.msg\n");
        return 2;
    }
    return 0;
}
