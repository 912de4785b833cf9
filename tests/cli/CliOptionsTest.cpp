/*
 * Checks how a command line becomes a CCliOptions and how bad usage is refused with a CUsageError.
 * Tables of lines cover the refusals, the suggestions for typos and the sources of the port list;
 * the last test reads the parsed fields of accepted lines, defaults included. Most lines go
 * through Parse, which splits them at blanks. Cases that need a blank inside an argument or a
 * default from the environment call ParseCommandLine directly.
 */
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace {

// Empty parts are dropped, so an empty line gives an empty argument list rather than one empty
// argument. Quotes mean nothing here, and no environment default is passed.
CCliOptions Parse(const QString& line) {
    return ParseCommandLine(line.split(u' ', Qt::SkipEmptyParts));
}

// Each of these is bad usage, and the message names what is wrong.
struct BadCase {
    const char* line;
    const char* named; // a piece of the message
};

// Runs its test body once for each BadCase, so a failure points to a single line.
class BadUsage : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadUsage, IsRefusedWithTheReason) {
    try {
        Parse(QString::fromUtf8(GetParam().line));
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "accepted: " << GetParam().line;
    } catch (const CUsageError& e) {
        // Only a piece has to match, which leaves the rest of the wording free to change.
        EXPECT_TRUE(e.text.contains(QString::fromUtf8(GetParam().named)))
            << GetParam().line << " -> " << e.text.toStdString();
    }
}

// Many cases sit just outside a limit: COM0 and COM17, address 256, a card number of seven digits.
// The same port twice is refused even when the case differs, as COM3 and com3. An option is also
// refused with a command that does not take it, such as --raw with read-address. The provision
// ranges include both ends: 10 to 20 is refused for factory address 20, and 0 to 5 because it
// holds the default factory address 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUsage,
    ::testing::Values(
        BadCase{"", "命令"}, BadCase{"--port COM3 frobnicate", "frobnicate"},
        BadCase{"read-address", "--port"}, // no port: only ports and find go without
        BadCase{"--port COM3 --bogus read-address", "--bogus"},
        BadCase{"--port COM0 read-address", "COM0"}, BadCase{"--port COM17 read-address", "COM17"},
        BadCase{"--port COMX write-address 43", "“COMX”"},
        BadCase{"--port COM read-address", "“COM”"},
        BadCase{"--port COM-1 read-address", "“COM-1”"},
        BadCase{"--port com05 read-address", "“com05”"},
        BadCase{"--port all --port COM3 read-address", "all"},
        BadCase{"--port COM3 --port com3 read-address", "COM3"},
        BadCase{"--port COM3 --timeout 0 read-address", "--timeout"},
        BadCase{"--port COM3 --timeout 1e3 read-address", "1e3"},
        BadCase{"--port COM3 --retries -1 read-address", "-1"},
        BadCase{"--port COM3 --line 9600,x,8,1 read-address", "x"},
        BadCase{"--port COM3 --line 9600,n,8 read-address", "9600,n,8"},
        BadCase{"--port COM3 --timeout", "--timeout"},
        BadCase{"--port COM3 --json=yes read-address", "--json"},
        BadCase{"--port COM3 read-address 5", "5"}, BadCase{"--port COM3 write-address", "NEW"},
        BadCase{"--port COM3 write-address 256", "256"},
        BadCase{"--port COM3 write-address -1", "-1"},
        BadCase{"--port COM3 write-address 0x10", "0x10"},
        BadCase{"--port COM3 read-card --address 300", "300"},
        BadCase{"--port COM3 write-card 1234567", "1234567"},
        BadCase{"--port COM3 write-card 123 45 67 89", "123"},
        BadCase{"--port COM3 write-card g1 00 00 00", "g1"},
        BadCase{"--port COM3 write-card 12 34 56", "12 34 56"},
        BadCase{"--port COM3 set-baud 1500", "1500"}, BadCase{"--port COM3 set-baud", "RATE"},
        BadCase{"--port COM3 output-content both", "both"},
        BadCase{"--port COM3 output-mode data", "data"},
        BadCase{"--port COM3 --no-wait read-address", "--no-wait"},
        BadCase{"--port COM3 --raw read-address", "--raw"},
        BadCase{"--port COM3 read-address --address 5", "--address"},
        BadCase{"--bauds 9600 --port COM3 read-card", "--bauds"},
        BadCase{"find --bauds 9600,9601", "9601"}, BadCase{"find --bauds 9600,9600", "9600"},
        BadCase{"--port COM3 ports", "--port"},
        // provision: --first is needed, the range holds no factory address.
        BadCase{"--port COM3 provision", "--first N"},
        BadCase{"--port COM3 provision --first 1", "1"},
        BadCase{"--port COM3 provision --first 0 --last 5", "0～5"},
        BadCase{"--port COM3 provision --first 10 --last 20 --factory-address 20", "20"},
        BadCase{"--port COM3 provision --first 10 --last 9", "--last 9"},
        BadCase{"--port COM3 provision --first 256", "256"},
        BadCase{"--port COM3 provision --first 10 --output-mode data", "data"},
        BadCase{"--port COM3 provision --first 10 --set-baud 1500", "1500"},
        BadCase{"--port COM3 provision --first 10 --log=", "--log"},
        BadCase{"--port COM3 read-address --quiet", "provision"},
        BadCase{"--port COM3 read-address --first 10", "provision"}));

