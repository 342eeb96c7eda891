#include "dir/nativename.h"

#include <algorithm>

namespace NativeName {

namespace {

constexpr char16_t EscapeBase = 0xDC00;   // + the byte, 0x80..0xFF: U+DC80..U+DCFF

bool IsEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

} // namespace

char32_t Next(const unsigned char *s, std::size_t length, std::size_t &at)
{
    const unsigned char lead = s[at];
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Strict UTF-8: the second byte's range depends on the lead, which rules out overlong
    // forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values past
    // U+10FFFF (F4 90.., F5..FF).
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    bool valid = extra > 0 && at + std::size_t(extra) < length;   // the whole sequence is there
    for (int k = 1; valid && k <= extra; ++k) {
        const unsigned char next = s[at + std::size_t(k)];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            valid = false;
        else
            code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
        // One byte is escaped; decoding goes on with the next, so a good sequence right
        // after a bad byte still decodes.
        ++at;
        return EscapeBase + lead;
    }
    at += std::size_t(extra) + 1;
    return code;
}

QString Decode(const char *bytes, std::size_t length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    if (std::all_of(s, s + length, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes, int(length));   // nearly every name
    QString out;
    out.reserve(int(length));
    for (std::size_t at = 0; at < length;) {
        const char32_t code = Next(s, length, at);
        if (code >= 0x10000) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
    }
    return out;
}

namespace {

bool EncodeUnits(const QString &text, QByteArray &out);

} // namespace

bool Encode(const QString &text, QByteArray &out)
{
    if (!EncodeUnits(text, out))
        return false;
    // Escaped bytes that together spell valid UTF-8 would name the file whose decoded
    // name is that text: such a text names nothing of its own.
    return !HasEscapes(text) || Decode(out) == text;
}

namespace {

bool EncodeUnits(const QString &text, QByteArray &out)
{
    out.clear();
    out.reserve(text.size());
    const QChar *units = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit == 0)
            return false;
        if (unit < 0x80) {
            out += char(unit);
            continue;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == size || !QChar::isLowSurrogate(units[i + 1].unicode()))
                return false;
            code = QChar::surrogateToUcs4(unit, units[++i].unicode());
        } else if (QChar::isLowSurrogate(unit)) {
            if (!IsEscape(unit))
                return false;
            out += char(unit - EscapeBase);
            continue;
        }
        if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
        }
        if (code >= 0x80)
            out += char(0x80 | (code & 0x3F));
    }
    return true;
}

} // namespace

bool HasEscapes(const QString &text)
{
    const QChar *units = text.constData();
    for (int i = 0; i < text.size(); ++i) {
        if (IsEscape(units[i].unicode()) && (i == 0 || !units[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

QString Display(const QString &name)
{
    if (!HasEscapes(name))
        return name;
    QString shown = name;
    QChar *units = shown.data();
    for (int i = 0; i < shown.size(); ++i) {
        if (IsEscape(units[i].unicode()) && (i == 0 || !units[i - 1].isHighSurrogate()))
            units[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace NativeName
