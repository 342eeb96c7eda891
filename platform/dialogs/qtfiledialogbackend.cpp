#include "dialogs/qtfiledialogbackend.h"

#include "common/utf16text.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace Dialogs {

namespace {

// The patterns QFileDialog takes from the name filter `filter`: after collapsing white space,
// those between the last parentheses when the text has the form "label (patterns)" and they
// hold only the characters that form admits, else every space-separated word of the text.
// The expression is QFileDialog's own.
QStringList DialogPatterns(const QString &filter)
{
    static const QRegularExpression form(
        QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
    const QString text = filter.simplified();
    const QRegularExpressionMatch match = form.match(text);
    return (match.hasMatch() ? match.captured(2) : text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The text Qt's own dialog shows for an entry labelled `label`: white space collapsed, as the
// dialog does to every name filter, and ";;", which would cut the text in two where the
// dialog selects an entry by it, written "; ".
QString ShownLabel(const QString &label)
{
    return label.simplified().replace(QLatin1String(";;"), QLatin1String("; "));
}

// The record's file buffer up to its first NUL, never past nMaxFile units.
QString InitialFile(const OpenFileName &record)
{
    const char16_t *begin = record.lpstrFile;
    const char16_t *end = std::find(begin, begin + record.nMaxFile, u'\0');
    return Common::Utf16Text(begin, int(end - begin));
}

} // namespace

QList<QPair<QString, QString>> QtFileDialogBackend::ReadFilters(const char16_t *filter)
{
    QList<QPair<QString, QString>> entries;
    if (!filter)
        return entries;
    while (*filter) {
        const QString label = Common::Utf16Text(filter);
        filter += label.size() + 1;
        if (!*filter)
            break;
        const QString patterns = Common::Utf16Text(filter);
        filter += patterns.size() + 1;
        entries.append(qMakePair(label, patterns));
    }
    return entries;
}

QString QtFileDialogBackend::NameFilter(const QString &label, const QString &patterns)
{
    QStringList globs;
    for (const QString &pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString glob = pattern.trimmed();
        if (glob.isEmpty())
            continue;
        // At home "*.*" matches every name, also one without a dot; here it would not.
        if (glob == QLatin1String("*.*"))
            glob = QStringLiteral("*");
        // The dialog cuts patterns at white space: inside one, '?' (any one character)
        // stands for it, which lets a few more names through rather than none.
        for (QChar &c : glob) {
            if (c.isSpace())
                c = QLatin1Char('?');
        }
        globs << glob;
    }
    if (globs.isEmpty())
        globs << QStringLiteral("*");
    const QString described = ShownLabel(label) + QLatin1String(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    if (DialogPatterns(described) == globs)
        return described;
    // A pattern the described form does not admit (a letter beyond ASCII, a parenthesis, a
    // quotation mark): the patterns alone, which the dialog takes word by word and also shows
    // in place of the label. Ending in ')' the text could read as the described form again,
    // with only the last parenthesised part as patterns: "[)]" matches the same character.
    QString bare = globs.join(QLatin1Char(' '));
    if (bare.endsWith(QLatin1Char(')')))
        bare.replace(bare.size() - 1, 1, QStringLiteral("[)]"));
    return bare;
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

    const QString title = Common::Utf16Text(record.lpstrTitle);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);

    QStringList filters, labels;
    for (const auto &entry : ReadFilters(record.lpstrFilter)) {
        filters << NameFilter(entry.first, entry.second);
        labels << ShownLabel(entry.first);
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        const int index = record.nFilterIndex >= 1 && int(record.nFilterIndex) <= filters.size() ? int(record.nFilterIndex) - 1 : 0;
        // Qt's own dialog shows an entry by the label part of its name filter, and an entry
        // given as its patterns alone (see NameFilter) by no text at all: every entry shows
        // its label. The dialog then finds the entry to select by the text it shows. (A
        // desktop's own dialog has no such list; it reads the name filters themselves.)
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (types && types->count() == labels.size()) {
            for (int i = 0; i < labels.size(); ++i)
                types->setItemText(i, labels.at(i));
            dialog->selectNameFilter(labels.at(index) + QLatin1String(" ()"));
        } else {
            dialog->selectNameFilter(filters.at(index));
        }
    }
    dialog->setDefaultSuffix(Common::Utf16Text(record.lpstrDefExt));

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
        const QFileInfo initialDir(Common::Utf16Text(record.lpstrInitialDir));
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
