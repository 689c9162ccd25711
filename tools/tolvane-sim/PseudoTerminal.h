// A pseudo-terminal pair: the master side to serve, and the other side held open here so that
// the terminal stays alive while a host closes and reopens it by its path.
#pragma once

#include <string>

namespace kestrin::sim {

class PseudoTerminal {
public:
    // Opens a pair; Ok() says whether the system gave one.
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { Close(); }

    bool Ok() const { return master_ >= 0; }
    const std::string& Error() const { return error_; }
    // The path a host opens.
    const std::string& Path() const { return path_; }
    // The master side, non-blocking; -1 once closed.
    int Master() const { return master_; }
    // Drops the line: the host's reads and writes fail from now on.
    void Close();
    // Takes exclusive mode (TIOCEXCL) off the terminal, which a host that died left on.
    void ClearExclusive() const;

private:
    void Fail(const char* what);

    int master_ = -1;
    int heldSide_ = -1;
    std::string path_;
    std::string error_;
};

} // namespace kestrin::sim
