#pragma once

// How the message boxes put texts into their rich-text labels; shared by MessageBoxQuery and
// ErrorDialog.

#include <QChar>
#include <QLatin1String>
#include <QString>

namespace VelmoraQT::RichText {

// The product's own markup in message texts, made into Qt rich text: <bold> and
// <link url=...> tags, long-path UNC names shown in their plain form, and no catalogue
// mnemonic marks. Each step replaces every occurrence, case-sensitively, in this order.
inline QString Filter(QString text)
{
    text.replace(QLatin1String("<bold>"), QLatin1String("<b>"));
    text.replace(QLatin1String("</bold>"), QLatin1String("</b>"));
    text.replace(QLatin1String("<link url"), QLatin1String("<a href"));
    text.replace(QLatin1String("</link>"), QLatin1String("</a>"));
    text.replace(QLatin1String("\\\\?\\UNC\\"), QLatin1String("\\\\"));
    text.remove(QChar(0x2382));
    return text;
}

// The break opportunity BreakLongRuns puts into runs of text: a zero-width space.
constexpr char16_t BreakMark = 0x200B;

// Gives unbroken runs of text (a path without spaces) a break opportunity every `run`
// characters, so a word-wrapped label can wrap them instead of growing past the screen or
// clipping. Zero-width spaces go between characters outside markup only: never inside a tag,
// an entity or a surrogate pair.
inline QString BreakLongRuns(const QString &text, int run = 40)
{
    QString out;
    out.reserve(text.size());
    int length = 0;
    bool inTag = false;
    bool inEntity = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inTag) {
            inTag = c != QLatin1Char('>');
        } else if (c == QLatin1Char('<')) {
            inTag = true;
            length = 0;
        } else if (inEntity) {
            inEntity = c != QLatin1Char(';');
            ++length;
        } else if (c.isSpace()) {
            length = 0;
        } else {
            if (length >= run && !c.isLowSurrogate()) {
                out += QChar(BreakMark);
                length = 0;
            }
            inEntity = c == QLatin1Char('&');
            ++length;
        }
        out += c;
    }
    return out;
}

} // namespace VelmoraQT::RichText
