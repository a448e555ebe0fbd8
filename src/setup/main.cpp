// kalvora-setup: creates and upgrades Kalvora installations and fills demo data.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "data/fb.h"
#include "setup/setup.h"

namespace {

const char *const helpText = R"(Usage:
  kalvora-setup init --db-folder DIR --company CODE --user NAME [--program-dir DIR]
  kalvora-setup upgrade --db-folder DIR
  kalvora-setup demo --db-folder DIR --company CODE [--trips N]
  kalvora-setup db-password
  kalvora-setup --help

Commands:
  init         Creates a new installation: the database folder with FIRMA.FDB and the
               empty data template Bos_Data/DATA.FDB, a first company CODE with its own data
               database (named after the current year and time of day, YYYY_HH_MM_SS.FDB),
               a first user NAME with administrator rights, and Ayarlar/Db_Ayar.ini in the
               program folder pointing at the database folder. The user's password is asked
               twice on the terminal (not echoed), or read as one line from standard input
               when that is not a terminal. An existing installation (FIRMA.FDB in the
               database folder, or Db_Ayar.ini in the program folder) is never touched; when
               a step fails, everything this run made is removed again.
  upgrade      Brings the databases of an installation up to this version: FIRMA.FDB, the
               template Bos_Data/DATA.FDB and the data database of every company. Safe to
               run more than once.
  demo         Adds demo lookup values (districts, neighbourhoods, avenues, streets, kinds of
               load, plates, plants, foremen) and N generated trips over the last three years
               to the data database of company CODE.
  db-password  Stores the password of the database account in the platform's secret store
               (Secret Service: gnome-keyring or KWallet), where Kalvora and this tool find it.

Options:
  --db-folder DIR    The database folder. A local path uses embedded Firebird (one
                     computer). "host:/path" or "host/port:/path" uses a Firebird server
                     (several computers): files are then created by the server, so the
                     folder and its Bos_Data subfolder must already exist there and be
                     writable by the server's account, and each company's data database is
                     restored by the server from a backup of the template, streamed through
                     this machine, instead of being copied as a file.
  --company CODE     Company code (at most 20 characters).
  --user NAME        Name of the first user (at most 50 characters).
  --program-dir DIR  Folder of the kalvora program; default: the folder of this tool.
  --trips N          Number of demo trips (default 2000).
  --seed N           Seed of the demo data; the same seed gives the same trips (default 1).
  --db-user NAME     Database account (default SYSDBA). Its password comes from the secret
                     store when it holds one; otherwise none is given and the Firebird
                     client's ISC_USER / ISC_PASSWORD apply (embedded needs none).
  -h, --help         Shows this text.

Environment:
  KALVORA_SCHEMA_DIR  Folder of the schema scripts; default: "schema" beside this tool.

Every failure prints one line "kalvora-setup: <what>: <reason>" and exits with status 1.
)";

[[noreturn]] void fail(const QString &what, const QString &reason)
{
    std::cerr << "kalvora-setup: " << what.toStdString() << ": "
              << reason.simplified().toStdString() << std::endl;
    std::exit(1);
}

std::string readLine(bool echo)
{
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal && !echo) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool ok = bool(std::getline(std::cin, line));
    if (terminal && !echo)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!ok && line.empty())
        fail(QStringLiteral("password"), QStringLiteral("no input"));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Twice without echo on a terminal; one line otherwise, so that scripts can pipe it in.
QString readPassword(const QString &what)
{
    QString password;
    if (isatty(STDIN_FILENO)) {
        std::cerr << what.toStdString() << ": " << std::flush;
        password = QString::fromStdString(readLine(false));
        if (!password.isEmpty()) {
            std::cerr << "Again: " << std::flush;
            if (QString::fromStdString(readLine(false)) != password)
                fail(QStringLiteral("password"), QStringLiteral("the two entries differ"));
        }
    } else {
        password = QString::fromStdString(readLine(true));
    }
    if (password.isEmpty())
        fail(QStringLiteral("password"), QStringLiteral("an empty password is refused"));
    return password;
}

