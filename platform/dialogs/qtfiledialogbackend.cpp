#include "dialogs/qtfiledialogbackend.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace Dialogs {

namespace {

// A NUL-terminated text of the record; null is empty.
QString Text(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The record's file buffer up to its first NUL, never past nMaxFile units.
QString InitialFile(const OpenFileName &record)
{
    const char16_t *begin = record.lpstrFile;
    const char16_t *end = std::find(begin, begin + record.nMaxFile, u'\0');
    return QString::fromUtf16(begin, int(end - begin));
}

} // namespace

QList<QPair<QString, QString>> QtFileDialogBackend::ReadFilters(const char16_t *filter)
{
    QList<QPair<QString, QString>> entries;
    if (!filter)
        return entries;
    while (*filter) {
        const QString label = QString::fromUtf16(filter);
        filter += label.size() + 1;
        if (!*filter)
            break;
        const QString patterns = QString::fromUtf16(filter);
        filter += patterns.size() + 1;
        entries.append(qMakePair(label, patterns));
    }
    return entries;
}

QString QtFileDialogBackend::NameFilter(const QString &label, const QString &patterns)
{
    QStringList globs;
    for (const QString &pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString glob = pattern.trimmed();
        if (glob.isEmpty())
            continue;
        // At home "*.*" matches every name, also one without a dot; here it would not.
        globs << (glob == QLatin1String("*.*") ? QStringLiteral("*") : glob);
    }
    if (globs.isEmpty())
        globs << QStringLiteral("*");
    return label + QLatin1String(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::unique_ptr<QFileDialog> QtFileDialogBackend::Build(Kind kind, const OpenFileName &record)
{
    QWidget *parent = record.hwndOwner ? QWidget::find(WId(record.hwndOwner)) : nullptr;
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(QStringLiteral("FileDialog"));
    dialog->setAcceptMode(kind == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (kind == Save)
        dialog->setFileMode(QFileDialog::AnyFile);
    else if (record.Flags & AllowMultiSelect)
        dialog->setFileMode(QFileDialog::ExistingFiles);
    else if (record.Flags & FileMustExist)
        dialog->setFileMode(QFileDialog::ExistingFile);
    else
        dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(record.Flags & OverwritePrompt));
    // The label carries its own pattern list, as the caller wrote it: only that is shown.
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);

    const QString title = Text(record.lpstrTitle);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);

    QStringList filters;
    for (const auto &entry : ReadFilters(record.lpstrFilter))
        filters << NameFilter(entry.first, entry.second);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        const int index = record.nFilterIndex >= 1 && int(record.nFilterIndex) <= filters.size() ? int(record.nFilterIndex) - 1 : 0;
        dialog->selectNameFilter(filters.at(index));
    }
    dialog->setDefaultSuffix(Text(record.lpstrDefExt));

    // The file text may name a folder, a file in a folder, or a path below folders that do
    // not exist yet: the dialog opens in the deepest folder that exists, with the rest of
    // the path in the name field, so that the path it answers is the one given.
    const QString file = InitialFile(record);
    if (!file.isEmpty()) {
        const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        QString folder = path;
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
            folder = QFileInfo(folder).path();
        dialog->setDirectory(folder);
        const QString rest = QDir(folder).relativeFilePath(path);
        if (!rest.isEmpty() && rest != QLatin1String("."))
            dialog->selectFile(rest);
    } else {
        const QFileInfo initialDir(Text(record.lpstrInitialDir));
        if (!initialDir.filePath().isEmpty() && initialDir.isDir())
            dialog->setDirectory(initialDir.absoluteFilePath());
    }
    return dialog;
}

bool QtFileDialogBackend::Run(Kind kind, OpenFileName &record)
{
    // The parent may go while the dialog runs, and the dialog with it.
    QPointer<QFileDialog> dialog = Build(kind, record).release();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return accepted && WriteFileNames(record, chosen);
}

} // namespace Dialogs
