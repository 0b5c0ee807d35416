#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the URLs the client asks the desktop to open, once it is set as the handler of a
// scheme: QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
