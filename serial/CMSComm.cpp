#include "serial/CMSComm.h"

#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/CustomSpeed.h"
#include "serial/NetworkAddress.h"
#include "serial/PortHolder.h"
#include "serial/PortLock.h"
#include "serial/ShownName.h"
#include "serial/SystemErrors.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// How often closing looks again at the driver's own queue while it empties.
constexpr int DRAIN_POLL_MS = 5;

// A write that the driver cannot take for the moment, as opposed to a device
// that has gone (EIO, ENXIO, ENODEV, a hang-up).
bool IsWriteDeferred(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Bytes the driver holds that have not left on the wire yet.
int DriverOutputCount(int descriptor) {
    int count = 0;
    return ioctl(descriptor, TIOCOUTQ, &count) == 0 ? count : 0;
}
} // namespace

CMSComm::CMSComm(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &CMSComm::OnReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CMSComm::OnPortError);
}

CMSComm::~CMSComm() {
    ClosePort();
}

QString CMSComm::AccessAdvice(const QStringList& devices) {
    for (const QString& device : devices) {
        struct stat info{};
        if (stat(QFile::encodeName(device).constData(), &info) != 0 || info.st_gid == 0 ||
            (info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            continue;
        const group* entry = getgrgid(info.st_gid);
        const QString name =
            entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(info.st_gid);
        return tr("请把当前用户加入 %1 组（sudo usermod -aG %1 $USER），重新登录后再试。")
            .arg(name);
    }
    return tr("除 root 外没有哪个用户组可以读写该设备，加入用户组也无济于事："
              "请让管理员修改设备的权限（例如用 udev 规则）后再试。");
}

QString CMSComm::DeniedDevicesHint() {
    const QStringList devices = ComDevicesDeniedToUser();
    if (devices.isEmpty())
        return {};
    return tr("本机有 %1 个串口设备（%2）当前用户无权打开，所以没有列出：%3")
        .arg(QString::number(devices.size()), devices.join(tr("、")), AccessAdvice(devices));
}

QString CMSComm::NoPortFoundText() {
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        if (IsComPortPresent(n))
            return {};
    const QString directory = QDir::toNativeSeparators(ComPortDirectory());
    return tr("没有找到串口：请接上 USB 转串口适配器或串口线；或者在端口目录 %1 "
              "中把串口设备链接为 COM1～COM16（例如 ln -s /dev/ttyUSB0 %1/COM3）。")
        .arg(directory);
}

QString CMSComm::HeldPortsHint() {
    QStringList texts;
    QStringList devices;
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const CComPortProbe probe = ProbeComPort(n);
        const std::optional<CPortHolder> holder = probe.Holder();
        if (!holder || devices.contains(probe.strDevice))
            continue;
        devices << probe.strDevice;
        texts << PortHolderText(tr("%1（%2）").arg(ComPortName(n), probe.strDevice), *holder);
    }
    return texts.join(u'\n');
}

QString CMSComm::PortLabel() const {
    return m_strGivenDevice.isEmpty() ? ComPortName(m_nCommPort) : ShownName(m_strGivenDevice);
}

void CMSComm::ThrowIfOpenForMove() const {
    if (m_bPortOpen)
        throw CCommError(tr("串口 %1 已经打开，不能更换端口号：请先关闭串口。").arg(PortLabel()));
}

void CMSComm::SetCommPort(short port) {
    ThrowIfOpenForMove();
    m_nCommPort = port;
}

void CMSComm::SetDevice(const QString& path) {
    ThrowIfOpenForMove();
    m_strGivenDevice = path;
}

void CMSComm::SetInBufferSize(short size) {
    m_nInBufferSize = size;
}

void CMSComm::SetOutBufferSize(short size) {
    if (size < 1)
        throw CCommError(tr("输出缓冲区大小 %1 无效：应为正数。").arg(size));
    m_nOutBufferSize = size;
}

void CMSComm::SetInputLen(short length) {
    if (length < 0)
        throw CCommError(tr("读取长度 %1 无效：应为 0（全部读取）或正数。").arg(length));
    m_nInputLen = length;
}

void CMSComm::SetInputMode(long mode) {
    if (mode != INPUT_MODE_TEXT && mode != INPUT_MODE_BINARY)
        throw CCommError(tr("输入方式 %1 无效：应为 0（文本）或 1（二进制）。").arg(mode));
    m_nInputMode = mode;
}

void CMSComm::SetRThreshold(short threshold) {
    if (threshold < 0)
        throw CCommError(tr("接收阈值 %1 无效：应为 0 或正数。").arg(threshold));
    m_nRThreshold = threshold;
}

CLineSettings CMSComm::ParseSettings(const QString& settings) {
    // The window hands on an empty parity letter when no entry of its parity
    // list is selected (a text typed into the list selects none). The letters
    // are nothing the operator can give there; the list's entries are.
    const QStringList fields = settings.split(u',');
    if (fields.size() == 4 && fields[1].isEmpty())
        throw CCommError(tr("串口参数“%1”无效：没有选择校验位。请在校验位列表中选择 Even、None "
                            "或 Odd（在列表中输入的文字不算选择），再打开串口。")
                             .arg(settings));
    return CLineSettings::Parse(settings);
}

void CMSComm::SetSettings(const QString& settings) {
    const CLineSettings parsed = ParseSettings(settings);
    if (m_pNet && m_bPortOpen) {
        ThrowIfLost();
        m_pNet->ApplySettings(parsed);
    } else if (m_port.isOpen()) {
        try {
            parsed.ApplyTo(m_port, m_bLineless);
        } catch (const CCommError&) {
            // Put the line back as it was rather than leave it half changed.
            try {
                m_settings.ApplyTo(m_port, m_bLineless);
            } catch (const CCommError&) {
            }
            throw;
        }
    }
    m_settings = parsed;
    m_strSettings = settings;
}

void CMSComm::SetPortOpen(bool open) {
    if (!open) {
        ClosePort();
        return;
    }
    if (m_bPortOpen) {
        ThrowIfLost();
        throw CCommError(tr("串口 %1 已经打开：请先关闭串口再重新打开。").arg(PortLabel()));
    }
    OpenPort();
}

void CMSComm::StartPortOpen() {
    if (m_bPortOpen)
        SetPortOpen(true); // refused as a second open is
    if (m_pNet)
        throw CCommError(tr("串口 %1 正在打开：请等它打开或关闭后再试。").arg(PortLabel()));
    OpenPort(false);
}

bool CMSComm::IsRawNetworkPort() const {
    return m_pNet && m_bPortOpen && !m_pNet->Address().rfc2217;
}

QString CMSComm::NetworkNotice(bool namingThePort) const {
    if (!IsRawNetworkPort())
        return {};
    const QString notice =
        tr("socket:// 端口是原始 TCP：波特率、数据位、校验位和停止位不会送到串口服务器"
           "那一端，线路参数保持服务器自己的设置。要从这里设置线路参数，请用 rfc2217://。");
    return namingThePort ? tr("%1：%2").arg(ShownName(m_pNet->Address().Url()), notice) : notice;
}

void CMSComm::OpenNetworkPort(const QString& url, bool wait) {
    QString error;
    const std::optional<CNetworkAddress> address = CNetworkAddress::Parse(url, &error);
    if (!address)
        throw CCommError(error);
    m_pNet = std::make_unique<CNetworkLine>(*address);
    m_pNet->SetPeriods(m_netPeriods);
    CNetworkLine* line = m_pNet.get();
    const int serial = ++m_nOpenSerial;
    connect(line, &CNetworkLine::DataArrived, this, &CMSComm::TakeArrived);
    connect(line, &CNetworkLine::Lost, this, [this, line] {
        m_strLostText = line->LostText();
        m_bLostBusy = line->LostAsBusy();
        MarkLost();
    });
    if (!wait) {
        // Told from the event loop: the receiver may close the port, and with
        // it the line, which is still inside its signal here.
        connect(line, &CNetworkLine::Opened, this, [this, serial] {
            m_bPortOpen = true;
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    if (serial == m_nOpenSerial && m_bPortOpen)
                        emit PortOpenEnded(QString());
                },
                Qt::QueuedConnection);
        });
        connect(line, &CNetworkLine::OpenFailed, this, [this, serial](const QString& text) {
            QMetaObject::invokeMethod(
                this,
                [this, serial, text] {
                    if (serial != m_nOpenSerial || !m_pNet)
                        return;
                    m_pNet.reset();
                    emit PortOpenEnded(text);
                },
                Qt::QueuedConnection);
        });
    }
    m_strDevice = url;
    m_input.clear();
    m_bReadPaused = false;
    m_output.clear();
    m_bLinkLost = false;
    m_strLostText.clear();
    m_bLostBusy = false;
    m_pNet->StartOpen(m_settings, wait);
    if (!wait)
        return;
    try {
        m_pNet->WaitForOpen();
    } catch (const CCommError&) {
        m_pNet.reset();
        throw;
    }
    m_bPortOpen = true;
}

