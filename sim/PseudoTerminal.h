#pragma once

#include <string>

// A new pseudo-terminal pair. The master side is where a simulated device
// sits; the slave path is what a serial program opens as its port. The slave
// is set to raw mode and held open by this object, because a pty master whose
// slave has no open file reports hang-up (EIO, POLLHUP) without end, which
// would make any poll loop on the master spin.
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

private:
    int m_hMaster = -1;
    int m_hSlave = -1;
    std::string m_strSlavePath;
};
