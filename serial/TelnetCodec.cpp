/*
 * Splits a received telnet stream into line data and commands, and builds the bytes that go the
 * other way. Feed runs each byte through a state machine whose state outlives the call, so a
 * command may be split between two socket reads. Its results gather in queues until the Take
 * methods empty them. The option states that OnVerb keeps also steer the data path: they decide
 * whether a CR is paired with a NUL, separately for each direction.
 */
#include "serial/TelnetCodec.h"

namespace {
constexpr Byte CR = 0x0D;
constexpr Byte NUL = 0x00;
} // namespace

CTelnetCodec::CTelnetCodec(bool wantComPort) : m_bWantComPort(wantComPort) {
    m_us.fill(Q::No);
    m_him.fill(Q::No);
}

void CTelnetCodec::Start() {
    for (Byte option : {OPT_BINARY, OPT_SGA}) {
        // The state becomes WantYes as the request is queued, so OnVerb later takes the server's
        // answer as a reply and does not answer it in turn.
        m_us[option] = Q::WantYes;
        Send(WILL, option);
        m_him[option] = Q::WantYes;
        Send(DO, option);
    }
    if (m_bWantComPort) {
        m_us[OPT_COM_PORT] = Q::WantYes;
        Send(WILL, OPT_COM_PORT);
    }
}

bool CTelnetCodec::AcceptsUs(Byte option) const {
    // COM-PORT-OPTION is agreed to on our side only. A server that offers it for itself (WILL 44)
    // gets DONT 44.
    return option == OPT_BINARY || option == OPT_SGA || (option == OPT_COM_PORT && m_bWantComPort);
}

bool CTelnetCodec::AcceptsHim(Byte option) const {
    return option == OPT_BINARY || option == OPT_SGA;
}

void CTelnetCodec::Send(Byte verb, Byte option) {
    m_toSend.insert(m_toSend.end(), {IAC, verb, option});
}

void CTelnetCodec::Feed(std::span<const Byte> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Byte b = bytes[i];
        switch (m_rx) {
        case Rx::Cr:
            m_rx = Rx::Data;
            // The CR itself was passed on already. Any byte but NUL is handled as ordinary input,
            // so CR LF keeps both bytes and an IAC right after CR still opens a command.
            if (b == NUL)
                break; // the NUL a text-mode sender puts after a bare CR
            [[fallthrough]];
        case Rx::Data:
            if (b == IAC) {
                m_rx = Rx::Iac;
            } else {
                m_data.push_back(b);
                if (b == CR && m_him[OPT_BINARY] != Q::Yes)
                    m_rx = Rx::Cr;
            }
            break;
        case Rx::Iac:
            if (b == IAC) {
                m_data.push_back(IAC);
                m_rx = Rx::Data;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                m_verb = b;
                m_rx = Rx::Verb;
            } else if (b == SB) {
                m_sb.clear();
                m_bSbCut = false;
                m_rx = Rx::Sb;
            } else {
                m_rx = Rx::Data; // NOP, GA, BRK and the like carry nothing for us
            }
            break;
        case Rx::Verb:
            // Both state arrays have 256 entries, so an option byte of any value is a valid index.
            OnVerb(m_verb, b);
            m_rx = Rx::Data;
            break;
        case Rx::Sb:
            // Bytes beyond the limit are dropped, but scanning goes on so that the closing IAC is
            // still found. The cut flag then makes EndSubnegotiation discard the whole thing
            // instead of delivering a shortened one.
            if (b == IAC)
                m_rx = Rx::SbIac;
            else if (m_sb.size() < MAX_SUBNEGOTIATION)
                m_sb.push_back(b);
            else
                m_bSbCut = true;
            break;
        case Rx::SbIac:
            if (b == IAC) {
                if (m_sb.size() < MAX_SUBNEGOTIATION)
                    m_sb.push_back(IAC);
                else
                    m_bSbCut = true;
                m_rx = Rx::Sb;
            } else {
                EndSubnegotiation();
                // IAC SE ends it; any other command ends it too and is itself read.
                m_rx = Rx::Iac;
                // Stepping back makes the loop read b again in state Iac. If b is the first byte
                // of this call, i wraps round and ++i brings it back to 0, which is well defined
                // for an unsigned type.
                if (b != SE)
                    --i;
                else
                    m_rx = Rx::Data;
            }
            break;
        }
    }
}

