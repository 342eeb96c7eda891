#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop while it lives: records every address that the help manager or
// the link opener hands to QDesktopServices, for the web schemes and a few that must never
// be opened, instead of opening them.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const QString &scheme : Schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const QString &scheme : Schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // The help context numbers asked for, in order (the last path segment of each address).
    QList<int> HelpContexts() const
    {
        QList<int> contexts;
        for (const QString &address : opened)
            contexts << QUrl(address).path().section(QLatin1Char('/'), -1).toInt();
        return contexts;
    }

    QStringList opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(); }

private:
    static QStringList Schemes()
    {
        return {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"), QStringLiteral("ftp")};
    }
};
