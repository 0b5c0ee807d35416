/*
 * Joins output that arrives in arbitrary pieces into lines, carrying the unfinished end over in
 * m_pending.
 */
#include "provider/StatusLines.h"

QList<QByteArray> StatusLines::take(const QByteArray &output)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    qsizetype start = 0;
    for (qsizetype end = output.indexOf('\n'); end >= 0; end = output.indexOf('\n', start)) {
        // The carried part counts too: 10 pending bytes and a line feed at index 5 make a line of
        // 15.
        const qsizetype length = m_pending.size() + end - start;
        if (length <= lineLimit)
            lines.append(m_pending + output.mid(start, end - start));
        m_pending.clear();
        start = end + 1;
    }
    if (m_pending.size() + output.size() - start > lineLimit) {
        m_overflowed = true;
        m_pending.clear();
    } else {
        m_pending += output.mid(start);
    }
    return lines;
}

void StatusLines::clear()
{
    m_pending.clear();
    m_overflowed = false;
}
