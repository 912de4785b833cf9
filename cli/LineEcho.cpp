#include "cli/LineEcho.h"

void CLineEcho::Begin() {
    m_nDue = 0;
    m_heardTail.clear();
}

void CLineEcho::Sent() {
    if (m_bEchoes)
        ++m_nDue;
}

void CLineEcho::Notice(std::span<const Byte> bytes, const CExchange& exchange) {
    const ByteVector& request = exchange.request;
    // A request that could be its own answer proves nothing when it comes back.
    if (m_bEchoes || request.empty() || Accepts(exchange, request))
        return;
    for (Byte b : bytes) {
        m_heardTail.push_back(b);
        if (m_heardTail.size() > request.size())
            m_heardTail.erase(m_heardTail.begin());
        if (m_heardTail == request) {
            m_bEchoes = true;
            return;
        }
    }
}

bool CLineEcho::IsEcho(const ByteVector& frame, const CExchange& exchange) {
    if (frame != exchange.request)
        return false;
    if (m_nDue > 0) {
        --m_nDue;
        return true;
    }
    // Our own request, and not what it waits for: nothing but the line sends that.
    if (Accepts(exchange, frame))
        return false;
    m_bEchoes = true;
    return true;
}

namespace {
// What an echoing line is, as every text about one says it.
QString EchoingLineText() {
    return CCli::tr("线路把发出的数据原样送回（回环插头，或听得见自己发送的 RS-485 适配器）");
}
} // namespace

QString CLineEcho::Note() const {
    return m_bEchoes ? CCli::tr("；%1，送回的数据不算应答").arg(EchoingLineText()) : QString();
}

QString CLineEcho::WaitingText() {
    return CCli::tr("%1，后面没有传感器应答").arg(EchoingLineText());
}
