/*
 * Turns the command line into a verdict the caller can act on, and later reports on the window
 * that was started with it. ParseStartOptions touches no window and prints nothing: it hands back
 * options to run with, or a text marked Exit or Error. ApplyStartOptions needs a finished form,
 * since it fills the port box and asks the form which chip name its constructor could not find.
 */
#include "StartOptions.h"

#include <QCommandLineParser>

#include "ProductInfo.h"
#include "Unit1.h"

namespace kestrin {

namespace {

constexpr char Description[] =
    "Reads, edits and writes I2C serial EEPROMs through the Tolvane serial-to-I2C bridge.";
constexpr char PortHelp[] = "Fill the port box with NAME (COM1 to COM10, a device, a path).";
constexpr char ChipHelp[] =
    "Start with the chip NAME of the Chip Select menu (any case; chip-file kinds too).";
constexpr char ResetHelp[] =
    "Forget the remembered choices (port, chip, folders, recent files, Chip menu).";
constexpr char UnknownChip[] = "kestrin: unknown chip '%1'; starting with %2";
constexpr char UnexpectedArgument[] = "kestrin: unexpected argument '%1'";
constexpr char UsageLine[] = "Usage: kestrin [options]";
constexpr char ErrorPrefix[] = "kestrin: ";
constexpr char VersionLine[] = "kestrin %1\n";

} // namespace

ParsedStart ParseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QString::fromLatin1(PortHelp),
                                  QStringLiteral("NAME"));
    const QCommandLineOption chip(QStringLiteral("chip"), QString::fromLatin1(ChipHelp),
                                  QStringLiteral("NAME"));
    const QCommandLineOption reset(QStringLiteral("reset-settings"),
                                   QString::fromLatin1(ResetHelp));
    parser.addOptions({port, chip, reset});

    // Result begins as Run, and only the early returns below change it. Their order ranks them: a
    // bad option or a stray argument wins over --help, and --help over --version.
    ParsedStart parsed;
    if (!parser.parse(arguments)) {
        parsed.Result = StartParse::Error;
        parsed.Text = QString::fromLatin1(ErrorPrefix) + parser.errorText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.Result = StartParse::Error;
        // Only the first stray argument is named, however many there are.
        parsed.Text =
            QString::fromLatin1(UnexpectedArgument).arg(parser.positionalArguments().front());
        return parsed;
    }
    if (parser.isSet(helpOption)) {
        parsed.Result = StartParse::Exit;
        // The parser names the program after the running file, or not at all before the
        // application exists: the first line is ours.
        const QString help = parser.helpText();
        // The cut starts at the newline itself, so the usage line still ends with one.
        parsed.Text = QString::fromLatin1(UsageLine) + help.mid(help.indexOf(QLatin1Char('\n')));
        return parsed;
    }
    if (parser.isSet(versionOption)) {
        parsed.Result = StartParse::Exit;
        parsed.Text = QString::fromLatin1(VersionLine).arg(QLatin1String(ProgramVersion));
        return parsed;
    }
    // Port stays unset without the option; an empty NAME is set and empties the port box.
    if (parser.isSet(port)) {
        parsed.Options.Port = parser.value(port);
    }
    if (parser.isSet(chip)) {
        parsed.Options.Chip = parser.value(chip);
    }
    parsed.Options.ResetSettings = parser.isSet(reset);
    return parsed;
}

QString ApplyStartOptions(TForm1& form, const StartOptions& options) {
    if (options.Port) {
        form.SetPortText(*options.Port);
    }
    // TForm1::StartChip has settled this by the time a form exists; without --chip it is empty,
    // and so is the returned text.
    if (!form.UnknownStartChip) {
        return {};
    }
    // The window keeps the chip it started with: the remembered one, or the default.
    return QString::fromLatin1(UnknownChip)
        .arg(*form.UnknownStartChip, QString::fromLatin1(form.CurrentChip.ChipName));
}

} // namespace kestrin