void CMSComm::OpenPort(bool wait) {
    // No port chosen is most often an empty list, which for a user outside
    // the device's group is all the list ever shows: say why as well.
    if (m_strGivenDevice.isEmpty() && m_nCommPort <= 0) {
        // An empty list because other programs hold every port: say who.
        const QString noneFree = NoPortFoundText().isEmpty() ? QString() : HeldPortsHint();
        if (!noneFree.isEmpty())
            throw CCommError(noneFree + DeniedDevicesHint());
        throw CCommError(NoPortFoundText() +
                         tr("端口号 %1 无效：请先在端口列表中选择一个串口（COM1～COM16），"
                            "再打开串口。")
                             .arg(m_nCommPort) +
                         DeniedDevicesHint());
    }
    const QString device =
        m_strGivenDevice.isEmpty() ? ComDevicePath(m_nCommPort) : m_strGivenDevice;
    if (CNetworkAddress::IsNetworkPortName(device)) {
        OpenNetworkPort(device, wait);
        return;
    }
    const QString noDevice =
        tr("找不到串口 %1 的设备%2：请检查串口线或 USB 转串口适配器是否已接好，"
           "然后在端口列表中重新选择端口。")
            .arg(PortLabel(), device.isEmpty() || device == m_strGivenDevice
                                  ? QString()
                                  : tr("（%1）").arg(ShownName(device)));
    if (device.isEmpty() || !QFileInfo::exists(device))
        throw CCommError(noDevice);
    const QByteArray native = QFile::encodeName(device);
    if (access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        throw CCommError(tr("没有权限打开串口 %1（%2）：%3")
                             .arg(PortLabel(), ShownName(device), AccessAdvice({device})));

    // The serial library reads the lock file while it opens, following links
    // and waiting on a FIFO; what stands there is looked at first, without
    // blocking, and anything that is no lock file is refused here.
    const CPortLock lock = ReadPortLockToOpen(device);
    if (lock.IsForeign())
        throw CCommError(PortLockRefusalText(PortLabel(), lock));
    // An empty lock file left by a program killed while it wrote it: removed
    // as the serial library removes a stale lock, or named with the command.
    if (lock.IsStale() && lock.nSize == 0 && !RemoveStaleEmptyLock(lock))
        throw CCommError(PortLockRefusalText(PortLabel(), lock));
    // A living holder is never overridden, by root either: the serial library
    // takes a lock file it cannot read for stale and removes it, and knows
    // nothing of kernel locks. Asked before the library touches the lock,
    // and a lock file's holder before the device is opened at all.
    if (const std::optional<CPortHolder> holder = FindLockFileHolder(device, lock))
        throw CCommError(PortHolderText(PortLabel(), *holder));
    const CExclusiveCheck exclusiveCheck(device);
    if (const std::optional<CPortHolder> holder = FindKernelLockHolder(device, &exclusiveCheck))
        throw CCommError(PortHolderText(PortLabel(), *holder));
    // A stale lock means the run that set the exclusive mode was killed; the
    // mode stays on a pseudo-terminal whose other side is still open, and
    // tells of no living holder then.
    if (!lock.IsStale() && exclusiveCheck.IsHeld()) {
        CPortHolder exclusive;
        exclusive.bExclusive = true;
        throw CCommError(PortHolderText(PortLabel(), exclusive));
    }

    // Qt applies its stored line settings while opening; plain defaults there
    // make every refusal come from our own step below, where it names the field.
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port.error();
        const QString reason = SystemErrorText(m_port.errorString());
        m_port.clearError();
        if (error == QSerialPort::DeviceNotFoundError)
            throw CCommError(noDevice);
        // Read and write access was granted above, so a refusal here is the
        // driver's exclusive lock or a lock file: of another program, or one
        // left by a program that was killed, which this user may not remove.
        if (error == QSerialPort::PermissionError) {
            const CPortLock now = ReadPortLockToOpen(device);
            const std::optional<CPortHolder> holder = FindPortHolder(device, now);
            throw CCommError(holder ? PortHolderText(PortLabel(), *holder)
                                    : PortLockRefusalText(PortLabel(), now));
        }
        throw CCommError(tr("无法打开串口 %1（%2）：%3。请检查设备后重试。")
                             .arg(PortLabel(), ShownName(device), reason));
    }
    // Held the way programs that write no lock file hold a port, so that they
    // see it taken; and kept exclusive against a plain open (TIOCEXCL, which
    // the serial library sets too). Another holder that came between the
    // question above and the open is found here.
    const int descriptor = static_cast<int>(m_port.handle());
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        m_port.close();
        m_port.clearError();
        throw CCommError(
            PortHolderText(PortLabel(), FindPortHolder(device).value_or(CPortHolder{})));
    }
    ioctl(descriptor, TIOCEXCL);
    try {
        m_settings.ApplyTo(m_port, IsPseudoTerminalDevice(device));
    } catch (const CCommError&) {
        m_port.close();
        m_port.clearError();
        throw;
    }
    // Whatever the device sent before this moment belongs to an earlier session.
    m_port.clear(QSerialPort::Input);
    m_strDevice = device;
    m_bLineless = IsPseudoTerminalDevice(device);
    m_input.clear();
    m_bReadPaused = false;
    m_output.clear();
    ForgetGathering();
    m_pWriteNotifier = std::make_unique<QSocketNotifier>(m_port.handle(), QSocketNotifier::Write);
    m_pWriteNotifier->setEnabled(false);
    connect(m_pWriteNotifier.get(), &QSocketNotifier::activated, this, &CMSComm::WriteWaiting);
    // A device that goes away hangs its descriptor up. Some Qt versions read
    // nothing there and report no error of the port, so the hang-up is
    // watched here too: poll's error condition wakes an exception notifier.
    m_pHangUpNotifier =
        std::make_unique<QSocketNotifier>(m_port.handle(), QSocketNotifier::Exception);
    connect(m_pHangUpNotifier.get(), &QSocketNotifier::activated, this, &CMSComm::CheckHangUp);
    m_bLinkLost = false;
    m_bPortOpen = true;
}

