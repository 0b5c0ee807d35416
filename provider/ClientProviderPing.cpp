/*
 * Records the rtt the live connection already has as a test result, without measuring anything
 * itself.
 */
#include "provider/ClientProvider.h"

namespace {

constexpr qsizetype testLimit = 30;

const QString noHandshakeYet = QStringLiteral(
    "ابتدا به نود وصل شوید تا زمان دست‌دهی در دسترس باشد.");

} // namespace

void ClientProvider::runTest()
{
    if (state != Connected || rtt <= 0) {
        emit notice(noHandshakeYet);
        return;
    }

    // The two lists grow at opposite ends, so the oldest entry is the first here and the last in
    // tests.
    samples.append(rtt);
    if (samples.size() > testLimit)
        samples.removeFirst();

    const QVariantMap test{{QStringLiteral("server"), activeServer},
                           {QStringLiteral("rtt"), rtt},
                           {QStringLiteral("time"), now().toString(Qt::ISODate)}};
    tests.prepend(test);
    if (tests.size() > testLimit)
        tests.removeLast();

    emit changed();
}
