#pragma once

// The message source reader and block builder of msgc, apart from its command line: the
// compiler calls them, and so does the fuzz target, which must see a broken source as an
// error message rather than an exit.
//
// A message source holds one message per line:
//     Identifier   "UTF-16 text"
//     Identifier   a"8-bit text"
// with the escapes \" \\ \n \t \r \uXXXX (one UTF-16 unit: a character beyond U+FFFF is a
// surrogate pair, two escapes); '#' starts a comment line. The file is UTF-8.
//
// Block layout (little-endian 32-bit words): total size, layout number 3378, one slot per
// message holding the byte distance from the slot forward to its NUL-terminated text, then
// the texts (UTF-16 texts start on an even byte).

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Msgc {

constexpr quint32 Layout = 3378;

struct Message
{
    QString id;
    bool narrow = false;   // 8-bit text
    QString text;
    int line = 0;
};

// The messages of `source`, the content of the file `path` (named in errors). False with
// `error` set ("path:line: error: what") when the source is broken or holds no message.
bool Read(const QByteArray &source, const QString &path, QVector<Message> &messages, QString &error);

// The messages of `translation` (read from `path`) in the slot order of `reference`. False
// with `error` set when a message of the reference has no translation or one of another
// kind, or the translation holds a message the reference does not.
bool Translate(const QVector<Message> &reference, const QVector<Message> &translation, const QString &path,
               QVector<Message> &ordered, QString &error);

// The catalogue block of `messages`, in their order.
QByteArray Build(const QVector<Message> &messages);

} // namespace Msgc
