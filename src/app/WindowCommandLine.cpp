/*
 * Turns the window's command-line arguments into a WindowCommandLine: Refuse with an error text,
 * Print with help or version text, or the default action with at most one list file to open.
 * setUp() builds the same parser for both parsing and ShowHelpWithQtOptions, so both help texts
 * agree.
 */
#include "app/WindowCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdlib>

namespace zozevor {

namespace {

struct BuiltIn {
    QCommandLineOption help;
    QCommandLineOption version;
};

BuiltIn setUp(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Searches the directory trees of up to ten FTP servers at once for files "
                       "whose names match a wildcard pattern."));
    BuiltIn options{parser.addHelpOption(), parser.addVersionOption()};
    parser.addPositionalArgument(QStringLiteral("FILE.fsl"),
                                 QStringLiteral("An FTP list file to open at start."),
                                 QStringLiteral("[FILE.fsl]"));
    return options;
}

} // namespace

WindowCommandLine ParseWindowCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const auto [help, version] = setUp(parser);

    WindowCommandLine line;
    const auto refuse = [&line](const QString& why) {
        const QString program = QCoreApplication::applicationName();
        line.action = WindowCommandLine::Action::Refuse;
        // For program "z" and reason "r" the text is "z: r\nTry 'z --help'.\n".
        line.text = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, why);
        return line;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help) || parser.optionNames().contains(QStringLiteral("help-all"))) {
        line.action = WindowCommandLine::Action::Print;
        line.text = parser.helpText();
        // Only a request for help-all without -h or --help asks for the help that includes Qt's
        // own options.
        line.withQtOptions = !parser.isSet(help);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = WindowCommandLine::Action::Print;
        line.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                  QCoreApplication::applicationVersion());
        return line;
    }
    const QStringList files = parser.positionalArguments();
    // Two or more positional arguments are refused rather than opening just the first.
    if (files.size() > 1)
        return refuse(QStringLiteral("only one FTP list file can be opened."));
    if (!files.isEmpty())
        line.listFile = files.constFirst();
    return line;
}

void ShowHelpWithQtOptions() {
    QCommandLineParser parser;
    setUp(parser);
    // Qt's parser alone knows the application's own options; it prints them and ends.
    parser.process(*QCoreApplication::instance());
    std::exit(EXIT_SUCCESS);
}

} // namespace zozevor
