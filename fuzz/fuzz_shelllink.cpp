// The launcher reader of the shortcut stand-in (Shell::ShellLink::Load) on arbitrary files,
// and its writer on arbitrary field texts.
//
// Properties:
// - What Load accepts, Save writes and Load reads back to the same fields.
// - A launcher Save writes holds only the group line and its own keys, one per line: no
//   text can add a key or a line.
// - Fields set from the input (its NUL-separated parts) survive Save and Load: the texts as
//   they were, the arguments as the same list of arguments.

#include "fuzzsupport.h"

#include "shell/shelllink.h"

#include <QFile>
#include <QProcess>
#include <QSet>

#include <cerrno>

namespace {

QString inFile, outFile;

const char16_t *Units(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

struct Fields
{
    QString path, description, arguments, workingDirectory, iconFile;
    int iconIndex = 0, showCommand = 0;
    std::uint32_t flags = 0;

    explicit Fields(const Shell::ShellLink &link)
        : path(link.Path()), description(link.Description()), arguments(link.Arguments()),
          workingDirectory(link.WorkingDirectory()), showCommand(link.ShowCmd())
    {
        iconFile = link.IconLocation(&iconIndex);
        link.GetFlags(&flags);
    }

    bool operator==(const Fields &o) const
    {
        return path == o.path && description == o.description && arguments == o.arguments
            && workingDirectory == o.workingDirectory && iconFile == o.iconFile && iconIndex == o.iconIndex
            && showCommand == o.showCommand && flags == o.flags;
    }

    QString Text() const
    {
        return QStringList{path, description, arguments, workingDirectory, iconFile, QString::number(iconIndex),
                           QString::number(showCommand), QString::number(flags)}
            .join(QStringLiteral(" | "));
    }
};

// Every line of a written launcher is the group or one of the keys Save writes, each once.
void CheckWritten()
{
    QFile file(outFile);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), outFile);
    const QString text = QString::fromUtf8(file.readAll());
    FUZZ_CHECK(text.endsWith(QLatin1Char('\n')), text);
    const QStringList lines = text.left(text.size() - 1).split(QLatin1Char('\n'));
    FUZZ_CHECK(lines.first() == QLatin1String("[Desktop Entry]"), text);
    static const QSet<QString> keys{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Comment"),
                                    QStringLiteral("Exec"), QStringLiteral("Path"), QStringLiteral("Icon"),
                                    QStringLiteral("X-Velmora-IconIndex"), QStringLiteral("X-Velmora-ShowCommand"),
                                    QStringLiteral("X-Velmora-LinkFlags")};
    QSet<QString> seen;
    for (const QString &line : lines.mid(1)) {
        const QString key = line.left(line.indexOf(QLatin1Char('=')));
        FUZZ_CHECK(line.contains(QLatin1Char('=')) && keys.contains(key) && !seen.contains(key), text);
        seen.insert(key);
    }
}

Fields SavedAndLoaded(const Shell::ShellLink &link)
{
    Shell::ShellLink copy = link;
    const long saved = copy.Save(Units(outFile), false);
    FUZZ_CHECK(saved == 0, QStringLiteral("Save gave %1 for %2").arg(saved).arg(Fields(link).Text()));
    CheckWritten();
    Shell::ShellLink back;
    const long loaded = back.Load(Units(outFile));
    FUZZ_CHECK(loaded == 0, QStringLiteral("Load gave %1 for what Save wrote").arg(loaded));
    return Fields(back);
}

void LoadedFile(const std::uint8_t *data, std::size_t size)
{
    Fuzz::WriteFile(inFile, data, size);
    Shell::ShellLink link;
    const long loaded = link.Load(Units(inFile));
    FUZZ_CHECK(loaded == 0 || loaded == EINVAL, QStringLiteral("Load gave %1").arg(loaded));
    if (loaded != 0)
        return;
    const Fields first(link);
    const Fields again = SavedAndLoaded(link);
    FUZZ_CHECK(again == first, first.Text() + QStringLiteral("\nread back as\n") + again.Text());
}

void SetFields(const std::uint8_t *data, std::size_t size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QChar(0));
    Shell::ShellLink link;
    link.SetPath(Units(parts.value(0)));
    link.SetArguments(Units(parts.value(1)));
    link.SetDescription(Units(parts.value(2)));
    link.SetWorkingDirectory(Units(parts.value(3)));
    link.SetIconLocation(Units(parts.value(4)), parts.value(5).size() - 1);
    link.SetShowCmd(parts.value(6).size());
    link.SetFlags(std::uint32_t(parts.value(7).size()));
    // The fields as given: the object keeps each text as it is.
    Fields set(link);
    set.path = parts.value(0);
    set.arguments = parts.value(1);
    set.description = parts.value(2);
    set.workingDirectory = parts.value(3);
    set.iconFile = parts.value(4);
    FUZZ_CHECK(Fields(link) == set, Fields(link).Text() + QStringLiteral("\nwere set as\n") + set.Text());
    const Fields back = SavedAndLoaded(link);
    Fields expected = set;
    expected.arguments = back.arguments;
    if (expected.iconFile.isEmpty())
        expected.iconIndex = 0;
    const QStringList setArguments = QProcess::splitCommand(set.arguments);
    const QStringList backArguments = QProcess::splitCommand(back.arguments);
    FUZZ_CHECK(back == expected && backArguments == setArguments,
               set.Text() + QStringLiteral("\nread back as\n") + back.Text() + QStringLiteral("\narguments [")
                   + setArguments.join(QStringLiteral("] [")) + QStringLiteral("]\nread back as [")
                   + backArguments.join(QStringLiteral("] [")) + QLatin1Char(']'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv);
    inFile = Fuzz::Scratch() + QStringLiteral("/input.desktop");
    outFile = Fuzz::Scratch() + QStringLiteral("/written.desktop");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LoadedFile(data, size);
    SetFields(data, size);
    return 0;
}
