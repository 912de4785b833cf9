/*
 * Turns completed reply frames into text and passes it to the announcer of the attached window.
 * ReplyCompleted words a frame through ReplyWords, then decides from the count of unanswered
 * requests and the time since the last spoken reply whether to say it. While no announcer is held,
 * before Attach or after its object is destroyed, texts are dropped and the queries return an
 * empty string or 0.
 */
#include "ui/main/COutcomeAnnouncer.h"

#include "platform/window/CAnnouncer.h"
#include "platform/window/CDialog.h"
#include "protocol/Frame.h"
#include "protocol/HexText.h"
#include "res/ResourceIds.h"

#include <QWidget>

namespace {
// The control whose press asks for a reply of each kind; the confirm buttons,
// both "确定", are told apart by their group's caption.
struct ReplySource {
    Byte command;
    int id;
    // True names the control by its accessible description instead of its own text.
    bool byBox;
};
constexpr ReplySource REPLY_SOURCES[] = {
    {CMD_READ_CARD, IDC_READ_CARD, false},
    {CMD_WRITE_ADDRESS, IDC_WRITE_ADDRESS, false},
    {CMD_SET_BAUD, IDC_SET_BAUD, false},
    {CMD_SET_OUTPUT_MODE, IDC_OUT_MODE_OK, true},
    {CMD_SET_OUTPUT_CONTENT, IDC_OUT_CONTENT_OK, true},
    {CMD_WRITE_CARD, IDC_WRITE_CARD, false},
};

// Bytes as the receive box shows them.
QString EchoOf(std::span<const Byte> bytes) {
    std::string echo;
    for (const Byte b : bytes)
        AppendReceiveEcho(echo, b);
    // Trimmed because the callers put their own space before the echo.
    return QString::fromStdString(echo).trimmed();
}
} // namespace

void COutcomeAnnouncer::Attach(CDialog& dialog) {
    m_pDialog = &dialog;
    if (QWidget* window = dialog.GetWindow())
        m_announcer = CAnnouncer::Of(window);
}

void COutcomeAnnouncer::Say(const QString& text) {
    if (m_announcer)
        m_announcer->Announce(text);
}

QString COutcomeAnnouncer::LastSaid() const {
    return m_announcer ? m_announcer->Text() : QString();
}

int COutcomeAnnouncer::SaidCount() const {
    return m_announcer ? m_announcer->Count() : 0;
}

void COutcomeAnnouncer::RequestSent() {
    ++m_nUnanswered;
}

void COutcomeAnnouncer::ReplyCompleted(std::span<const Byte> frame, const ReplyMeaning& meaning,
                                       int currentAddress) {
    const QString words = ReplyWords(frame, meaning, currentAddress);
    // Frames are not matched to requests by command: with two requests out, the next two frames
    // are both said, even if equal.
    const bool answer = m_nUnanswered > 0;
    if (answer)
        --m_nUnanswered;
    // The timer is invalid until a first reply is said, so that one never counts as a repeat.
    const bool repeat =
        words == m_lastReply && m_sinceReply.isValid() && !m_sinceReply.hasExpired(m_nRepeatMs);
    if (!answer && repeat)
        return;
    // A held-back repeat does not get here, so it does not restart the period: at 5000 ms, an
    // unchanged value streamed every second is said again after about six seconds, not put off
    // forever.
    m_lastReply = words;
    m_sinceReply.start();
    Say(words);
}

QString COutcomeAnnouncer::ReplyWords(std::span<const Byte> frame, const ReplyMeaning& meaning,
                                      int currentAddress) const {
    const auto control = [this](int id) { return m_pDialog ? m_pDialog->GetDlgItem(id) : nullptr; };
    const auto nameOf = [&control](int id) {
        const QWidget* widget = control(id);
        return widget ? widget->accessibleName() : QString();
    };
    switch (meaning.kind) {
    case ReplyKind::AddressReply:
    case ReplyKind::AddressWritten:
        return nameOf(IDC_CUR_ADDRESS) + u' ' + QString::number(currentAddress);
    case ReplyKind::CardData: {
        QString words = m_pDialog ? m_pDialog->GetDlgItemText(IDC_READ_CARD) : QString();
        for (const std::string& card : meaning.cardTexts)
            words += u' ' + QString::fromStdString(card);
        return words;
    }
    case ReplyKind::OtherShort:
        break;
    }
    // A setting's answer: the control that asks for it and the answer's data
    // byte as the receive box shows it.
    if (frame.size() >= 4) {
        for (const ReplySource& source : REPLY_SOURCES) {
            if (source.command != frame[2])
                continue;
            const QWidget* widget = control(source.id);
            // A widget is found only when m_pDialog is set, so the last branch can use it
            // unchecked.
            const QString who = !widget        ? QString()
                                : source.byBox ? widget->accessibleDescription()
                                               : m_pDialog->GetDlgItemText(source.id);
            return who + u' ' + EchoOf(frame.subspan(3, 1));
        }
    }
    // Frames under four bytes, or with a command outside the table, are read out whole.
    return nameOf(IDC_RECEIVE) + u' ' + EchoOf(frame);
}