void CMSComm::ClosePort() {
    m_pWriteNotifier.reset();
    m_pHangUpNotifier.reset();
    if (m_pNet) {
        m_pNet->Close(m_nCloseDrainMs);
        m_pNet.reset();
    }
    if (m_port.isOpen()) {
        const int descriptor = static_cast<int>(m_port.handle());
        // What waits gets its second to leave, here and in the driver; what
        // the line has not taken by then is dropped, so that closing never
        // hangs on a line that does not move.
        const QDeadlineTimer deadline(m_nCloseDrainMs);
        while (!m_bLinkLost && !m_output.isEmpty() && !deadline.hasExpired()) {
            pollfd fd{descriptor, POLLOUT, 0};
            if (poll(&fd, 1, static_cast<int>(deadline.remainingTime())) > 0)
                WriteWaiting();
        }
        while (!m_bLinkLost && DriverOutputCount(descriptor) > 0 && !deadline.hasExpired())
            poll(nullptr, 0, DRAIN_POLL_MS);
        if (!m_output.isEmpty() || DriverOutputCount(descriptor) > 0)
            tcflush(descriptor, TCOFLUSH);
        // Qt restores the line it found on close; that fails on a custom rate.
        ResetCustomSpeed(descriptor);
        m_port.close();
        m_port.clearError();
    }
    m_input.clear();
    m_bReadPaused = false;
    m_output.clear();
    ForgetGathering();
    m_bPortOpen = false;
    m_bLinkLost = false;
    m_strLostText.clear();
    m_bLostBusy = false;
}