QString required(const QCommandLineParser &p, const QString &option)
{
    const QString v = p.value(option);
    if (v.isEmpty())
        fail(QStringLiteral("--") + option, QStringLiteral("missing (see --help)"));
    return v;
}

int run(const QCommandLineParser &p, const QString &command)
{
    const auto credentials = [&] { return setup::defaultCredentials(p.value("db-user")); };
    if (command == QLatin1String("init")) {
        setup::InitOptions o;
        o.dbFolder = required(p, "db-folder");
        o.companyCode = required(p, "company");
        o.userName = required(p, "user");
        o.programDir = p.isSet("program-dir") ? p.value("program-dir")
                                              : QCoreApplication::applicationDirPath();
        o.password = readPassword(QStringLiteral("Password of %1").arg(o.userName));
        o.credentials = credentials();
        const setup::Installation inst = setup::init(o);
        std::cout << "Created " << inst.companyDatabase.toStdString() << ", "
                  << inst.templateDatabase.toStdString() << ", "
                  << inst.dataDatabase.toStdString() << " and "
                  << inst.settingsFile.toStdString() << std::endl;
        return 0;
    }
    if (command == QLatin1String("upgrade")) {
        const QStringList done = setup::upgrade(required(p, "db-folder"), credentials());
        for (const QString &f : done)
            std::cout << "Upgraded " << f.toStdString() << std::endl;
        return 0;
    }
    if (command == QLatin1String("demo")) {
        setup::DemoOptions o;
        bool ok = true;
        if (p.isSet("trips")) {
            o.trips = p.value("trips").toLongLong(&ok);
            if (!ok || o.trips < 0)
                fail(QStringLiteral("--trips"), QStringLiteral("not a number of trips: ") + p.value("trips"));
        }
        if (p.isSet("seed")) {
            o.seed = p.value("seed").toULongLong(&ok);
            if (!ok)
                fail(QStringLiteral("--seed"), QStringLiteral("not a number: ") + p.value("seed"));
        }
        QElapsedTimer timer;
        timer.start();
        o.progress = [&](qint64 done, qint64 total) {
            std::cout << done << " / " << total << " trips, " << timer.elapsed() / 1000.0 << " s"
                      << std::endl;
        };
        const QString folder = required(p, "db-folder");
        const QString company = required(p, "company");
        setup::demo(folder, company, o, credentials());
        std::cout << "Stored " << o.trips << " trips in " << timer.elapsed() / 1000.0 << " s"
                  << std::endl;
        return 0;
    }
    if (command == QLatin1String("db-password")) {
        setup::storeDatabasePassword(readPassword(QStringLiteral("Database password")));
        std::cout << "Stored the database password in the secret store" << std::endl;
        return 0;
    }
    fail(command, QStringLiteral("unknown command (see --help)"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvora-setup"));
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOptions({{{"h", "help"}, "help"},
                  {"db-folder", "database folder", "DIR"},
                  {"company", "company code", "CODE"},
                  {"user", "user name", "NAME"},
                  {"program-dir", "program folder", "DIR"},
                  {"trips", "number of trips", "N"},
                  {"seed", "seed", "N"},
                  {"db-user", "database account", "NAME", "SYSDBA"}});
    p.addPositionalArgument("command", "init, upgrade, demo or db-password");
    if (!p.parse(app.arguments()))
        fail(QStringLiteral("arguments"), p.errorText());
    if (p.isSet("help")) {
        std::cout << helpText;
        return 0;
    }
    const QStringList args = p.positionalArguments();
    if (args.size() != 1)
        fail(QStringLiteral("arguments"), args.isEmpty() ? QStringLiteral("no command (see --help)")
                                                         : QStringLiteral("one command expected, got: ") + args.join(' '));
    try {
        return run(p, args.first());
    } catch (const setup::Error &e) {
        fail(e.step(), e.reason());
    } catch (const fb::Error &e) {
        fail(QStringLiteral("database"), e.message());
    } catch (const std::exception &e) {
        fail(args.first(), QString::fromLocal8Bit(e.what()));
    }
}
