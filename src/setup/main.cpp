// kalvora-setup: creates and upgrades Kalvora installations and fills demo data.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "data/fb.h"
#include "data/settings.h"
#include "setup/commands.h"
#include "setup/setup.h"

namespace {

// main prints this text for --help in place of anything the parser could generate, so an option
// added to the parser stays unknown to users until it gets its lines here. The raw string starts
// with "Usage:" straight after the bracket, which avoids an empty first line, and ends with a
// newline, so printing it needs nothing more.
const char *const helpText = R"(Usage:
  kalvora-setup init --db-folder DIR --company CODE --user NAME [--program-dir DIR] [--system]
                     [--db-account NAME] [--show-password]
  kalvora-setup use --program-dir DIR [--system]
  kalvora-setup upgrade --db-folder DIR
  kalvora-setup demo --db-folder DIR --company CODE [--trips N]
  kalvora-setup db-password [--program-dir DIR] [--show-password | --store]
  kalvora-setup backup (--company CODE | --company-database) --to FILE [--db-folder DIR]
  kalvora-setup backup --all --to FOLDER [--db-folder DIR]
  kalvora-setup restore --from FILE (--company CODE | --company-database) [--db-folder DIR]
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
               On a server (--db-folder host:/path) init first makes a Firebird account of
               the installation's own (KALVORA, or the one --db-account names) with a
               generated password, connected as the administrator it is given (see
               --db-user); that account makes and owns every database, its name goes into
               Db_Ayar.ini and its password into the secret store only, and the program
               connects as it: it needs no administrator after set-up. --show-password
               prints the password once, for the secret stores of other computers.
               An installed program (in a folder such as /usr/bin that holds no Ayarlar)
               finds the program folder named by --program-dir through an installation
               pointer, which init then writes: for this user (~/.config/kalvora/
               installation.ini), or with --system for every user of the computer
               (/etc/xdg/kalvora/installation.ini; Ayarlar must then be writable by every
               clerk, and an embedded database folder too). A pointer to another
               installation is never replaced.
  use          Points the program at the existing installation in --program-dir (as init
               does), e.g. for a second user of the computer.
  upgrade      Brings the databases of an installation up to this version: FIRMA.FDB, the
               template Bos_Data/DATA.FDB and the data database of every company. Safe to
               run more than once.
  demo         Adds demo lookup values (districts, neighbourhoods, avenues, streets, kinds of
               load, plates, plants, foremen) and N generated trips over the last two years
               to the data database of company CODE: a few hundred sites with their crews,
               more work in summer than in winter, little at weekends.
  db-password  On a server installation with an account of its own: gives the account a new
               generated password (the account changes it itself, with the password the
               secret store holds) and keeps it in the store; --show-password prints it.
               Other computers then need it in their stores: "db-password --store" there.
               Otherwise, and with --store: reads a password (as init reads the user's) and
               stores it in the platform's secret store (Secret Service: gnome-keyring or
               KWallet), where Kalvora and this tool find it; on a server it must let the
               installation's account in first.
  backup       Writes a backup (the engine's own, as gbak makes it) of company CODE's data
               database, or of the company database FIRMA.FDB, into FILE on this computer,
               also for a database on a server. It is one consistent snapshot; on a server
               clerks go on working meanwhile. An embedded database admits one program at a
               time: while Kalvora has it open the backup is refused, so close it first.
               FILE appears only when the backup is complete; until then it is written
               under a temporary name beside it, removed again when the backup fails or is
               interrupted. With --all, FIRMA.FDB goes into FOLDER/FIRMA.fbk and each
               company's data database into FOLDER/<code>.fbk.
  restore      Restores FILE as company CODE's data database: into a new database file,
               named like a new company's; only when the restore is complete does the
               company switch to it. The database it used before is kept untouched, and the
               restore is refused before anything changes while anyone works in it.
               With --company-database FILE becomes FIRMA.FDB, only where there is none.

Options:
  --db-folder DIR    The database folder (backup and restore: default from the
                     installation's Ayarlar/Db_Ayar.ini). A local path uses embedded Firebird (one
                     computer). "host:/path" or "host/port:/path" uses a Firebird server
                     (several computers): files are then created by the server, so the
                     folder and its Bos_Data subfolder must already exist there and be
                     writable by the server's account, and each company's data database is
                     restored by the server from a backup of the template, streamed through
                     this machine, instead of being copied as a file.
  --company CODE     Company code (at most 20 characters).
  --user NAME        Name of the first user (at most 50 characters).
  --program-dir DIR  Folder of the kalvora program; default: the folder of this tool. For
                     backup and restore: the installation whose database folder is meant
                     (default: the one the program beside this tool uses).
  --system           The installation pointer for every user (init, use).
  --to FILE          The backup file (a folder with --all).
  --from FILE        The backup file to restore.
  --all              Back up every database of the installation.
  --company-database Back up or restore FIRMA.FDB.
  --trips N          Number of demo trips (default 2000).
  --seed N           Seed of the demo data; the same seed gives the same trips (default 1).
  --db-user NAME     Database account (when the secret store holds a password: the one
                     Db_Ayar.ini names, else SYSDBA). Its password comes from the secret
                     store when it holds one and ISC_PASSWORD is not set; otherwise none is
                     given and the Firebird client's ISC_USER / ISC_PASSWORD apply.
                     Embedded then acts as the user running this tool, who owns the
                     databases it makes, as the program run by that user expects. For init
                     on a server these are the administrator's credentials.
  --db-account NAME  The account of the installation's own that init makes on a server
                     (default KALVORA). It must not exist yet.
  --show-password    Prints the account's new password (init, db-password).
  --store            db-password: store a typed password instead of changing it.
  -h, --help         Shows this text.

Environment:
  KALVORA_SCHEMA_DIR  Folder of the schema scripts; default: "schema" beside this tool.

Every failure prints one line "kalvora-setup: <what>: <reason>" and exits with status 1.
)";

// Ends the process through std::exit, which runs the atexit handlers and flushes the streams but
// does not unwind the stack: destructors of local objects in the callers are skipped. Call it only
// where no object that still has to tidy up is alive. Code below run throws instead, and main
// calls this after the unwinding.
[[noreturn]] void fail(const QString &what, const QString &reason)
{
    // simplified() turns line breaks and runs of blanks in the reason into single spaces, so a
    // database message of several lines still comes out on one.
    std::cerr << "kalvora-setup: " << what.toStdString() << ": "
              << reason.simplified().toStdString() << std::endl;
    std::exit(1);
}

// Reads one line from standard input, with the terminal's echo switched off for that time when
// echo is false. Input that is no terminal is read as it comes, whatever echo says.
std::string readLine(bool echo)
{
    termios saved{};
    // tcgetattr has to succeed as well: only then does saved hold settings that can be put back
    // afterwards.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal && !echo) {
        termios quiet = saved;
        // With ECHO off the typed characters stay invisible; ECHONL still shows the Enter key's
        // newline, so the next prompt or message starts on a line of its own.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH drops input typed before the switch, which would otherwise be taken as part of
        // the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // The result is kept rather than acted on here, because the terminal has to get its echo back
    // before fail can end the process.
    const bool ok = bool(std::getline(std::cin, line));
    if (terminal && !echo)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // End of input counts as a failure only when nothing was read. A last line without a newline,
    // as printf 'abc' | kalvora-setup gives, is accepted as "abc"; an empty line followed by a
    // newline comes back as an empty string and is left to the caller.
    if (!ok && line.empty())
        fail(QStringLiteral("password"), QStringLiteral("no input"));
    // getline removes the "\n" only, so a line piped from a file with Windows line ends would
    // otherwise carry a "\r" into the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Twice without echo on a terminal; one line otherwise, so that scripts can pipe it in.
QString readPassword(const QString &what)
{
    QString password;
    if (isatty(STDIN_FILENO)) {
        // The prompts go to standard error, which keeps them out of standard output when a script
        // captures the results.
        std::cerr << what.toStdString() << ": " << std::flush;
        password = QString::fromStdString(readLine(false));
        // An empty first entry skips the repetition and goes straight to the refusal below.
        if (!password.isEmpty()) {
            std::cerr << "Again: " << std::flush;
            if (QString::fromStdString(readLine(false)) != password)
                fail(QStringLiteral("password"), QStringLiteral("the two entries differ"));
        }
    } else {
        // Echo is left alone here: there is no terminal to silence, and nobody to ask a second
        // time.
        password = QString::fromStdString(readLine(true));
    }
    if (password.isEmpty())
        fail(QStringLiteral("password"), QStringLiteral("an empty password is refused"));
    return password;
}

// Returns the option's value, or ends the tool. An option that is absent and one given as an empty
// string (--company "") both yield an empty value and are refused alike.
QString required(const QCommandLineParser &p, const QString &option)
{
    const QString v = p.value(option);
    if (v.isEmpty())
        fail(QStringLiteral("--") + option, QStringLiteral("missing (see --help)"));
    return v;
}

// The login compares user names exactly and the program turns Caps Lock on, which it leaves
// on: a name with small letters then has to be typed with the lock switched off again.
void warnOfSmallLetters(const QString &userName)
{
    // A name such as "AYSE 2" passes silently, since digits and blanks are not lower case; "Ayse"
    // gets the warning. It is no refusal: init goes on with the name as it was typed.
    if (std::none_of(userName.begin(), userName.end(), [](QChar c) { return c.isLower(); }))
        return;
    std::cerr << "kalvora-setup: warning: the user name \"" << userName.toStdString()
              << "\" has small letters; the login compares names exactly and Kalvora turns Caps Lock on,"
                 " so they must be typed with Caps Lock off"
              << std::endl;
}

// Carries out one command and returns the exit status. Mistakes in the options end the tool here
// through fail; errors of the setup functions travel on to main as exceptions, so that their
// destructors can undo what was begun.
int run(const QCommandLineParser &p, const QString &command)
{
    // A function rather than a value, because defaultCredentials may read the account name from
    // the settings of the current program folder. It must be called after setProgramDir, and init
    // sets that folder a second time before calling it.
    const auto credentials = [&] { return setup::defaultCredentials(p.value("db-user")); };
    // The installation whose account and settings are meant.
    if (p.isSet("program-dir"))
        settings::setProgramDir(QDir(p.value("program-dir")).absolutePath());
    // The order within init matters: options are checked first, then the password is asked for,
    // then the pointer is checked, and only then is anything made. A refusal up to that point
    // leaves nothing behind.
    if (command == QLatin1String("init")) {
        setup::InitOptions o;
        o.dbFolder = required(p, "db-folder");
        o.companyCode = required(p, "company");
        o.userName = required(p, "user");
        warnOfSmallLetters(o.userName);
        o.programDir = p.isSet("program-dir") ? p.value("program-dir")
                                              : QCoreApplication::applicationDirPath();
        // On a server an account is chosen in any case, the default one unless --db-account names
        // another. For a local folder o.account stays as InitOptions has it, and naming an account
        // is an error rather than being ignored.
        if (setup::isServerPath(o.dbFolder))
            o.account = p.isSet("db-account") ? p.value("db-account") : setup::defaultAccount;
        else if (p.isSet("db-account"))
            fail(QStringLiteral("--db-account"),
                 QStringLiteral("only for a database folder on a server (host:/path)"));
        // Checked before the password is asked for.
        if (!o.account.isEmpty())
            o.account = setup::accountName(o.account);
        o.password = readPassword(QStringLiteral("Password of %1").arg(o.userName));
        // The administrator's credentials, not those of another installation this tool's
        // folder may belong to.
        settings::setProgramDir(QDir(o.programDir).absolutePath());
        o.credentials = credentials();
        // Asked before setup::init runs, and the answer is kept for the end: the same decision
        // governs both the check for a foreign pointer and the writing of this one.
        const bool pointer = setup::needsPointer(o.programDir);
        if (pointer)
            setup::checkPointerFree(p.isSet("system"), o.programDir);
        const setup::Installation inst = setup::init(o);
        std::cout << "Created " << inst.companyDatabase.toStdString() << ", "
                  << inst.templateDatabase.toStdString() << ", "
                  << inst.dataDatabase.toStdString() << " and "
                  << inst.settingsFile.toStdString() << std::endl;
        // Set only for a server installation. The password itself is printed on request alone,
        // since this output may end up in a log or a terminal's history.
        if (!inst.account.isEmpty()) {
            std::cout << "The program connects as the database account " << inst.account.toStdString()
                      << ", whose password is kept in the secret store";
            if (p.isSet("show-password"))
                std::cout << ": " << inst.accountPassword.toStdString();
            std::cout << std::endl;
        }
        // Written last, so that the pointer is not left naming an installation whose creation
        // failed. It takes inst.programDir, the absolute form, because a relative --program-dir
        // would mean something else from another working folder.
        if (pointer)
            setup::pointAt(p.isSet("system"), inst.programDir);
        return 0;
    }
    if (command == QLatin1String("use"))
        return setup::useCommand(p);
    if (command == QLatin1String("backup"))
        return setup::backupCommand(p);
    if (command == QLatin1String("restore"))
        return setup::restoreCommand(p);
    if (command == QLatin1String("upgrade")) {
        // The names are printed once upgrade has returned. When a company's data database is
        // missing, upgrade throws after treating the others, and the error line appears instead of
        // this list.
        const QStringList done = setup::upgrade(required(p, "db-folder"), credentials());
        for (const QString &f : done)
            std::cout << "Upgraded " << f.toStdString() << std::endl;
        return 0;
    }
    if (command == QLatin1String("demo")) {
        setup::DemoOptions o;
        // Shared by both conversions below; each of them overwrites it and tests it at once.
        bool ok = true;
        if (p.isSet("trips")) {
            o.trips = p.value("trips").toLongLong(&ok);
            // Refuses text that is no whole number, such as "12abc" or "1.5", and negative counts.
            // 0 is allowed and stores the lookup values without trips.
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
        // Holds the timer by reference, which is sound because demo calls it only while it runs,
        // within the timer's lifetime. elapsed() counts milliseconds: 8250 is shown as 8.25 s.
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
        const QString folder = settings::databaseFolder();
        const QString user = settings::databaseUser();
        // SYSDBA is the server's administrator, shared by whatever runs on that server, so its
        // password is never changed from here. Only an account of the installation's own on a
        // server takes the branch that makes a new password.
        const bool ownAccount = setup::isServerPath(folder) && user != QLatin1String("SYSDBA");
        if (ownAccount && !p.isSet("store")) {
            const QString password = setup::changeDatabasePassword(folder, user);
            std::cout << "Gave the database account " << user.toStdString()
                      << " a new password, kept in the secret store";
            if (p.isSet("show-password"))
                std::cout << ": " << password.toStdString();
            std::cout << std::endl
                      << "Other computers need it in their stores too (kalvora-setup db-password --store)."
                      << std::endl;
            return 0;
        }
        // From here on the password is typed by the user, so there is no new one to show. This
        // also refuses --store together with --show-password.
        if (p.isSet("show-password"))
            fail(QStringLiteral("--show-password"),
                 QStringLiteral("only when db-password makes a new password"));
        const QString password = readPassword(QStringLiteral("Database password"));
        // A wrong password makes this throw before the store is written, so the entry that the
        // program now uses survives a typing mistake. An embedded database and SYSDBA are stored
        // without this trial login.
        if (ownAccount)
            setup::checkDatabasePassword(folder, user, password);
        setup::storeDatabasePassword(password);
        std::cout << "Stored the database password in the secret store" << std::endl;
        return 0;
    }
    // No return is needed after this, because fail is declared [[noreturn]].
    fail(command, QStringLiteral("unknown command (see --help)"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes first because app.arguments() below and applicationDirPath(), used for the default
    // program folder and for finding the schema, need the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvora-setup"));
    // Failures end the tool with std::exit from deep inside a command, so on every way out.
    std::atexit(fb::shutdownClient);
    QCommandLineParser p;
    // Lets -help mean --help; in the parser's default mode it would be read as the separate
    // letters h, e, l and p.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An entry with a third text takes a value, the others are plain switches. help is declared by
    // hand, since the parser's own help option would print a generated text rather than helpText.
    p.addOptions({{{"h", "help"}, "help"},
                  {"db-folder", "database folder", "DIR"},
                  {"company", "company code", "CODE"},
                  {"user", "user name", "NAME"},
                  {"program-dir", "program folder", "DIR"},
                  {"trips", "number of trips", "N"},
                  {"seed", "seed", "N"},
                  {"db-user", "database account", "NAME"},
                  {"db-account", "account of the installation's own", "NAME"},
                  {"show-password", "print the new password"},
                  {"store", "store a typed password"},
                  {"system", "pointer for every user"},
                  {"to", "backup file or folder", "FILE"},
                  {"from", "backup file", "FILE"},
                  {"all", "every database"},
                  {"company-database", "FIRMA.FDB"}});
    p.addPositionalArgument("command", "init, use, upgrade, demo, db-password, backup or restore");
    // parse only reports an error, whereas process would print a message of its own and exit. This
    // way a bad option ends in the same "kalvora-setup: what: reason" line as other failures.
    if (!p.parse(app.arguments()))
        fail(QStringLiteral("arguments"), p.errorText());
    // Tested before the commands are counted, so that --help works without one.
    if (p.isSet("help")) {
        std::cout << helpText;
        return 0;
    }
    const QStringList args = p.positionalArguments();
    if (args.size() != 1)
        fail(QStringLiteral("arguments"), args.isEmpty() ? QStringLiteral("no command (see --help)")
                                                         : QStringLiteral("one command expected, got: ") + args.join(' '));
    // Catching here guarantees that the stack is unwound before fail exits, which is what lets a
    // failed init remove what it made. The order of the handlers matters: setup::Error is a
    // std::runtime_error, so the general handler placed first would take it and lose the step it
    // names.
    try {
        return run(p, args.first());
    } catch (const setup::Error &e) {
        // Step and reason are passed apart because fail puts the colon between them itself; what()
        // already holds both joined.
        fail(e.step(), e.reason());
    } catch (const fb::Error &e) {
        fail(QStringLiteral("database"), e.message());
    } catch (const std::exception &e) {
        fail(args.first(), fb::messageOf(e));
    }
}