void CMSComm::ThrowIfLost() const {
    if (m_bLinkLost && !m_strLostText.isEmpty())
        throw CCommError(m_strLostText);
    if (m_bLinkLost)
        throw CCommError(tr("串口 %1 的设备已断开（%2）：请关闭串口，检查连接后重新打开。")
                             .arg(PortLabel(), ShownName(m_strDevice)));
}

void CMSComm::SetOutput(std::span<const Byte> bytes) {
    if (!m_bPortOpen)
        throw CCommError(tr("串口尚未打开，无法发送：请先打开串口。"));
    ThrowIfLost();
    const auto size = static_cast<qsizetype>(bytes.size());
    if (size > m_nOutBufferSize)
        throw CCommError(tr("要发送的 %1 字节超过了串口 %2 的输出缓冲区（%3 字节）："
                            "没有发送任何数据。")
                             .arg(size)
                             .arg(PortLabel())
                             .arg(m_nOutBufferSize));
    const qint64 waiting = m_pNet ? m_pNet->BytesWaiting() : m_output.size();
    if (waiting + size > m_nOutBufferSize)
        throw CCommError(tr("串口 %1 暂时不接收数据（还有 %2 字节等待发送），"
                            "本次请求没有发送：请确认设备在读取数据，稍后再试。")
                             .arg(PortLabel())
                             .arg(waiting));
    if (m_pNet) {
        m_pNet->Write(bytes);
        return;
    }
    m_output.append(reinterpret_cast<const char*>(bytes.data()), size);
    WriteWaiting();
}

