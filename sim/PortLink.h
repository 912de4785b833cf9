#pragma once

#include <string>

// The symbolic link COMn in a port directory that makes a device show up in
// the setup tool as that COM name. Removed again when the object ends, unless
// someone has pointed it elsewhere meanwhile.
class CPortLink {
public:
    // comNumber 0 takes the first COM number (from COM1) whose link is absent. Creates the
    // directory when missing. Throws std::runtime_error with the reason.
    CPortLink(const std::string& directory, int comNumber, const std::string& target);
    ~CPortLink();
    CPortLink(const CPortLink&) = delete;
    CPortLink& operator=(const CPortLink&) = delete;

    // Points the same name at another device in one step (a link made beside
    // it and renamed over it), so that the name is never missing meanwhile.
    void Retarget(const std::string& target);

    int ComNumber() const { return m_nCom; }
    const std::string& Path() const { return m_strPath; }

private:
    int m_nCom = 0;
    std::string m_strPath;
    std::string m_strTarget;
};
