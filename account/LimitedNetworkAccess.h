#pragma once

#include <QNetworkAccessManager>

// The account client's network access, with two limits on every reply: a reply that announces
// or brings more than replyLimit bytes is aborted, and so is a reply that has not finished
// within the deadline. The transfer timeout of a request restarts with every byte, so without
// the deadline a service that drips its answer would hold a request forever. An aborted reply
// finishes with QNetworkReply::OperationCanceledError; exceededLimit() tells a reply aborted for
// its size from one cut off by a timeout.
class LimitedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // Far above any answer of the account API (a server list of thousands of routes), far
    // below what would stall the window while it is parsed.
    static constexpr qint64 replyLimit = 4 * 1024 * 1024;

    explicit LimitedNetworkAccess(QObject *parent = nullptr);

    // Applies to the requests sent afterwards.
    void setDeadline(int milliseconds);

    // Whether the reply was aborted because it announced or brought more than replyLimit bytes.
    static bool exceededLimit(const QNetworkReply *reply);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    int m_deadlineMs = 0;
};