void CTelnetCodec::EndSubnegotiation() {
    if (!m_bSbCut && !m_sb.empty() && m_sb.front() == OPT_COM_PORT)
        m_subs.emplace_back(m_sb.begin() + 1, m_sb.end());
    m_sb.clear();
    m_bSbCut = false;
}

void CTelnetCodec::OnVerb(Byte verb, Byte option) {
    // WILL and WONT speak of the server's side, DO and DONT of ours; the pair picks both the state
    // to change and the verbs to answer with.
    const bool him = verb == WILL || verb == WONT;
    const bool on = verb == WILL || verb == DO;
    Q& state = him ? m_him[option] : m_us[option];
    const bool accepts = him ? AcceptsHim(option) : AcceptsUs(option);
    const Byte agree = him ? DO : WILL;
    const Byte refuse = him ? DONT : WONT;
    switch (state) {
    case Q::No:
        // An offer of ECHO (WILL 1) is answered DONT 1 and the state stays No. A WONT or DONT for
        // an option that is off already gets no answer.
        if (on) {
            state = accepts ? Q::Yes : Q::No;
            Send(accepts ? agree : refuse, option);
        }
        break;
    case Q::Yes:
        if (!on) {
            state = Q::No;
            Send(refuse, option);
        }
        break;
    case Q::WantNo:
        state = Q::No;
        break;
    case Q::WantYes:
        state = on ? Q::Yes : Q::No;
        break;
    }
    // A server without the option says DONT to our WILL; some say WONT as well.
    if (option == OPT_COM_PORT && m_bWantComPort && !on && m_us[OPT_COM_PORT] != Q::Yes)
        m_bComPortRefused = true;
}

ByteVector CTelnetCodec::TakeData() {
    ByteVector data;
    // Swapping hands the bytes over without copying them and leaves the queue empty for the next
    // Feed.
    data.swap(m_data);
    return data;
}

std::vector<ByteVector> CTelnetCodec::TakeSubnegotiations() {
    std::vector<ByteVector> subs;
    subs.swap(m_subs);
    return subs;
}

ByteVector CTelnetCodec::TakeToSend() {
    ByteVector out;
    out.swap(m_toSend);
    return out;
}

void CTelnetCodec::AppendData(ByteVector& out, std::span<const Byte> data) const {
    // The state is read at the time of the call: before the server agrees to binary, FF 0D becomes
    // FF FF 0D 00, afterwards FF FF 0D.
    const bool text = m_us[OPT_BINARY] != Q::Yes;
    for (Byte b : data) {
        out.push_back(b);
        if (b == IAC)
            out.push_back(IAC);
        else if (b == CR && text)
            out.push_back(NUL);
    }
}

void CTelnetCodec::AppendComPortCommand(ByteVector& out, std::span<const Byte> payload) {
    out.insert(out.end(), {IAC, SB, OPT_COM_PORT});
    for (Byte b : payload) {
        out.push_back(b);
        if (b == IAC)
            out.push_back(IAC);
    }
    out.insert(out.end(), {IAC, SE});
}

CTelnetCodec::ComPort CTelnetCodec::ComPortState() const {
    // Agreement is tested first because the refused flag is not cleared again: a server that says
    // DONT and later DO counts as agreed.
    if (m_us[OPT_COM_PORT] == Q::Yes)
        return ComPort::Agreed;
    if (m_bComPortRefused)
        return ComPort::Refused;
    return m_us[OPT_COM_PORT] == Q::WantYes ? ComPort::Asked : ComPort::NotAsked;
}

bool CTelnetCodec::IsOnOrWanted(bool ours, Byte option) const {
    const Q state = ours ? m_us[option] : m_him[option];
    return state == Q::Yes || state == Q::WantYes;
}
