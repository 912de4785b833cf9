#pragma once

#include "protocol/Bytes.h"
#include "protocol/ReplyMeaning.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <span>

class CAnnouncer;
class CDialog;

// A value streamed by the sensor without a request is said again at most this
// often while it stays the same.
inline constexpr int OUTCOME_REPEAT_MS = 5000;

// What the main window tells a screen reader happened, in the window's own
// words: the port opened or closed, and every reply frame as it completes
// ("当前的地址 1", "读卡 12 34 56 78", a setting's answer). A reply to a request
// is said each time, the same as the last one or not; frames that come
// without a request (a sensor set to scan continuously) are said when their
// value changes and otherwise once a repeat period.
class COutcomeAnnouncer {
public:
    explicit COutcomeAnnouncer(int repeatMs = OUTCOME_REPEAT_MS) : m_nRepeatMs(repeatMs) {}
    // Tests give a period they can wait through.
    void SetRepeatMs(int ms) { m_nRepeatMs = ms; }

    // Once the dialog's window exists.
    void Attach(CDialog& dialog);

    void Say(const QString& text);
    // A request went out: the next frame answers it.
    void RequestSent();
    // frame: a complete frame with a good checksum; currentAddress: the
    // window's current address after it was applied.
    void ReplyCompleted(std::span<const Byte> frame, const ReplyMeaning& meaning,
                        int currentAddress);

    // The last text said; empty before the first.
    QString LastSaid() const;
    // How many texts were said.
    int SaidCount() const;

private:
    QString ReplyWords(std::span<const Byte> frame, const ReplyMeaning& meaning,
                       int currentAddress) const;

    CDialog* m_pDialog = nullptr;
    QPointer<CAnnouncer> m_announcer;
    int m_nRepeatMs;
    int m_nUnanswered = 0;
    QString m_lastReply;
    QElapsedTimer m_sinceReply;
};
