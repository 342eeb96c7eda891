#include "util/filedialogs.h"

#include "app/messagecatalogue.h"

#include "common/utf16text.h"
#include "dialogs/openfilename.h"

#include <QDir>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace VelmoraQT {

namespace {

// The file buffer's size in UTF-16 units, its terminator included: room for the answer of a
// multi-selection of many files.
constexpr std::uint32_t FileBufferUnits = 0xFFFF;

// Without the read-only choice the dialog shows no box for it.
std::uint32_t ReadOnlyFlag(bool readOnly)
{
    return readOnly ? 0 : std::uint32_t(Dialogs::HideReadOnly);
}

// A NUL-terminated copy of `text` that lives as long as the holder.
std::unique_ptr<char16_t[]> Terminated(const QString &text)
{
    auto copy = std::make_unique<char16_t[]>(std::size_t(text.size()) + 1);   // zero-filled
    std::copy(text.utf16(), text.utf16() + text.size(), copy.get());
    return copy;
}

// The dialog's parameter record with the buffers it points into, all released when the
// call returns. Not copied or moved: the record points into the holder's own buffers.
class DialogParameters
{
public:
    DialogParameters(QWidget *parent, const QString &caption, const QString &directory,
                     const QList<FileDialogFilterData> &filters, std::uint32_t flags)
    {
        QString path = QDir::toNativeSeparators(directory);
        for (const char reserved : {'<', '>', '"', '|'})
            path.remove(QLatin1Char(reserved));

        // The path stands in the name field; one too long for the buffer is cut, so that the
        // buffer stays terminated.
        file = std::make_unique<char16_t[]>(FileBufferUnits);
        const int kept = std::min(path.size(), int(FileBufferUnits) - 1);
        std::copy(path.utf16(), path.utf16() + kept, file.get());

        if (!directory.isEmpty())
            initialDir = Terminated(QDir(path).dirName());
        title = Terminated(caption);

        // "label NUL patterns NUL" per entry, then the closing NUL; exactly that long. A NUL
        // inside a text would end it early and shift every pair after it: it is dropped.
        // (Neither text is ever empty, which would close the list.)
        std::vector<QString> texts;
        for (const FileDialogFilterData &entry : filters) {
            texts.push_back(QStringLiteral("%1 (%2)").arg(entry.GetDescription(), entry.GetExtensions()).remove(QChar(0)));
            texts.push_back(entry.GetExtensionFilters().remove(QChar(0)));
        }
        std::size_t units = 1;
        for (const QString &text : texts)
            units += std::size_t(text.size()) + 1;
        filter = std::make_unique<char16_t[]>(units);
        char16_t *at = filter.get();
        for (const QString &text : texts)
            at = std::copy(text.utf16(), text.utf16() + text.size(), at) + 1;

        if (!filters.isEmpty())
            defaultExtension = Terminated(filters.first().GetDefaultExtension());

        record.lStructSize = Dialogs::OpenFileNameSize;
        record.hwndOwner = parent ? std::uintptr_t(parent->effectiveWinId()) : 0;
        record.Flags = flags;
        record.lpstrFile = file.get();
        record.nMaxFile = FileBufferUnits;
        record.lpstrInitialDir = initialDir.get();
        record.lpstrTitle = title.get();
        record.lpstrFilter = filter.get();
        record.lpstrDefExt = defaultExtension.get();
    }

    DialogParameters(const DialogParameters &) = delete;
    DialogParameters &operator=(const DialogParameters &) = delete;

    Dialogs::OpenFileName record;

    // The NUL-terminated texts at the start of the file buffer: the first alone, or with
    // `list` every one up to the empty one that closes the list. Never reads past the buffer.
    // Every text, and with `list` the list itself, must end inside the buffer: a text that
    // runs into the end has lost its own end, and a list whose closing NUL is missing may
    // have lost names after its last, however that one ended. Then no answer at all, rather
    // than a cut path, a list short of names, or a folder that looks like the one file chosen.
    QStringList Answer(bool list) const
    {
        QStringList texts;
        const char16_t *at = file.get();
        const char16_t *const end = at + FileBufferUnits;
        for (;;) {
            const char16_t *const stop = std::find(at, end, u'\0');
            if (stop == end)
                return QStringList();
            if (stop == at)
                return texts;   // the empty text: the list's close, or no answer
            texts << Common::Utf16Text(at, int(stop - at));   // a name may begin with U+FEFF
            if (!list)
                return texts;
            at = stop + 1;
        }
    }

private:
    std::unique_ptr<char16_t[]> file;
    std::unique_ptr<char16_t[]> initialDir;
    std::unique_ptr<char16_t[]> title;
    std::unique_ptr<char16_t[]> filter;
    std::unique_ptr<char16_t[]> defaultExtension;
};

} // namespace

