#include "msgcsource.h"

#include <QSet>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>

namespace Msgc {

namespace {

QString Error(const QString &path, int line, const QString &what)
{
    return QStringLiteral("%1:%2: error: %3").arg(path, QString::number(line), what);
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

// The message on `line` (trimmed, not empty, no comment) into `m`; the error text otherwise.
QString ReadLine(const QString &line, Message &m)
{
    int i = 0;
    while (i < line.size() && !line[i].isSpace())
        ++i;
    m.id = line.left(i);
    if (!IsIdentifier(m.id))
        return QStringLiteral("bad identifier '%1'").arg(m.id);
    while (i < line.size() && line[i].isSpace())
        ++i;
    if (i < line.size() && line[i] == QLatin1Char('a')) {
        m.narrow = true;
        ++i;
    }
    if (i >= line.size() || line[i] != QLatin1Char('"'))
        return QStringLiteral("expected a quoted text after '%1'").arg(m.id);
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
                return QStringLiteral("bad \\u escape: \\u takes four hex digits");
            m.text += QChar(digits.toUShort(nullptr, 16));
            i += 4;
            break;
        }
        default: return QStringLiteral("unknown escape \\%1").arg(line[i]);
        }
    }
    if (!closed)
        return QStringLiteral("unterminated text");
    if (!line.mid(i).trimmed().isEmpty())
        return QStringLiteral("text after the closing quote");
    if (m.text.contains(QChar(0)))
        return QStringLiteral("a text cannot hold NUL");
    // \u writes one UTF-16 unit: a character beyond U+FFFF is two escapes, a high surrogate
    // (D800 to DBFF) and then a low one (DC00 to DFFF). Half a pair is no text.
    if (!m.narrow && !m.text.isValidUtf16())
        return QStringLiteral("half a surrogate pair: \\uD800 to \\uDBFF must be followed by \\uDC00 to \\uDFFF");
    if (m.narrow) {
        for (QChar c : m.text) {
            if (c.unicode() > 127)
                return QStringLiteral("an 8-bit text must be ASCII");
        }
    }
    return QString();
}

void PutWord(QByteArray &block, int at, quint32 value)
{
    for (int b = 0; b < 4; ++b)
        block[at + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
}

} // namespace

bool Read(const QByteArray &source, const QString &path, QVector<Message> &messages, QString &error)
{
    messages.clear();
    // Line by line, each decoded on its own, so that an error names its line. A byte-order
    // mark, which editors write, is taken at the start of the file only.
    const QList<QByteArray> lines = (source.startsWith("\xEF\xBB\xBF") ? source.mid(3) : source).split('\n');
    QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    QSet<QString> seen;
    for (int n = 0; n < lines.size(); ++n) {
        // Not QString::fromUtf8: it turns bytes that are not UTF-8 into U+FFFD without a word,
        // and its QByteArray form ends the text at a NUL byte, dropping the rest of the file.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = utf8->toUnicode(lines[n].constData(), lines[n].size(), &state);
        if (state.invalidChars || state.remainingChars) {
            error = Error(path, n + 1, QStringLiteral("not UTF-8"));
            return false;
        }
        const QString line = text.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Message m;
        m.line = n + 1;
        const QString fault = ReadLine(line, m);
        if (!fault.isEmpty()) {
            error = Error(path, m.line, fault);
            return false;
        }
        if (seen.contains(m.id)) {
            error = Error(path, m.line, QStringLiteral("identifier '%1' appears twice").arg(m.id));
            return false;
        }
        seen.insert(m.id);
        messages.append(m);
    }
    if (messages.isEmpty()) {
        error = Error(path, 0, QStringLiteral("no messages"));
        return false;
    }
    return true;
}

bool Translate(const QVector<Message> &reference, const QVector<Message> &translation, const QString &path,
               QVector<Message> &ordered, QString &error)
{
    ordered.clear();
    for (const Message &r : reference) {
        auto it = std::find_if(translation.begin(), translation.end(), [&](const Message &t) { return t.id == r.id; });
        if (it == translation.end()) {
            error = Error(path, 0, QStringLiteral("no translation of '%1'").arg(r.id));
            return false;
        }
        if (it->narrow != r.narrow) {
            error = Error(path, it->line, QStringLiteral("'%1' must be %2")
                                              .arg(r.id, r.narrow ? QStringLiteral("8-bit") : QStringLiteral("UTF-16")));
            return false;
        }
        ordered.append(*it);
    }
    for (const Message &t : translation) {
        if (std::none_of(reference.begin(), reference.end(), [&](const Message &r) { return r.id == t.id; })) {
            error = Error(path, t.line, QStringLiteral("'%1' is not a message of the library").arg(t.id));
            return false;
        }
    }
    return true;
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

} // namespace Msgc