// A typo is answered with the name it most likely meant; a name far from
// every other one is only refused.
TEST(CliOptions, ATypoGetsTheNearestName) {
    // The near misses cover a dropped letter (adress), swapped letters (wirte), a difference of
    // case alone, and a misspelt option with its value attached (--prot=COM3). Commands, options
    // and option values all get suggestions.
    const struct {
        const char* line;
        const char* meant; // empty: no suggestion
    } cases[] = {
        {"--port COM3 read-adress", "read-address"},
        {"--port COM3 READ-ADDRESS", "read-address"},
        {"--port COM3 wirte-card 12345678", "write-card"},
        {"port", "ports"},
        {"--port COM3 --jsno read-address", "--json"},
        {"--prot=COM3 read-address", "--port"},
        {"--port COM3 output-mode singel", "single"},
        {"--port COM3 frobnicate", ""},
        {"--port COM3 --bogus read-address", ""},
        {"--port COM3 x", ""},
        {"--port COM3 output-content both", ""},
        {"--port COM3 provision --first 10 --output-content card-numbr", "card-number"},
        {"--port COM3 provison --first 10", "provision"},
    };
    for (const auto& c : cases) {
        try {
            Parse(QString::fromUtf8(c.line));
            // Unlike FAIL, this lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const CUsageError& e) {
            const QString meant = QString::fromUtf8(c.meant);
            // With a name expected, the message must offer exactly that name in quotes.
            EXPECT_EQ(e.text.contains(QStringLiteral("是不是要用“%1”").arg(meant)),
                      !meant.isEmpty())
                << c.line << " -> " << e.text.toStdString();
            // For an empty `meant` the check above only rules out an empty pair of quotes; this
            // one rules out a suggestion of any name.
            EXPECT_EQ(e.text.contains(QStringLiteral("是不是要用")), !meant.isEmpty())
                << c.line << " -> " << e.text.toStdString();
        }
    }
}