FileDialogFilterData::FileDialogFilterData()
    : description(MessageText(Msg::AllFiles)),
      extensions(QStringLiteral("*.*")),
      extensionFilters(QStringLiteral("*.*"))
{
}

FileDialogFilterData::FileDialogFilterData(const QString &description, const QString &extension)
    : description(description.isEmpty() ? MessageText(Msg::AllFiles) : description),
      extensions(createExtensionString(QStringList(extension))),
      extensionFilters(createExtensionFilterString(QStringList(extension))),
      defaultExtension(extension)
{
}

FileDialogFilterData::FileDialogFilterData(const QString &description, const QStringList &extensions)
    : description(description),
      extensions(createExtensionString(extensions)),
      extensionFilters(createExtensionFilterString(extensions)),
      defaultExtension(extensions.value(0))
{
}

QString FileDialogFilterData::createExtensionString(const QStringList &extensions)
{
    if (extensions.isEmpty() || (extensions.size() == 1 && extensions.first().isEmpty()))
        return QStringLiteral("*.*");
    return QLatin1String("*.") + extensions.join(QLatin1String(", *."));
}

QString FileDialogFilterData::createExtensionFilterString(const QStringList &extensions)
{
    if (extensions.isEmpty() || (extensions.size() == 1 && extensions.first().isEmpty()))
        return QStringLiteral("*.*");
    return QLatin1String("*.") + extensions.join(QLatin1String("; *."));
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &description, const QString &extension, bool readOnly)
{
    return getOpenFileNameEx(parent, caption, directory, {FileDialogFilterData(description, extension)}, readOnly);
}

QString getOpenFileNameEx(QWidget *parent, const QString &caption, const QString &directory,
                          const QList<FileDialogFilterData> &filters, bool readOnly)
{
    DialogParameters parameters(parent, caption, directory, filters,
                                Dialogs::FileMustExist | Dialogs::NoChangeDir | ReadOnlyFlag(readOnly));
    if (!Dialogs::GetOpenFileName(&parameters.record))
        return QString();
    return parameters.Answer(false).value(0);
}

QStringList getOpenFileNameList(QWidget *parent, const QString &caption, const QString &directory,
                                const QString &description, const QString &extension, bool readOnly)
{
    return getOpenFileNameListEx(parent, caption, directory, {FileDialogFilterData(description, extension)}, readOnly);
}

QStringList getOpenFileNameListEx(QWidget *parent, const QString &caption, const QString &directory,
                                  const QList<FileDialogFilterData> &filters, bool readOnly)
{
    DialogParameters parameters(parent, caption, directory, filters,
                                Dialogs::Explorer | Dialogs::FileMustExist | Dialogs::AllowMultiSelect
                                    | Dialogs::NoChangeDir | ReadOnlyFlag(readOnly));
    if (!Dialogs::GetOpenFileName(&parameters.record))
        return QStringList();
    // "folder NUL name NUL name NUL NUL", or "path NUL NUL" when one file was chosen.
    const QStringList texts = parameters.Answer(true);
    if (texts.size() <= 1)
        return texts;
    // The folder and a name meet at one native separator; a folder that ends in one (the
    // root) does not get a second.
    QString folder = texts.first();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    QStringList paths;
    for (int i = 1; i < texts.size(); ++i)
        paths << folder + texts.at(i);
    return paths;
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &description, const QString &extension)
{
    return getSaveFileNameEx(parent, caption, directory, {FileDialogFilterData(description, extension)});
}

QString getSaveFileNameEx(QWidget *parent, const QString &caption, const QString &directory,
                          const QList<FileDialogFilterData> &filters)
{
    DialogParameters parameters(parent, caption, directory, filters, Dialogs::OverwritePrompt | Dialogs::NoChangeDir);
    if (!Dialogs::GetSaveFileName(&parameters.record))
        return QString();
    return parameters.Answer(false).value(0);
}

} // namespace VelmoraQT