void CMSComm::WriteWaiting() {
    if (!m_port.isOpen() || m_bLinkLost)
        return;
    const int descriptor = static_cast<int>(m_port.handle());
    while (!m_output.isEmpty()) {
        const ssize_t written =
            write(descriptor, m_output.constData(), static_cast<std::size_t>(m_output.size()));
        if (written > 0) {
            m_output.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && IsWriteDeferred(errno))
            break;
        MarkLost();
        return;
    }
    if (m_pWriteNotifier)
        m_pWriteNotifier->setEnabled(!m_output.isEmpty());
}

ByteVector CMSComm::GetInput() {
    const qsizetype take =
        m_nInputLen > 0 ? std::min<qsizetype>(m_nInputLen, m_input.size()) : m_input.size();
    ByteVector bytes(static_cast<std::size_t>(take));
    if (take > 0) // an empty buffer may have no data at all
        std::memcpy(bytes.data(), m_input.constData(), bytes.size());
    m_input.remove(0, take);
    if (m_bReadPaused && m_input.size() < m_nReadAheadLimit)
        ResumeReading();
    // Bytes left behind by a limited read still deserve an event.
    if (!m_input.isEmpty())
        TakeArrived({});
    return bytes;
}

void CMSComm::SetReadAheadLimit(int bytes) {
    m_nReadAheadLimit = std::max(0, bytes);
    // Qt's own buffer of the device must not take in what we leave unread.
    m_port.setReadBufferSize(m_nReadAheadLimit);
    if (m_nReadAheadLimit == 0 && m_bReadPaused)
        ResumeReading();
}

void CMSComm::ResumeReading() {
    m_bReadPaused = false;
    // What waits in the device or the socket meanwhile is read from the event
    // loop, after the caller has dealt with the bytes it took.
    if (m_pNet)
        m_pNet->SetReadPaused(false);
    else
        QMetaObject::invokeMethod(this, &CMSComm::OnReadyRead, Qt::QueuedConnection);
}

void CMSComm::OnReadyRead() {
    if (m_bReadPaused)
        return;
    const QByteArray read = m_port.isOpen() ? m_port.readAll() : QByteArray();
    m_input.append(read);
    GatherAfterRead(read.size());
    PauseReadingIfFull();
    if (m_nRaising > 0 || m_bEventPosted || m_nRThreshold <= 0 || m_input.size() < m_nRThreshold) {
        TakeArrived({});
        return;
    }
    // No handler runs: the event is raised here, in the pass of the event
    // loop that read the bytes. While the handler runs, the port keeps
    // reading but does not say so again (it never re-enters its own signal),
    // so a watch looks for what it read meanwhile, in case the handler opens
    // a message box: the watch runs on each pass of that box's loop, and
    // costs one test on a pass where no handler runs.
    WatchNestedLoops();
    ++m_nRaising;
    m_nCommEvent = COM_EV_RECEIVE;
    emit OnComm();
    --m_nRaising;
    if (!m_bReadPaused && m_port.isOpen() && m_port.bytesAvailable() > 0) {
        TakeArrived(m_port.readAll());
        // Asking the port to read arms its notifier again.
        if (m_gatherTimer.isActive())
            WatchReading(false);
    }
}

void CMSComm::PauseReadingIfFull() {
    if (m_nReadAheadLimit <= 0 || m_bReadPaused || m_input.size() < m_nReadAheadLimit)
        return;
    m_bReadPaused = true;
    if (m_pNet)
        m_pNet->SetReadPaused(true);
}

