#pragma once

#include <string>

// A new pseudo-terminal pair. The master side is where a simulated device
// sits; the slave path is what a serial program opens as its port. The slave
// is set to raw mode and held open by this object, because a pty master whose
// slave has no open file reports hang-up (EIO, POLLHUP) without end, which
// would make any poll loop on the master spin.
//
// Because the slave stays open here, the exclusive mode a program sets on it
// (TIOCEXCL) outlives that program; one killed while holding the port would
// keep every later one but root out. So the slave is watched: once the last
// program that opened it has closed it, however it ended, the mode is taken
// off again.
class CPseudoTerminal {
public:
    CPseudoTerminal(); // throws std::system_error
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    int MasterFd() const { return m_hMaster; }
    const std::string& SlavePath() const { return m_strSlavePath; }
    // Our own slave descriptor: the line settings a serial program set show here.
    int SlaveFd() const { return m_hSlave; }

    // Writes every byte it can without blocking; a full pty drops the rest, as a
    // line with nobody listening would. Returns how many bytes went in.
    std::size_t WriteMaster(const void* data, std::size_t size);
    // Bytes on their way to the program on the slave side that it has not read.
    std::size_t SlaveUnread() const;

    // Closes the master: to the program on the slave the device is gone.
    void CloseMaster();

    // Readable when a program has opened or closed the slave; -1 when the
    // system gives no such watch. Poll it beside the master and call
    // OnSlaveWatch when it is readable.
    int WatchFd() const { return m_hWatch; }
    // Takes what the watch saw; with no program left on the slave, takes its
    // exclusive mode off. Returns how many programs have it open.
    int OnSlaveWatch();

private:
    int m_hMaster = -1;
    int m_hSlave = -1;
    int m_hWatch = -1;
    int m_nOpeners = 0; // programs other than this object that have the slave open
    std::string m_strSlavePath;
};
