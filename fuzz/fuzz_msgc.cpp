// msgc's reader on arbitrary message sources, the block builder on what it accepts, and a
// source read as a translation of the library's own message source.
//
// Properties:
// - A rejected source gives an error message that names the source and a line; never a
//   crash or an exit.
// - An accepted source compiles to a block of the catalogue layout whose every slot reads
//   back the message's text, and every text is valid UTF-16.
// - An accepted translation compiles to a catalogue the library's loader accepts
//   (Catalogue::IsValidBlock on a buffer of exactly the block's size), which reads back
//   every translated text.

#include "fuzzsupport.h"

#include "msgcsource.h"

#include "app/messagecatalogue.h"

#include <QFile>

#include <cstring>
#include <memory>

using Msgc::Message;

namespace {

QVector<Message> reference;

std::uint32_t Word(const unsigned char *at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Checks that the block built from `messages` reads back each of them; the block is copied
// into a buffer of exactly its size first.
std::unique_ptr<unsigned char[]> CheckBlock(const QVector<Message> &messages, std::size_t &size)
{
    const QByteArray built = Msgc::Build(messages);
    size = std::size_t(built.size());
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    std::memcpy(block.get(), built.constData(), size);
    FUZZ_CHECK(size % 4 == 0 && size >= 8 + 4 * std::size_t(messages.size()) && Word(block.get()) == size
                   && Word(block.get() + 4) == Msgc::Layout,
               QStringLiteral("a block of %1 bytes for %2 messages").arg(size).arg(messages.size()));
    for (int n = 0; n < messages.size(); ++n) {
        const Message &m = messages[n];
        const std::size_t slot = 8 + 4 * std::size_t(n);
        const std::size_t at = slot + Word(block.get() + slot);
        FUZZ_CHECK(at >= 8 + 4 * std::size_t(messages.size()) && at < size, m.id);
        QString text;
        if (m.narrow) {
            const auto *chars = reinterpret_cast<const char *>(block.get() + at);
            text = QString::fromLatin1(chars, int(strnlen(chars, size - at)));
        } else {
            FUZZ_CHECK(at % 2 == 0, m.id);
            const auto *units = reinterpret_cast<const char16_t *>(block.get() + at);
            std::size_t length = 0;
            while (at + 2 * length + 1 < size && units[length])
                ++length;
            text = QString(reinterpret_cast<const QChar *>(units), int(length));   // as MessageText reads it
        }
        FUZZ_CHECK(text == m.text, m.id + QStringLiteral(" reads back as \"") + text + QLatin1Char('"'));
        FUZZ_CHECK(m.narrow || text.isValidUtf16(), m.id);
    }
    return block;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv);
    QFile source(QStringLiteral(UIKIT_EXT_MESSAGE_SOURCE));
    QString error;
    if (!source.open(QIODevice::ReadOnly) || !Msgc::Read(source.readAll(), source.fileName(), reference, error))
        Fuzz::Fail("the library's message source reads", error, __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray source = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString name = QStringLiteral("fuzz.msgs");
    QVector<Message> messages;
    QString error;
    if (!Msgc::Read(source, name, messages, error)) {
        FUZZ_CHECK(error.startsWith(name + QLatin1Char(':')) && error.contains(QLatin1String(": error: ")), error);
        return 0;
    }
    FUZZ_CHECK(error.isEmpty(), error);
    std::size_t blockSize = 0;
    CheckBlock(messages, blockSize);

    QVector<Message> ordered;
    if (!Msgc::Translate(reference, messages, name, ordered, error)) {
        FUZZ_CHECK(error.startsWith(name + QLatin1Char(':')), error);
        return 0;
    }
    const std::unique_ptr<unsigned char[]> block = CheckBlock(ordered, blockSize);
    FUZZ_CHECK(VelmoraQT::Catalogue::IsValidBlock(block.get(), blockSize),
               QStringLiteral("the loader refuses a translation's block of %1 bytes").arg(blockSize));
    return 0;
}
