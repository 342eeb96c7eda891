/*
 * Builds the demo's sample message boxes and error dialog, and the menus that show them. Sample
 * turns a kind name into a filled-in parameter record, choosing its own texts through German from
 * the interface language. MakeBox wraps that record in a box and, for the knowledge-base kind,
 * adds the event code and address its button needs. FillMenu walks Kinds and adds one action per
 * kind to a menu, passing each answer to the callback, while FillErrorMenu shows the error chain
 * that SampleError builds. The kind strings in Kinds, Sample, MakeBox and FillMenu must match for
 * a kind to get its texts and extras.
 */
#include "messagegallery.h"

#include "app/siblings.h"
#include "dialogs/errordialog.h"
#include "dialogs/messageboxquery.h"

#include <QFile>
#include <QMenu>
#include <QPointer>

#include <cerrno>
#include <functional>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

namespace {

// True for any language code that starts with de, such as de or de_AT; every other language gets
// the English texts.
bool German() { return ResourceApi::GetLanguage().startsWith(QLatin1String("de")); }

// The sample's own text in the interface language.
QString Text(const char *english, const char *german)
{
    // Both arguments are UTF-8 literals, so the German umlauts survive. The language is read again
    // on each call and not cached, so boxes built after a language change use the new language.
    return QString::fromUtf8(German() ? german : english);
}

const char KnowledgeBaseAddress[] = "https://kb.velmora.example/errorcode/0xC8D42881";

} // namespace

