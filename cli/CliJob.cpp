/*
 * Turns one parsed command into the requests it sends on one port, and judges and reports the
 * replies. The caller takes an exchange from Next, tests incoming frames with Accepts, hands the
 * accepted one to Answered and asks Next again until it gives nothing; Describe then fills the
 * result. Between those calls the job carries its step count, the address, the rate found and the
 * last reply, so Answered must come before the following Next.
 */
#include "cli/CliJob.h"

#include "protocol/HexText.h"
#include "protocol/ReplyMeaning.h"
#include "protocol/SensorNotes.h"

#include <QJsonArray>
#include <algorithm>

namespace {
ByteVector FromStored(const StoredFrame& frame) {
    return ByteVector(frame.begin(), frame.end());
}

// The code is the rate's place in the table counted from 1, so the third rate gets 3. A rate
// outside the table would come out as the table size plus 1; ParseSensorRate has refused such
// rates by then.
int BaudCode(int rate) {
    const auto it = std::find(BAUD_CODE_RATES.begin(), BAUD_CODE_RATES.end(), rate);
    return static_cast<int>(it - BAUD_CODE_RATES.begin()) + 1;
}

CExchange ReadAddress(int baud = 0) {
    return {BuildReadAddressRequest(), Awaited::Address, 0, baud};
}

// The command's one request when it waits for a short reply of its own kind.
CExchange SettingExchange(const CCliOptions& opts) {
    ByteVector request;
    switch (opts.command) {
    case CliCommand::WriteCard:
        request = BuildWriteCardRequest(opts.card[0], opts.card[1], opts.card[2], opts.card[3]);
        break;
    case CliCommand::SetBaud:
        request = BuildSetBaudRequest(BaudCode(opts.baud));
        break;
    case CliCommand::OutputContent:
        request = FromStored(BuildOutputContentFrame(opts.settingCode));
        break;
    default:
        request = FromStored(BuildOutputModeFrame(opts.settingCode));
        break;
    }
    // Byte 2 of a request is its command code, as 07 in 68 03 07 0a. Accepts compares it with byte
    // 2 of the reply.
    const Awaited awaited = opts.noWait ? Awaited::Nothing : Awaited::ShortKind;
    return {request, awaited, request[2], 0};
}
} // namespace

QString HexText(std::span<const Byte> bytes) {
    return QString::fromStdString(BytesToHexText(bytes));
}

// A card reply must also carry the address asked for, so one from another address does not end the
// wait. With Awaited::Nothing no frame is ever accepted.
bool Accepts(const CExchange& exchange, std::span<const Byte> frame) {
    const ReplyMeaning meaning = InterpretReply(frame);
    switch (exchange.awaited) {
    case Awaited::Nothing:
        return false;
    case Awaited::Address:
        return meaning.kind == ReplyKind::AddressReply;
    case Awaited::AddressWritten:
        return meaning.kind == ReplyKind::AddressWritten;
    case Awaited::CardAt:
        return meaning.kind == ReplyKind::CardData && meaning.address == exchange.value;
    case Awaited::ShortKind:
        // The length is tested first, so byte 2 is not read from a shorter frame.
        return frame.size() == 5 && frame[2] == exchange.value;
    }
    return false;
}

QString DescribeReply(std::span<const Byte> frame, QJsonObject& values) {
    const ReplyMeaning meaning = InterpretReply(frame);
    switch (meaning.kind) {
    case ReplyKind::AddressReply:
        values[QStringLiteral("kind")] = QStringLiteral("address");
        values[QStringLiteral("address")] = meaning.address;
        return CCli::tr("地址 %1").arg(meaning.address);
    case ReplyKind::AddressWritten:
        values[QStringLiteral("kind")] = QStringLiteral("address-written");
        return CCli::tr("地址已写入");
    case ReplyKind::CardData: {
        // The card frame is 68 07 AA D1..D4 CS, so the four card bytes start at offset 3.
        const QString card = HexText(frame.subspan(3, 4));
        values[QStringLiteral("kind")] = QStringLiteral("card");
        values[QStringLiteral("address")] = meaning.address;
        values[QStringLiteral("card")] = card;
        return CCli::tr("地址 %1 的卡数据 %2").arg(meaning.address).arg(card);
    }
    case ReplyKind::OtherShort:
        break;
    }
    // Reached for OtherShort. The data byte goes into the JSON as a number and into the text as
    // two hex digits: 0x0a gives 10 and "0a".
    values[QStringLiteral("kind")] = QStringLiteral("short");
    values[QStringLiteral("reply_to")] = RequestCommandName(frame[2]);
    values[QStringLiteral("data")] = frame[3];
    return CCli::tr("%1 的应答，数据 %2")
        .arg(RequestCommandName(frame[2]))
        .arg(frame[3], 2, 16, QChar(u'0'));
}

QString PowerCycleWarning() {
    // The sensor's own note (protocol/SensorNotes.h), which the window shows too.
    return CCli::tr(SENSOR_POWER_CYCLE_NOTE);
}

// Keeps a reference to the options, not a copy, so they must outlive the job. A negative address
// means not known yet, and Next then reads it first.
CCommandJob::CCommandJob(const CCliOptions& options) : m_opts(options) {
    if (m_opts.command == CliCommand::ReadCard)
        m_nAddress = m_opts.address;
}

