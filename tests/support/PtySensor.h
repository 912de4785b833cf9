#pragma once

#include "sim/PseudoTerminal.h"
#include "sim/SensorModel.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

// The simulated sensor served in this process on a new pseudo-terminal: the
// event loop reads the master side, feeds the model and writes its replies.
class CPtySensor : public QObject {
public:
    CPtySensor();

    QString SlavePath() const { return QString::fromStdString(m_pty.SlavePath()); }
    int SlaveFd() const { return m_pty.SlaveFd(); }
    int MasterFd() const { return m_pty.MasterFd(); }
    CSensorModel& Model() { return m_model; }
    // Every byte the sensor has received, in order.
    const QByteArray& Received() const { return m_received; }

    // The line sends back what the port sends before the sensor answers, as
    // an RS-485 adapter that hears its own transmitter does.
    void SetEcho(bool echo) { m_bEcho = echo; }
    // Sends bytes of its own accord, as a sensor in continuous output does.
    void Send(const QByteArray& bytes);
    // Stops serving so that a test may read the master itself.
    void StopServing() { m_notifier.setEnabled(false); }
    // Once serving has stopped: what the master side holds now, without waiting.
    QByteArray ReadWaiting();
    // The device goes away: the master side closes under the open port.
    void Unplug();

private:
    void OnReadable();

    CPseudoTerminal m_pty;
    CSensorModel m_model;
    QSocketNotifier m_notifier;
    // As the simulator does: a program that held the line exclusively and died
    // does not keep the next one out while this side stays open.
    std::unique_ptr<QSocketNotifier> m_pSlaveWatch;
    QByteArray m_received;
    bool m_bEcho = false;
};