// -p is --port, alone, with its value attached, or after switches; QLN72T_PORT
// gives the ports when no --port does.
TEST(CliOptions, PortsFromTheShortOptionAndTheEnvironment) {
    const struct {
        const char* line;
        // Handed to the parser as an argument, so the test leaves the real environment alone.
        const char* environment;
        const char* ports; // as given, blank-separated
    } cases[] = {
        {"-p COM3 read-address", "", "COM3"},
        {"-pcom3 read-address", "", "COM3"},
        {"-p COM3 -p /dev/ttyUSB0 read-address", "", "COM3 /dev/ttyUSB0"},
        {"read-address", "COM3", "COM3"},
        {"read-address", "COM3, /dev/ttyUSB0", "COM3 /dev/ttyUSB0"},
        {"read-address --port COM4", "COM3", "COM4"},
        {"find", "all", "all"},
        {"find", "", ""},
        {"ports", "COM3", ""}, // ports lists every present port whatever the default
    };
    for (const auto& c : cases) {
        // Empty parts are kept here, so the lines in the table need single blanks between
        // arguments.
        const CCliOptions opts = ParseCommandLine(QString::fromUtf8(c.line).split(u' '),
                                                  QString::fromUtf8(c.environment));
        // The joined text checks order and spelling together: com3 comes out as COM3, while a
        // device path stays as typed. A --port replaces the default instead of adding to it, so
        // COM4 with COM3 in the environment gives COM4 alone.
        EXPECT_EQ(opts.ports.join(u' ').toStdString(), c.ports) << c.line << " / " << c.environment;
    }
    // Short letters can share one dash: h is a switch, and p, coming last, takes the next argument
    // as its value.
    EXPECT_TRUE(Parse(QStringLiteral("-hp COM3")).help);

    // A bad default is bad usage that names where it came from.
    for (const char* environment :
         {"COM3,", "COM3,COM3", "all,COM3", "COM99", "COMX", "COM05", "COM5 x", "COM3,COM-1"}) {
        // The default obeys the same rules as --port: no empty entry after a comma, no port twice,
        // no `all` beside another port. A blank after a comma is accepted, as the table above
        // shows, but a blank alone does not separate, so "COM5 x" is refused.
        try {
            ParseCommandLine({QStringLiteral("read-address")}, QString::fromUtf8(environment));
            ADD_FAILURE() << "accepted: " << environment;
        } catch (const CUsageError& e) {
            EXPECT_TRUE(e.text.startsWith(QStringLiteral("环境变量 QLN72T_PORT="))) << environment;
        }
    }
    // An unknown letter is refused even when it follows h in the same group, so -hx does not count
    // as a call for help.
    for (const char* line : {"-x read-address", "-p", "-hx"}) {
        EXPECT_THROW(Parse(QString::fromUtf8(line)), CUsageError) << line;
    }
    // A blank inside one argument is no separator: the value is refused whole.
    EXPECT_THROW(ParseCommandLine({QStringLiteral("--port"), QStringLiteral("COM5 x"),
                                   QStringLiteral("read-address")}),
                 CUsageError);
}