void CMSComm::TakeArrived(const QByteArray& bytes) {
    m_input.append(bytes);
    PauseReadingIfFull();
    if (m_nRThreshold > 0 && m_input.size() >= m_nRThreshold && !m_bEventPosted) {
        // A zero timer, not a posted event: the event loop raises it on its
        // next pass without a wake-up of its own (a posted event writes the
        // loop's wake-up descriptor, which the loop then polls and reads).
        m_bEventPosted = true;
        m_receiveEvent.start(0, this);
    }
}

void CMSComm::WatchNestedLoops() {
    if (m_bNestedWatched)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    m_bNestedWatched = true;
    // A loop that waits says it is about to block; one that only polls (a
    // wait for a condition) says it is awake.
    const auto look = [this] {
        if (m_nRaising > 0 && !m_bReadPaused && m_port.isOpen() && m_port.bytesAvailable() > 0)
            TakeArrived(m_port.readAll());
    };
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, look);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, look);
}

void CMSComm::SetGatherPeriod(int ms, int fastPauseMs) {
    m_nGatherMs = std::max(0, ms);
    m_nGatherFastPauseMs = std::max(0, fastPauseMs);
    if (m_nGatherMs == 0)
        EndGathering();
}

void CMSComm::GatherAfterRead(qsizetype bytes) {
    if (m_nGatherMs <= 0 || m_pNet || !m_port.isOpen() || m_bLinkLost)
        return;
    // A read this large: the line is fast, or reading fell behind. Either
    // way holding it back would slow it, so it is read at once for a while.
    if (bytes >= GATHER_FAST_BYTES)
        m_sinceFast.start();
    if (bytes == 0 || (m_sinceFast.isValid() && !m_sinceFast.hasExpired(m_nGatherFastPauseMs)))
        return;
    // The descriptor is not watched for reading until the period ends; a
    // hang-up is still seen by its own notifier.
    if (WatchReading(false))
        m_gatherTimer.start(m_nGatherMs, this);
}

bool CMSComm::WatchReading(bool on) {
    // QSerialPort's own read notifier: it reads the descriptor when the
    // notifier fires, and arms it again itself whenever it is asked to read.
    for (QSocketNotifier* notifier :
         m_port.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly))
        if (notifier->type() == QSocketNotifier::Read) {
            notifier->setEnabled(on);
            return true;
        }
    return false;
}

void CMSComm::ForgetGathering() {
    m_gatherTimer.stop();
    m_sinceFast.invalidate();
}

void CMSComm::EndGathering() {
    m_gatherTimer.stop();
    if (m_port.isOpen() && !m_bReadPaused)
        WatchReading(true);
}

void CMSComm::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_gatherTimer.timerId()) {
        EndGathering();
        return;
    }
    if (event->timerId() != m_receiveEvent.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_receiveEvent.stop();
    WatchNestedLoops();
    ++m_nRaising;
    RaiseReceiveEvent();
    --m_nRaising;
}

void CMSComm::RaiseReceiveEvent() {
    m_bEventPosted = false;
    if (m_nRThreshold <= 0 || m_input.size() < m_nRThreshold)
        return;
    m_nCommEvent = COM_EV_RECEIVE;
    emit OnComm();
}

void CMSComm::OnPortError(QSerialPort::SerialPortError error) {
    const bool deviceGone = error == QSerialPort::ResourceError ||
                            error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (deviceGone)
        MarkLost();
}

void CMSComm::CheckHangUp() {
    pollfd fd{static_cast<int>(m_port.handle()), 0, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        MarkLost();
}

void CMSComm::MarkLost() {
    if (!m_bPortOpen || m_bLinkLost)
        return;
    // Qt may keep its read notifier armed after a failed read, and the notifier
    // is in the middle of its own signal here: close from the event loop.
    m_bLinkLost = true;
    if (m_pWriteNotifier)
        m_pWriteNotifier->setEnabled(false);
    if (m_pHangUpNotifier)
        m_pHangUpNotifier->setEnabled(false);
    QMetaObject::invokeMethod(this, &CMSComm::DropLink, Qt::QueuedConnection);
}

void CMSComm::DropLink() {
    if (m_bLinkLost && m_pNet) {
        m_pNet->Close(m_nCloseDrainMs);
        m_pNet.reset();
        emit LinkLost();
        return;
    }
    if (!m_bLinkLost || !m_port.isOpen())
        return;
    m_input.append(m_port.readAll());
    m_pWriteNotifier.reset();
    m_pHangUpNotifier.reset();
    m_output.clear();
    m_port.close();
    m_port.clearError();
    emit LinkLost();
}
