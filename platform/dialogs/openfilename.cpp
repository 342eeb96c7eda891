#include "dialogs/openfilename.h"

#include "dialogs/qtfiledialogbackend.h"

#include <algorithm>
#include <vector>

namespace Dialogs {

namespace {

FileDialogBackend *installed = nullptr;   // GUI thread only

FileDialogBackend &Backend()
{
    static QtFileDialogBackend standard;
    return installed ? *installed : standard;
}

bool Show(FileDialogBackend::Kind kind, OpenFileName *record)
{
    if (!record || record->lStructSize != OpenFileNameSize || !record->lpstrFile || record->nMaxFile == 0)
        return false;
    return Backend().Run(kind, *record);
}

// The folder part of an absolute '/'-separated path: "/a/b" for "/a/b/c", "/" for "/c".
QString FolderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The deepest folder that holds every path.
QString CommonFolder(const QStringList &paths)
{
    QString common = FolderOf(paths.first());
    for (const QString &path : paths) {
        while (common != QLatin1String("/") && !path.startsWith(common + QLatin1Char('/')))
            common = FolderOf(common);
    }
    return common;
}

} // namespace

FileDialogBackend::~FileDialogBackend() = default;

FileDialogBackend *SetFileDialogBackend(FileDialogBackend *backend)
{
    return std::exchange(installed, backend);
}

bool GetOpenFileName(OpenFileName *record)
{
    return Show(FileDialogBackend::Open, record);
}

bool GetSaveFileName(OpenFileName *record)
{
    return Show(FileDialogBackend::Save, record);
}

bool WriteFileNames(OpenFileName &record, const QStringList &paths)
{
    if (paths.isEmpty() || !record.lpstrFile || record.nMaxFile == 0)
        return false;
    // The texts to write, each followed by a NUL; the list form closes with one more.
    QStringList texts;
    const bool list = record.Flags & AllowMultiSelect;
    if (!list || paths.size() == 1) {
        texts << paths.first();
    } else {
        const QString folder = CommonFolder(paths);
        const int cut = folder == QLatin1String("/") ? 1 : folder.size() + 1;
        texts << folder;
        for (const QString &path : paths)
            texts << path.mid(cut);
    }
    std::vector<char16_t> answer;
    for (const QString &text : texts) {
        if (text.isEmpty() || text.contains(QChar(0)))
            return false;   // an empty text would end the list early; a NUL would cut it
        answer.insert(answer.end(), text.utf16(), text.utf16() + text.size());
        answer.push_back(0);
    }
    if (list)
        answer.push_back(0);
    if (answer.size() > record.nMaxFile)
        return false;
    std::copy(answer.begin(), answer.end(), record.lpstrFile);
    return true;
}

} // namespace Dialogs