// Compares the parsed fields with their expected values, since a line can be accepted and still be
// read wrongly.
TEST(CliOptions, TakesEveryCommandWithItsArguments) {
    const CCliOptions card = Parse(QStringLiteral("--port COM3 write-card 12345678"));
    EXPECT_EQ(card.command, CliCommand::WriteCard);
    // The digits are hexadecimal and taken in pairs from the left, so 12345678 gives 0x12 first.
    EXPECT_EQ(card.card, (std::array<Byte, 4>{0x12, 0x34, 0x56, 0x78}));
    // Four groups as four arguments or one quoted one, one or two digits each,
    // as the window's four boxes take them.
    EXPECT_EQ(ParseCommandLine({"--port", "COM3", "write-card", "1 0 ab FF"}).card,
              (std::array<Byte, 4>{0x01, 0x00, 0xAB, 0xFF}));
    // A single digit is the low one: 1 becomes 0x01, not 0x10.
    EXPECT_EQ(Parse(QStringLiteral("--port COM3 write-card 1 0 ab FF")).card,
              (std::array<Byte, 4>{0x01, 0x00, 0xAB, 0xFF}));

    // Mixes values after an equals sign with values as separate arguments, and puts one switch
    // after the command.
    const CCliOptions many =
        Parse(QStringLiteral("--port=com4 --port /dev/ttyUSB0 --timeout=50 --retries 2 --json "
                             "--line 115200,e,8,2 set-baud 38400 --no-wait"));
    EXPECT_EQ(many.ports, (QStringList{QStringLiteral("COM4"), QStringLiteral("/dev/ttyUSB0")}));
    EXPECT_EQ(many.timeoutMs, 50);
    EXPECT_EQ(many.retries, 2);
    EXPECT_TRUE(many.json);
    EXPECT_TRUE(many.noWait);
    EXPECT_EQ(many.line, QStringLiteral("115200,e,8,2"));
    EXPECT_EQ(many.baud, 38400);

    const CCliOptions defaults = Parse(QStringLiteral("--port COM3 read-card"));
    EXPECT_EQ(defaults.timeoutMs, 1000);
    EXPECT_EQ(defaults.retries, 0);
    // -1 stands for no address given, because 0 is an address of its own, as the read-card line
    // with --address 0 checks.
    EXPECT_EQ(defaults.address, -1);
    EXPECT_EQ(defaults.line, QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(Parse(QStringLiteral("--port COM3 read-card --address 0")).address, 0);

    // output-content and output-mode both leave their code in settingCode; the command tells which
    // setting it belongs to.
    EXPECT_EQ(Parse(QStringLiteral("--port COM3 output-content card-number")).settingCode,
              OUTPUT_CONTENT_CARD_NO);
    EXPECT_EQ(Parse(QStringLiteral("--port COM3 output-mode answer")).settingCode,
              OUTPUT_MODE_ANSWER);
    // The highest address accepted; 256 is among the refused cases.
    EXPECT_EQ(Parse(QStringLiteral("--port COM3 write-address 255")).newAddress, 255);

    const CCliOptions find = Parse(QStringLiteral("find"));
    EXPECT_TRUE(find.ports.isEmpty());
    EXPECT_EQ(find.bauds, (QList<int>{2400, 4800, 9600, 38400, 57600, 115200}));
    // The rates keep the order they were typed in and are not sorted.
    EXPECT_EQ(Parse(QStringLiteral("find --bauds 38400,9600 --sequential")).bauds,
              (QList<int>{38400, 9600}));
    EXPECT_TRUE(Parse(QStringLiteral("--port all monitor --raw")).AllPorts());
    const CCliOptions provision =
        Parse(QStringLiteral("-p COM3 -p COM4 provision --first 10 --last 20 --set-baud 38400 "
                             "--output-mode answer --output-content card-number --log a.csv -q"));
    EXPECT_EQ(provision.command, CliCommand::Provision);
    EXPECT_EQ(provision.first, 10);
    EXPECT_EQ(provision.last, 20);
    EXPECT_EQ(provision.baud, 38400);
    // provision can take both settings on one line, so each has its own field here instead of the
    // shared settingCode.
    EXPECT_EQ(provision.outputMode, OUTPUT_MODE_ANSWER);
    EXPECT_EQ(provision.outputContent, OUTPUT_CONTENT_CARD_NO);
    EXPECT_EQ(provision.log, QStringLiteral("a.csv"));
    EXPECT_TRUE(provision.quiet);
    // 2 is the lowest start that works without further options: the range then runs to 255, and
    // starting at 0 or 1 would take in factory address 1.
    const CCliOptions plain = Parse(QStringLiteral("-p COM3 provision --first 2"));
    EXPECT_EQ(plain.last, 255);
    EXPECT_EQ(plain.factoryAddress, 1);
    // Zero marks a setting that was not asked for, here the baud rate and below it the output
    // mode.
    EXPECT_EQ(plain.baud, 0);
    EXPECT_EQ(plain.outputMode, 0);
    // A range of one address is valid, and 0 to 0 stops short of factory address 1, unlike the
    // refused 0 to 5.
    EXPECT_EQ(
        Parse(QStringLiteral("-p COM3 provision --first 0 --last 0 --factory-address 1")).first, 0);
    // Help wins over anything else on the line.
    EXPECT_TRUE(Parse(QStringLiteral("write-address 999 --help")).help);
}

} // namespace
