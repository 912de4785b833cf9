/*
 * Serves the simulated sensor from the Qt event loop: when the master side becomes readable,
 * OnReadable records the bytes, feeds them to the model and writes its reply back.
 */
#include "tests/support/PtySensor.h"

#include <array>
#include <unistd.h>

CPtySensor::CPtySensor() : m_notifier(m_pty.MasterFd(), QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &CPtySensor::OnReadable);
    // Without a watch descriptor there is no second notifier, and m_pSlaveWatch stays null.
    if (m_pty.WatchFd() >= 0) {
        m_pSlaveWatch = std::make_unique<QSocketNotifier>(m_pty.WatchFd(), QSocketNotifier::Read);
        connect(m_pSlaveWatch.get(), &QSocketNotifier::activated, this,
                [this] { m_pty.OnSlaveWatch(); });
    }
}

void CPtySensor::OnReadable() {
    std::array<Byte, 512> buffer{};
    const ssize_t n = read(m_pty.MasterFd(), buffer.data(), buffer.size());
    if (n <= 0)
        return;
    const auto bytes = std::span<const Byte>(buffer).first(static_cast<std::size_t>(n));
    m_received.append(reinterpret_cast<const char*>(bytes.data()), n);
    // The echo has to go out before the reply, so the port reads its own bytes first.
    if (m_bEcho)
        m_pty.WriteMaster(bytes.data(), bytes.size());
    const ByteVector reply = m_model.Feed(bytes);
    m_pty.WriteMaster(reply.data(), reply.size());
}

// Bytes read here reach neither m_received nor the model.
QByteArray CPtySensor::ReadWaiting() {
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(m_pty.MasterFd(), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

void CPtySensor::Send(const QByteArray& bytes) {
    m_pty.WriteMaster(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void CPtySensor::Unplug() {
    // The notifier is turned off first, so it never watches a closed descriptor.
    m_notifier.setEnabled(false);
    m_pty.CloseMaster();
}