namespace MessageGallery {

QStringList Kinds()
{
    // This order is the order of the menu entries FillMenu builds, and it must match FillMenu's
    // list of titles position by position.
    return {QStringLiteral("information"), QStringLiteral("warning"), QStringLiteral("error"),
            QStringLiteral("question"), QStringLiteral("countdown"), QStringLiteral("details"),
            QStringLiteral("knowledgebase")};
}

Params Sample(const QString &kind)
{
    Params params;
    // Information is the starting kind, so an unknown kind, which falls through every branch,
    // still gives a working box that names the missing sample.
    params.kind = Params::Information;
    if (kind == QLatin1String("information")) {
        params.text = Text("The backup is finished", "Die Sicherung ist abgeschlossen");
        params.description = Text("<bold>1,204 files</bold> (3.2 GB) were copied to <bold>Backup drive</bold>.",
                                  "<bold>1.204 Dateien</bold> (3,2 GB) wurden auf das <bold>Sicherungslaufwerk</bold> kopiert.");
        params.buttons = Params::Ok;
        params.defaultButton = Params::Ok;
    } else if (kind == QLatin1String("warning")) {
        params.kind = Params::Warning;
        params.text = Text("The backup drive is almost full", "Das Sicherungslaufwerk ist fast voll");
        // Each doubled backslash in the literal is one backslash in the text, so the path shows
        // with single backslashes.
        params.description = Text("Only 1.1 GB are free on \\\\?\\UNC\\nas\\backups.",
                                  "Auf \\\\?\\UNC\\nas\\backups sind nur noch 1,1 GB frei.");
        params.details = Text("The next backup needs about 3.4 GB. Older backups can be removed to make room.",
                              "Die nächste Sicherung braucht etwa 3,4 GB. Ältere Sicherungen können entfernt werden, um Platz zu schaffen.");
        params.buttons = Params::Retry | Params::Ignore | Params::Cancel;
        params.defaultButton = Params::Retry;
        // Of all the samples, only this one sets a remember key; the key is a fixed string, the
        // same in both languages.
        params.rememberKey = QStringLiteral("Gallery/DriveAlmostFull");
    } else if (kind == QLatin1String("error")) {
        params.kind = Params::Error;
        params.text = Text("The folder <bold>Projects</bold> could not be read",
                           "Der Ordner <bold>Projekte</bold> konnte nicht gelesen werden");
        params.description = Text("Permission denied. The other folders were backed up.",
                                  "Zugriff verweigert. Die anderen Ordner wurden gesichert.");
        params.buttons = Params::Retry | Params::Cancel;
        params.defaultButton = Params::Retry;
        params.helpContext = 4120;
    } else if (kind == QLatin1String("question")) {
        params.kind = Params::Question;
        params.text = Text("Replace yesterday's backup?", "Die gestrige Sicherung ersetzen?");
        params.description = Text("The backup of <bold>12 March</bold> is replaced by the one you make now.",
                                  "Die Sicherung vom <bold>12. März</bold> wird durch die jetzt erstellte ersetzt.");
        params.buttons = Params::Yes | Params::No;
        // No is the default, so pressing Enter does not replace the backup; the checkbox starts
        // ticked.
        params.defaultButton = Params::No;
        params.checkboxText = Text("Keep a copy of the old backup", "Eine Kopie der alten Sicherung behalten");
        params.checkboxChecked = true;
    } else if (kind == QLatin1String("countdown")) {
        params.kind = Params::Warning;
        params.text = Text("The computer shuts down when the backup is finished",
                           "Der Computer wird nach der Sicherung heruntergefahren");
        params.description = Text("Save your work. Choose Cancel to keep the computer running.",
                                  "Speichern Sie Ihre Arbeit. Wählen Sie Abbrechen, damit der Computer weiterläuft.");
        params.buttons = Params::Shutdown | Params::Cancel;
        params.defaultButton = Params::Shutdown;
        // Only this sample sets countdownSeconds; the others leave it at the record's default.
        params.countdownSeconds = 30;
    } else if (kind == QLatin1String("details")) {
        params.kind = Params::Error;
        params.text = Text("Some files were skipped", "Einige Dateien wurden übersprungen");
        params.description = Text("3 of 1,207 files could not be copied.", "3 von 1.207 Dateien konnten nicht kopiert werden.");
        // File names are the user's, not markup: escaped before they go into the rich text.
        params.extraDetails = Text(
            "<bold>%1</bold>: the file is in use<br>"
            "<bold>%2</bold>: permission denied<br>"
            "<bold>%3</bold>: the file changed while it was read",
            "<bold>%1</bold>: Die Datei wird verwendet<br>"
            "<bold>%2</bold>: Zugriff verweigert<br>"
            "<bold>%3</bold>: Die Datei wurde beim Lesen geändert")
            .arg(Params::PlainText(QStringLiteral("/home/anna/Mail/inbox.lock")),
                 Params::PlainText(QStringLiteral("/home/anna/.cache/session")),
                 Params::PlainText(German() ? QStringLiteral("/home/anna/Videos/urlaub.mkv")
                                            : QStringLiteral("/home/anna/Videos/holiday.mkv")));
        params.buttons = Params::Ok;
        params.defaultButton = Params::Ok;
    } else if (kind == QLatin1String("knowledgebase")) {
        params.kind = Params::Error;
        // The address is filled in after the language is chosen, so both texts carry the same link
        // target. The description repeats the event code that MakeBox gives the box.
        params.text = Text("The backup server cannot be reached. <link url=\"%1\">What can I do?</link>",
                           "Der Sicherungsserver ist nicht erreichbar. <link url=\"%1\">Was kann ich tun?</link>")
                          .arg(QLatin1String(KnowledgeBaseAddress));
        params.description = Text("Event code: C8D42881-7F3A", "Ereigniscode: C8D42881-7F3A");
        params.buttons = Params::KnowledgeBase | Params::Ok;
        params.defaultButton = Params::Ok;
    } else {
        // The kind is echoed back, so a misspelt name is visible in the box.
        params.text = Text("There is no sample named \"%1\"", "Es gibt kein Beispiel namens \"%1\"").arg(kind);
    }
    return params;
}

MessageBoxQuery *MakeBox(const QString &kind, QWidget *parent)
{
    // Passing parent makes the box a Qt child of it, so the box also goes when the parent is
    // destroyed.
    auto *box = new MessageBoxQuery(Sample(kind), parent);
    if (kind == QLatin1String("knowledgebase")) {
        ZuRari::RawInfo info;
        info.eventCode = "C8D42881-7F3A";
        // The event code matches this sample's description text. The address is converted to a
        // wide string because the box takes it in that form.
        box->SetSerSettings(info, QString::fromLatin1(KnowledgeBaseAddress).toStdWString());
    }
    return box;
}

void FillMenu(QMenu *menu, QWidget *parent, std::function<void(const QString &kind, int answer)> answered)
{
    const QStringList titles = {
        QObject::tr("&Information"), QObject::tr("&Warning"), QObject::tr("&Error"), QObject::tr("&Question"),
        QObject::tr("&Count-down"), QObject::tr("&Details pane"), QObject::tr("&Knowledge base"),
    };
    const QStringList kinds = Kinds();
    // titles.value(i, kind) falls back to the raw kind name when Kinds is longer than the title
    // list, so a new kind still gets an entry.
    for (int i = 0; i < kinds.size(); ++i) {
        const QString kind = kinds[i];
        // Passing parent as the context object ties the connection to it. The lambda copies
        // parent, kind and the callback, so each action keeps its own kind after the loop moves
        // on.
        menu->addAction(titles.value(i, kind), parent, [parent, kind, answered] {
            if (kind == QLatin1String("knowledgebase")) {
                // The knowledge-base address is set on the box itself: built here, not
                // through ShowMessageBox. The parent may take the box along meanwhile.
                QPointer<MessageBoxQuery> box = MakeBox(kind, parent);
                // exec runs the box modally. If the box is destroyed meanwhile, the QPointer turns
                // null and the delete that follows does nothing.
                const int answer = box->exec();
                delete box.data();
                answered(kind, answer);
            } else {
                // The other kinds go through ShowMessageBox with the same record Sample builds,
                // and the pressed button's value goes to the callback.
                answered(kind, ShowMessageBox(Sample(kind), parent));
            }
        });
    }
}

Common::Error SampleError()
{
    const QString folder = QStringLiteral("/home/anna/Projects/2024 Tax return/");
    // The chain is built from the inside out: first the system's refusal, then the layer that
    // could not open the folder, then the listing that could not show it. Each outer error takes
    // the inner one as its cause and carries the folder under the key path.
    const Common::Error refused = Common::SystemError(EACCES, std::u16string(), COMMON_LINE_TAG());
    const Common::Error open(0x00D10001, QStringLiteral("Cannot open the folder %1").arg(folder).toStdU16String(), refused,
                             COMMON_LINE_TAG(), {{"path", folder.toStdU16String()}});
    return Common::Error(0x0DE00001, QStringLiteral("Cannot show the contents of %1").arg(folder).toStdU16String(), open,
                         COMMON_LINE_TAG(), {{"path", folder.toStdU16String()}});
}

QStringList ErrorDialogKinds()
{
    return {QStringLiteral("errordialog"), QStringLiteral("errordialog-kb"), QStringLiteral("errordialog-kb-f12")};
}

void FillErrorMenu(QMenu *menu, QWidget *parent)
{
    // The two entries differ only in the last argument, which turns on the knowledge-base part.
    menu->addAction(QObject::tr("Error &dialog (F12: technical details, Insert: copy)"), parent, [parent] {
        ShowErrorDialogAsync(SampleError(), parent, QString(), QString(), false, false);
    });
    menu->addAction(QObject::tr("Error dialog with the knowledge &base"), parent, [parent] {
        ShowErrorDialogAsync(SampleError(), parent, QString(), QString(), false, true);
    });
}

QString StyleSheet()
{
    QFile file(QStringLiteral(":/demo/messagebox.qss"));
    // A missing or unreadable resource gives an empty string instead of an error.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace MessageGallery