std::optional<CExchange> CCommandJob::Next() {
    const int step = m_nStep++;
    switch (m_opts.command) {
    case CliCommand::ReadAddress:
        return step == 0 ? std::optional(ReadAddress()) : std::nullopt;
    case CliCommand::WriteAddress:
        if (step == 0)
            return ReadAddress();
        // The write request carries just the new address. Step 0 reads the old one for Describe to
        // report.
        if (step == 1)
            return CExchange{BuildWriteAddressRequest(m_opts.newAddress), Awaited::AddressWritten};
        return std::nullopt;
    case CliCommand::ReadCard:
        if (step == 0 && m_nAddress < 0)
            return ReadAddress();
        // The reply's length tells how far the command has got. Without a given address, step 0
        // leaves a 5-byte address reply, step 1 asks for the card, and its 8-byte reply ends the
        // job at step 2. With an address, step 0 already asks for the card.
        if (m_lastReply.size() == 8)
            return std::nullopt; // the card has been read
        return CExchange{BuildReadCardRequest(m_nAddress), Awaited::CardAt, m_nAddress};
    case CliCommand::WriteCard:
        return step == 0 ? std::optional(SettingExchange(m_opts)) : std::nullopt;
    case CliCommand::SetBaud:
    case CliCommand::OutputContent:
    case CliCommand::OutputMode:
        // Their reply may equal the request byte for byte, so an echoing line
        // would pass its own echo off as the answer. The read-address request
        // first tells such a line apart: no sensor sends a frame of its length.
        if (m_opts.noWait)
            return step == 0 ? std::optional(SettingExchange(m_opts)) : std::nullopt;
        if (step == 0)
            return ReadAddress();
        return step == 1 ? std::optional(SettingExchange(m_opts)) : std::nullopt;
    case CliCommand::Find:
        // With rates 9600 and 38400, steps 0 and 1 try them and step 2 ends the search; an answer
        // at 9600 ends it at step 1. The flag lets FoundNothing tell a finished search from one
        // still running.
        if (m_nFoundBaud != 0 || step >= m_opts.bauds.size()) {
            m_bFindDone = true;
            return std::nullopt;
        }
        return ReadAddress(m_opts.bauds[step]);
    case CliCommand::Ports:
    case CliCommand::Monitor:
        break;
    }
    return std::nullopt;
}

void CCommandJob::Answered(std::span<const Byte> reply) {
    m_lastReply.assign(reply.begin(), reply.end());
    const ReplyMeaning meaning = InterpretReply(reply);
    if (meaning.kind != ReplyKind::AddressReply)
        return;
    // Next has already advanced the counter, so the rate just tried is one step back.
    if (m_opts.command == CliCommand::Find)
        m_nFoundBaud = m_opts.bauds[m_nStep - 1];
    m_nAddress = meaning.address;
}

bool CCommandJob::GoOnAfterTimeout() {
    return m_opts.command == CliCommand::Find;
}

void CCommandJob::Describe(CPortResult& result) const {
    QJsonObject& values = result.values;
    switch (m_opts.command) {
    case CliCommand::ReadAddress:
        values[QStringLiteral("address")] = m_nAddress;
        result.text = CCli::tr("地址 %1").arg(m_nAddress);
        break;
    case CliCommand::WriteAddress:
        values[QStringLiteral("old_address")] = m_nAddress;
        values[QStringLiteral("new_address")] = m_opts.newAddress;
        result.text = CCli::tr("地址 %1 改为 %2").arg(m_nAddress).arg(m_opts.newAddress);
        result.powerCycle = true;
        break;
    case CliCommand::ReadCard: {
        // Needs the full card reply in m_lastReply: subspan on a shorter one is undefined
        // behaviour. Describe therefore belongs after a successful run.
        const QString card = HexText(std::span<const Byte>(m_lastReply).subspan(3, 4));
        values[QStringLiteral("address")] = m_nAddress;
        values[QStringLiteral("card")] = card;
        result.text = CCli::tr("地址 %1 的卡数据 %2").arg(m_nAddress).arg(card);
        break;
    }
    case CliCommand::WriteCard: {
        const QString card = HexText(m_opts.card);
        values[QStringLiteral("card")] = card;
        result.text = CCli::tr("卡数据 %1 已写入").arg(card);
        break;
    }
    case CliCommand::SetBaud:
        values[QStringLiteral("baud")] = m_opts.baud;
        result.text = CCli::tr("传感器波特率设为 %1").arg(m_opts.baud);
        result.powerCycle = true;
        break;
    case CliCommand::OutputContent:
    case CliCommand::OutputMode: {
        const QString name = SettingName(m_opts.command, m_opts.settingCode);
        values[m_opts.command == CliCommand::OutputContent ? QStringLiteral("output_content")
                                                           : QStringLiteral("output_mode")] = name;
        result.text = m_opts.command == CliCommand::OutputContent
                          ? CCli::tr("输出内容设为 %1").arg(name)
                          : CCli::tr("输出方式设为 %1").arg(name);
        result.powerCycle = true;
        break;
    }
    case CliCommand::Find:
        if (m_nFoundBaud != 0) {
            values[QStringLiteral("baud")] = m_nFoundBaud;
            values[QStringLiteral("address")] = m_nAddress;
            result.text = CCli::tr("传感器在 %1 波特，地址 %2").arg(m_nFoundBaud).arg(m_nAddress);
        }
        break;
    case CliCommand::Ports:
    case CliCommand::Monitor:
        break;
    }
    // Replaces the text set above, since no reply has confirmed the change. The caller must have
    // filled result.request; the decoded values and the power-cycle warning stay.
    if (m_opts.noWait)
        result.text = CCli::tr("已发送 %1（不等应答）").arg(HexText(result.request));
    if (result.powerCycle)
        values[QStringLiteral("warning")] = PowerCycleWarning();
}
