// The command line of the window program:
//   kestrin [--port NAME] [--chip NAME] [--reset-settings] [--help] [--version]
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

class TForm1;

struct StartOptions {
    std::optional<QString> Port; // fills the port box
    std::optional<QString> Chip; // chosen as from the Chip Select menu
    bool ResetSettings = false;  // forget the remembered choices before the window opens
};

enum class StartParse {
    Run,   // Options hold what to do
    Exit,  // --help or --version: Text is for standard output
    Error, // Text says what is wrong, for standard error
};

struct ParsedStart {
    StartParse Result = StartParse::Run;
    StartOptions Options;
    QString Text;
};

// Reads the arguments, the program name first.
ParsedStart ParseStartOptions(const QStringList& arguments);

// Puts the port into the window; the chip goes to the window's constructor (TForm1's startChip),
// which keeps the remembered chip or the default in place of an unknown one. The returned text
// says so (empty when all was taken).
QString ApplyStartOptions(TForm1& form, const StartOptions& options);

} // namespace kestrin
