/*
 * Turns a Common::Error chain into two texts: a log text whose words come from the message
 * catalogue, and a fixed English technical description for the dialog's hidden pane. Each function
 * walks Chain() once, appending one block per error, and keeps no state between calls.
 */
#include "dialogs/errortext.h"

#include "app/messagecatalogue.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace VelmoraQT {

QString ErrorFullText(const Common::Error &error)
{
    const std::vector<Common::Error> chain = error.Chain();
    // An empty chain gives the catalogue's success text instead of any block.
    if (chain.empty())
        return MessageText(Msg::Success);
    // Each added line starts with this line feed, so the text never ends with one.
    const QString bar = QStringLiteral("\n| ");
    QString text;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Common::Error &e = chain[i];
        const Common::LineTag tag = e.Tag();
        if (i == 0)
            text += MessageText(Msg::WordErrorHeading);
        else
            text += QStringLiteral("\n|") + bar + MessageText(Msg::WordError);
        // QString::number with base 16 writes lower-case digits without leading zeros, for example
        // 0x640001.
        text += QStringLiteral(" 0x") + QString::number(e.Code(), 16);
        if (!e.Message().empty())
            text += QStringLiteral(": ") + QString::fromStdU16String(e.Message());
        text += bar + MessageText(Msg::WordLine) + QStringLiteral(": 0x") + QString::number(tag.id, 16);
        if (tag.file)
            text += bar + MessageText(Msg::WordFile) + QStringLiteral(": ") + QString::fromUtf8(tag.file)
                + QLatin1Char(':') + QString::number(tag.line);
        if (tag.function)
            text += bar + MessageText(Msg::WordFunction) + QStringLiteral(": ") + QString::fromUtf8(tag.function);
        for (const Common::Error::Field &field : e.GetFields())
            text += bar + QString::fromStdString(field.first) + QStringLiteral(": ")
                + QString::fromStdU16String(field.second);
    }
    return text;
}

QString ErrorTechnicalDescription(const Common::Error &error)
{
    // Built as 8-bit UTF-8 text, as the product's own description is.
    std::string text;
    // Both formatted lines stay well under 128 bytes; snprintf would cut a longer one rather than
    // overrun.
    char line[128];
    for (const Common::Error &e : error.Chain()) {
        std::snprintf(line, sizeof line, "Code: 0x%08" PRIX32 " (Module: %u, Error code: %u)\n", e.Code(),
                      unsigned(e.Module()), unsigned(e.Number()));
        text += line;
        text += "Message: " + QString::fromStdU16String(e.Message()).toStdString() + '\n';
        std::snprintf(line, sizeof line, "LineTag: 0x%016" PRIX64 "\n", e.Tag().id);
        text += line;
        if (!e.GetFields().empty()) {
            text += "Fields: \n";
            for (const Common::Error::Field &field : e.GetFields()) {
                const std::string prefix = "      " + field.first + " : ";
                // Continuation lines stand under the value: as many spaces as the prefix has
                // characters (a name is 8-bit text; one that is not ASCII counts by character).
                const std::string indent(std::size_t(QString::fromStdString(prefix).size()), ' ');
                std::string value = QString::fromStdU16String(field.second).toStdString();
                // The next search starts past the inserted spaces. For example, with prefix "
                // path : " (13 characters), "a\nb" becomes "a\n" followed by 13 spaces and then
                // "b".
                for (std::size_t at = value.find('\n'); at != std::string::npos; at = value.find('\n', at + 1 + indent.size()))
                    value.insert(at + 1, indent);
                text += prefix + value + '\n';
            }
        }
        text += '\n';
    }
    // Reads the UTF-8 bytes built above back into a QString.
    return QString::fromStdString(text);
}

} // namespace VelmoraQT
