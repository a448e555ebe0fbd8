/*
 * Creates, upgrades and fills Kalvora installations: a company database, a template and one data
 * database per company, in a local folder or on a Firebird server. The work runs through attempt,
 * which turns errors of the layers below into Error with the step that failed. init checks first,
 * then makes things one by one and registers each with an Undo object, which removes them in
 * reverse order unless the last step releases it. upgrade and demo start from the company
 * database, whose firma_tanim rows name the data databases. The account functions change the
 * server and the secret store, which have to agree on one password, so the order of their steps
 * matters.
 */
#include "setup/setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>


#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/datadatabase.h"
#include "data/passwords.h"
#include "data/secrets.h"
#include "data/settings.h"
#include "setup/trips.h"

namespace setup {

// The base class gets both parts joined, as in "trips: must not be negative", for code that only
// knows std::exception. They are also kept apart, so that a caller can print or test the step by
// itself.
Error::Error(const QString &what, const QString &reason)
    : std::runtime_error((what + QStringLiteral(": ") + reason).toStdString()),
      m_what(what), m_reason(reason)
{
}

// One line for display: line breaks in the reason become spaces here, while what() keeps them.
QString Error::message() const
{
    return (m_what + QStringLiteral(": ") + m_reason).simplified();
}

namespace {

// These names are the layout of every installation on disk. Changing one would make upgrade and
// demo miss the databases of existing installations.
const QString companyFileName = QStringLiteral("FIRMA.FDB");
const QString templateFolderName = QStringLiteral("Bos_Data");
const QString templateFileName = QStringLiteral("DATA.FDB");

// Runs one step, turning the database layer's and the system's errors into "what: reason".
template<class F>
auto attempt(const QString &what, F &&f)
{
    // Hands on whatever f returns, nothing included. An Error from further in passes unchanged,
    // because it already names a more exact step; wrapped again, "company X: not found" would be
    // reported as a fault of the file being opened. That handler must stay first, since Error is a
    // std::exception too.
    try {
        return f();
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw Error(what, fb::messageOf(e).simplified());
    }
}

// Adds the slash without looking, so folder should have been through normalizedFolder. It serves
// server paths as well: "host:/data" and "FIRMA.FDB" give "host:/data/FIRMA.FDB".
QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// Synchronous page writes of a database; on when they cannot be read, the safe guess.
bool forcedWrites(const QString &file, const fb::Credentials &credentials)
{
    try {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(file);
        return c.forcedWrites();
    } catch (const fb::Error &) {
        return true;
    }
}

// Switches them for good; false when the database refused.
bool setForcedWrites(const QString &file, const fb::Credentials &credentials, bool on)
{
    // The flag is stored in the database and outlives this connection, so opening and closing is
    // all that is needed. Refusal is a return value and no exception because demo can load without
    // the change, and because it also calls this from a destructor.
    try {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(file, on);
        c.close();
        return true;
    } catch (const fb::Error &) {
        return false;
    }
}

void writeDatabaseSettings(const QString &path, const QString &dbFolder, const QString &dbUser)
{
    // Starts from an empty file, so settings already in it would be lost; init refuses an existing
    // file long before this. Both values are set before save, hence a folder name that
    // Windows-1254 cannot hold, such as one in Japanese letters, is refused without anything being
    // written.
    settings::IniFile ini(path, settings::IniFile::Start::Empty);
    if (!ini.setValue("DB_YOL", "Veri Tabani Yol", dbFolder))
        throw Error(path, QStringLiteral("the database folder cannot be written in Windows-1254"));
    // Only an account other than the default needs naming.
    if (!dbUser.isEmpty() && dbUser != QLatin1String("SYSDBA")
        && !ini.setValue("DB_YOL", "Veri Tabani Kullanici", dbUser))
        throw Error(path, QStringLiteral("the database user cannot be written in Windows-1254"));
    if (const QString error = ini.save(); !error.isEmpty())
        throw Error(path, error);
}

// What one run of init made, removed again in reverse order when a later step fails.
class Undo
{
public:
    // Takes the credentials init was given, not those of the new account: they have to work for
    // dropping server databases however far the run got.
    explicit Undo(const fb::Credentials &credentials) : m_credentials(credentials) {}
    ~Undo()
    {
        // Runs while an exception is on its way out of init. An exception leaving this destructor
        // would end the process, so the steps below either report nothing or have theirs caught.
        if (m_armed)
            run();
    }
    // To be called once the database exists and is known to be this run's own. Registering it
    // earlier could delete one that was there before.
    void database(const QString &file) { m_steps.push_back({Kind::Database, file}); }
    void file(const QString &path) { m_steps.push_back({Kind::File, path}); }
    // The function may run after the block that registered it has ended, so it has to hold copies
    // of what it uses, not references to variables of that block.
    void action(std::function<void()> undo) { m_steps.push_back({Kind::Action, {}, std::move(undo)}); }
    // Creates the folder and its missing parents, remembering each one made.
    void mkpath(const QString &folder)
    {
        QStringList missing;
        // Climbs until a folder exists, putting each missing one in front, so that parents come
        // first. With only /srv present, /srv/kalvora/db gives /srv/kalvora and then
        // /srv/kalvora/db.
        for (QString f = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(f);
             f = QFileInfo(f).path()) {
            missing.prepend(f);
            // The top of the tree is its own parent; without this stop the loop would not end if
            // even that does not exist.
            if (f == QFileInfo(f).path())
                break;
        }
        for (const QString &f : std::as_const(missing)) {
            // One level at a time instead of QDir::mkpath, which would not tell which folders are
            // new. Those made before a failure are already registered and go again.
            if (!QDir().mkdir(f))
                throw Error(f, QStringLiteral("cannot create the folder"));
            m_steps.push_back({Kind::Folder, f});
        }
    }
    // Called when the last step has succeeded; from then on the destructor leaves everything in
    // place.
    void release() { m_armed = false; }

private:
    enum class Kind { Database, File, Folder, Action };
    struct Step
    {
        // path belongs to the kinds Database, File and Folder, undo to Action only; its default
        // lets the other kinds leave it out.
        Kind kind;
        QString path;
        std::function<void()> undo = {};
    };
    void run()
    {
        // Backwards, because later things rest on earlier ones: files have to leave a folder
        // before it can be removed, and the databases are dropped before the account that owns
        // them.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            switch (it->kind) {
            case Kind::Database:
                // A server's file cannot be reached through this computer's file system, so the
                // engine has to drop it. A local one is simply deleted, which also works when its
                // contents are incomplete.
                if (isServerPath(it->path))
                    dropDatabase(it->path, m_credentials);
                else
                    QFile::remove(it->path);
                break;
            case Kind::File:
                QFile::remove(it->path);
                break;
            case Kind::Folder:
                // rmdir removes only an empty folder, so anything put there by someone else in the
                // meantime stays, along with the folder.
                QDir().rmdir(it->path);
                break;
            case Kind::Action:
                try {
                    it->undo();
                } catch (const std::exception &) {
                    // Tidying up only; the step's own failure is what gets reported.
                }
                break;
            }
        }
    }

    fb::Credentials m_credentials;
    std::vector<Step> m_steps;
    bool m_armed = true;
};

// Blanks alone count as empty, but the length is measured with the blanks at the ends included.
// The limit itself is allowed: a company code of 20 characters passes, one of 21 does not.
void requireText(const QString &value, const QString &what, int maxLength)
{
    if (value.trimmed().isEmpty())
        throw Error(what, QStringLiteral("must not be empty"));
    if (value.size() > maxLength)
        throw Error(what, QStringLiteral("longer than %1 characters").arg(maxLength));
}

int nextId(fb::Connection *c, fb::Transaction *t, const QString &generator)
{
    // rdb$database has exactly one row, so the generator advances once. Generators stand outside
    // transactions: a number taken is not given back by a rollback, and two connections cannot get
    // the same one. The generator's name is part of the SQL text because an identifier cannot be a
    // parameter.
    fb::Statement s(c, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(generator));
    s.openCursor(t);
    if (!s.fetch())
        throw fb::Error(generator + QStringLiteral(" returned no value"));
    const int id = s.value(0).toInt();
    s.closeCursor();
    return id;
}

} // namespace

bool databaseExists(const QString &file, const fb::Credentials &credentials)
{
    return database::databaseExists(file, credentials);
}

// Drops a database through the engine that made it: the only way to remove a file a server
// owns. Errors are swallowed; this only tidies up after a failure.
void dropDatabase(const QString &file, const fb::Credentials &credentials)
{
    // Undo calls this from its destructor, which is a further reason not to let a database error
    // out.
    try {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(file);
        c.drop();
    } catch (const fb::Error &) {
        // Nothing to tidy, or nothing more to be done about it.
    }
}

QString schemaDir()
{
    // A folder named by the environment is taken unchecked; if it is wrong, schemaScript fails
    // with the full path. The folders near the tool count only when they hold company.sql, and the
    // path fixed at build time is the last resort.
    const QString env = qEnvironmentVariable("KALVORA_SCHEMA_DIR");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        // Beside the tool in a build folder; under share/ once installed.
        const QString bin = QCoreApplication::applicationDirPath();
        for (const QString &folder : {bin + QStringLiteral("/schema"),
                                      bin + QStringLiteral("/../share/kalvora/schema")}) {
            // For a tool in /usr/bin the second candidate is /usr/bin/../share/kalvora/schema,
            // which cleanPath shortens to /usr/share/kalvora/schema.
            if (QFileInfo::exists(folder + QStringLiteral("/company.sql")))
                return QDir::cleanPath(folder);
        }
    }
    return QStringLiteral(KALVORA_SCHEMA_DIR_DEFAULT);
}

QString schemaScript(const QString &name)
{
    const QString path = join(schemaDir(), name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(path, f.errorString());
    return QString::fromUtf8(f.readAll());
}

bool isServerPath(const QString &path)
{
    return database::isServerPath(path);
}

QString normalizedFolder(const QString &folder)
{
    // Trims blanks and slashes at the end: "/srv/db//" becomes "/srv/db". A lone "/" is kept by
    // the size test, and "host:/" or "C:/" by the last condition, because without its slash each
    // would mean a different place.
    QString f = folder.trimmed();
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\')))
           && !f.endsWith(QStringLiteral(":/")))
        f.chop(1);
    return f;
}

static void createDatabase(const QString &file, const QString &script,
                           const fb::Credentials &credentials,
                           const std::function<void()> &created = {})
{
    // Read before the database is created, so that a missing script fails while there is nothing
    // to remove.
    const QString text = schemaScript(script);
    attempt(file, [&] {
        fb::Connection c;
        c.setCredentials(credentials);
        c.create(file);
        // Called between creating and filling. If create fails, for instance because the file
        // exists, nothing gets registered for removal; if the script fails, the half-filled
        // database is already known to the caller's Undo.
        if (created)
            created();
        c.runScript(text, schemaDir());
        c.close();
    });
}

// Passes no callback, unlike init: when the script fails, tidying up is left to the caller.
void createCompanyDatabase(const QString &file, const fb::Credentials &credentials)
{
    createDatabase(file, QStringLiteral("company.sql"), credentials);
}

void createDataDatabase(const QString &file, const fb::Credentials &credentials)
{
    createDatabase(file, QStringLiteral("data.sql"), credentials);
}

// Decides in three steps. With ISC_PASSWORD set, only the named user, if any, is filled in and the
// client takes the password from the environment. Otherwise a stored password is used, with the
// named user or else the one from the settings. With neither, what is missing is left to the
// client's own defaults.
fb::Credentials defaultCredentials(const QString &user)
{
    fb::Credentials c;
    if (!user.isEmpty())
        c.user = user;
    // A password given in the environment is given on purpose (an administrator's, for init on
    // a server): it wins over a stored one, which may belong to another installation's account.
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return c;
    if (std::optional<QString> stored = secrets::read(secrets::Entry::DatabasePassword)) {
        // The stored password is that of the installation's account, as the program uses it.
        c.user = user.isEmpty() ? settings::databaseUser() : user;
        c.password = *stored;
    }
    return c;
}

QString accountName(const QString &name)
{
    // The name goes into SQL text without quotes, so it has to be a plain identifier: one letter
    // and up to 30 more characters make the limit of 31.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(name).hasMatch())
        throw Error(QStringLiteral("database account"),
                    QStringLiteral("\"%1\" is not a plain name (a letter, then letters, digits, "
                                   "\"_\" or \"$\", at most 31)")
                        .arg(name));
    // Firebird folds unquoted names to capitals, so "kalvora" and "KALVORA" are one account.
    // Folding here makes the lookup in sec$users and the settings file use the form the server
    // keeps, and catches "sysdba" in any spelling.
    const QString upper = name.toUpper();
    if (upper == QLatin1String("SYSDBA"))
        throw Error(QStringLiteral("database account"),
                    QStringLiteral("SYSDBA is the server's administrator, not an account of the installation's own"));
    return upper;
}

namespace {

QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    // Doubles each quote, as SQL wants it inside a literal: it's becomes 'it''s'. Needed because
    // the statements that set passwords take no parameters.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Accounts are managed in SQL, which needs an attached database: before the installation has
// one, a scratch database in its folder serves, dropped again at once.
void inScratchDatabase(const QString &dbFolder, const fb::Credentials &admin,
                       const std::function<void(fb::Connection &)> &work)
{
    // Eight hexadecimal digits, padded with zeros as in kalvora-account-0000beef.tmp, keep runs at
    // the same time from meeting in one file.
    const QString file = join(normalizedFolder(dbFolder),
                              QStringLiteral("kalvora-account-%1.tmp")
                                  .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
    fb::Connection c;
    c.setCredentials(admin);
    // Outside the try block: when creating fails there is no database of ours to drop.
    c.create(file);
    try {
        work(c);
    } catch (...) {
        // A failing drop is ignored here, so that the caller learns why the work failed and not
        // why the tidying did.
        try {
            c.drop();
        } catch (const fb::Error &) {
        }
        throw;
    }
    c.drop();
}

} // namespace

void createAccount(const QString &dbFolder, const fb::Credentials &admin, const QString &name,
                   const QString &password)
{
    const QString account = accountName(name);
    attempt(QStringLiteral("database account %1").arg(account), [&] {
        inScratchDatabase(dbFolder, admin, [&](fb::Connection &c) {
            // Another installation's account keeps its password: refuse before touching it.
            fb::Transaction t(&c);
            // The comparison is exact, which is why account must already be in capitals. The
            // credentials have to be an administrator's, since other users do not see every
            // account in sec$users.
            fb::Statement exists(&c, QStringLiteral("select count(*) from sec$users where sec$user_name = :NAME"));
            exists.setParameter(QStringLiteral("NAME"), account);
            exists.openCursor(&t);
            const bool taken = exists.fetch() && exists.value(0).toInt() > 0;
            exists.closeCursor();
            t.commit();
            if (taken)
                throw Error(QStringLiteral("database account %1").arg(account),
                            QStringLiteral("already exists on the server; name another with --db-account"));
            // The account needs the right granted next as early as init itself, which creates the
            // company database and the template as this account.
            c.executeImmediate(QStringLiteral("create user %1 password %2").arg(account, sqlLiteral(password)));
            // The company window makes every new company's data database as this account.
            c.executeImmediate(QStringLiteral("grant create database to user %1").arg(account));
        });
    });
}

void dropAccount(const QString &dbFolder, const fb::Credentials &admin, const QString &name)
{
    const QString account = accountName(name);
    attempt(QStringLiteral("database account %1").arg(account), [&] {
        inScratchDatabase(dbFolder, admin, [&](fb::Connection &c) {
            // Takes back what createAccount did, last step first, so the account still exists when
            // the right is revoked.
            c.executeImmediate(QStringLiteral("revoke create database from user %1").arg(account));
            c.executeImmediate(QStringLiteral("drop user %1").arg(account));
        });
    });
}

QString generatePassword()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 24 characters out of 62 give about 143 bits. sizeof counts the closing zero byte, hence the
    // minus one: bounded(62) yields 0 to 61. Letters and digits only, so the password can be
    // retyped on another computer without trouble over quotes or keyboard layouts.
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

QString dataDatabaseName(const QDateTime &when, const std::function<bool(const QString &)> &taken)
{
    return attempt(QStringLiteral("data database name"),
                   [&] { return database::dataDatabaseName(when, taken); });
}

QString dataDatabaseFile(const QString &dbFolder, const QString &dataName)
{
    // On a server the folder cannot be listed, so the name with ".FDB" is taken as it is.
    const QString exact = join(normalizedFolder(dbFolder), dataName + QStringLiteral(".FDB"));
    if (isServerPath(dbFolder) || QFileInfo::exists(exact))
        return exact;
    const QFileInfo wanted(exact);
    const QDir dir = wanted.dir();
    const QString base = wanted.completeBaseName();
    // On a file system that tells capitals from small letters the file may be called
    // 2024_09_05_07.fdb. Only the suffix may differ in case; the base name has to match exactly.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files)) {
        if (fi.completeBaseName() == base
            && fi.suffix().compare(QStringLiteral("fdb"), Qt::CaseInsensitive) == 0)
            return fi.filePath();
    }
    // Nothing found: the expected name is returned all the same, so that callers can test for it
    // and report it.
    return exact;
}

Installation init(const InitOptions &o)
{
    // These checks, and those for an existing installation below, come before Undo exists and
    // before anything is made, so a refusal cannot touch what is already there.
    requireText(o.dbFolder, QStringLiteral("database folder"), 400);
    requireText(o.companyCode, QStringLiteral("company code"), 20);
    requireText(o.userName, QStringLiteral("user name"), 50);
    if (o.password.isEmpty())
        throw Error(QStringLiteral("password"), QStringLiteral("must not be empty"));
    if (o.programDir.isEmpty())
        throw Error(QStringLiteral("program folder"), QStringLiteral("must not be empty"));

    Installation inst;
    inst.dbFolder = normalizedFolder(o.dbFolder);
    inst.programDir = QDir(o.programDir).absolutePath();
    inst.settingsFile = inst.programDir + QStringLiteral("/Ayarlar/Db_Ayar.ini");
    inst.companyDatabase = join(inst.dbFolder, companyFileName);
    const QString templateFolder = join(inst.dbFolder, templateFolderName);
    inst.templateDatabase = join(templateFolder, templateFileName);
    const bool server = isServerPath(inst.dbFolder);
    if (!o.account.isEmpty() && !server)
        throw Error(QStringLiteral("database account"),
                    QStringLiteral("only a database folder on a server has accounts; the embedded "
                                   "engine acts as the user running the program"));
    const QString account = o.account.isEmpty() ? QString() : accountName(o.account);

    if (QFileInfo::exists(inst.settingsFile))
        throw Error(inst.settingsFile,
                    QStringLiteral("already exists; this program folder is already installed"));
    if (databaseExists(inst.companyDatabase, o.credentials))
        throw Error(inst.companyDatabase,
                    QStringLiteral("already exists; this database folder is already installed"));

    Undo undo(o.credentials);
    // Folders on a server cannot be made from here; they have to exist beforehand.
    if (!server) {
        undo.mkpath(inst.dbFolder);
        undo.mkpath(templateFolder);
    }

    // The databases are made by the account that is to use them: it owns them, and the
    // program needs no administrator afterwards.
    fb::Credentials owner = o.credentials;
    if (!account.isEmpty()) {
        // Tested before the account is made, because the generated password is to be kept nowhere
        // but in the store.
        if (!secrets::available())
            throw Error(QStringLiteral("secret store"),
                        QStringLiteral("no usable secret store (Secret Service, e.g. gnome-keyring "
                                       "or KWallet, unlocked in this session) to keep the password "
                                       "of the database account %1 in")
                            .arg(account));
        inst.account = account;
        inst.accountPassword = generatePassword();
        createAccount(inst.dbFolder, o.credentials, account, inst.accountPassword);
        // Registered only after createAccount has returned. If it refused because the name was
        // taken, the other installation's account must not be dropped.
        undo.action([folder = inst.dbFolder, admin = o.credentials, account] {
            dropAccount(folder, admin, account);
        });
        owner.user = account;
        owner.password = inst.accountPassword;
    }

    createDatabase(inst.companyDatabase, QStringLiteral("company.sql"), owner,
                   [&] { undo.database(inst.companyDatabase); });
    createDatabase(inst.templateDatabase, QStringLiteral("data.sql"), owner,
                   [&] { undo.database(inst.templateDatabase); });

    // Made the way the program makes every company's: a copy of the template, never over an
    // existing file.
    inst.dataName = attempt(inst.templateDatabase, [&] {
        return database::createDataDatabase(inst.dbFolder, o.now, {}, owner);
    });
    // The name depends on the time and on which names are free, so the file can be registered only
    // once createDataDatabase has returned it.
    inst.dataDatabase = join(inst.dbFolder, inst.dataName + QStringLiteral(".FDB"));
    undo.database(inst.dataDatabase);

    const QString hash = attempt(QStringLiteral("password"), [&] { return passwords::hash(o.password); });
    attempt(inst.companyDatabase, [&] {
        fb::Connection c;
        c.setCredentials(owner);
        c.open(inst.companyDatabase);
        fb::Transaction t(&c);
        // Company and user draw from the same generator, so their ids differ: if the company gets
        // 1, the user gets 2.
        inst.companyId = nextId(&c, &t, QStringLiteral("gen_firma_tanim_id"));
        // KOD appears twice but is set once: the company's code also serves as its first title.
        fb::Statement company(&c, QStringLiteral(
                                      "insert into firma_tanim (id, firma_kodu, unvani, data_yol) "
                                      "values (:ID, :KOD, :KOD, :YOL)"));
        company.setParameter(QStringLiteral("ID"), inst.companyId);
        company.setParameter(QStringLiteral("KOD"), o.companyCode.trimmed());
        company.setParameter(QStringLiteral("YOL"), inst.dataName);
        company.execute(&t);
        inst.userId = nextId(&c, &t, QStringLiteral("gen_firma_tanim_id"));
        fb::Statement user(&c, QStringLiteral(
                                   "insert into kullanici (id, kullanici_adi, sifre, ekle, sil, "
                                   "degistir, incele, yonetici) values (:ID, :AD, :SIFRE, 'True', "
                                   "'True', 'True', 'True', 'True')"));
        user.setParameter(QStringLiteral("ID"), inst.userId);
        user.setParameter(QStringLiteral("AD"), o.userName.trimmed());
        user.setParameter(QStringLiteral("SIFRE"), hash);
        user.execute(&t);
        // Both rows go in with one commit, so the database cannot end up with a company that has
        // no user.
        t.commit();
        c.close();
    });

    if (!account.isEmpty()) {
        // The store has one entry for the database password, perhaps another installation's. It is
        // read before being overwritten so that a later failure can put it back, or remove the
        // entry if there was none.
        const std::optional<QString> previous = secrets::read(secrets::Entry::DatabasePassword);
        storeDatabasePassword(inst.accountPassword);
        undo.action([previous] {
            if (previous)
                secrets::write(secrets::Entry::DatabasePassword, *previous);
            else
                secrets::remove(secrets::Entry::DatabasePassword);
        });
    }

    // The settings file comes last because its presence marks a program folder as installed. It is
    // registered before it is written, so a partly written one is removed too; the check at the
    // start ensured that it was not there before.
    undo.mkpath(QFileInfo(inst.settingsFile).path());
    undo.file(inst.settingsFile);
    writeDatabaseSettings(inst.settingsFile, inst.dbFolder,
                          account.isEmpty() ? o.credentials.user.value_or(QString()) : account);
    undo.release();
    return inst;
}

// Takes the text of the script, not its name, since the same one is run on many data databases.
static void runUpgrade(const QString &file, const QString &script,
                       const fb::Credentials &credentials)
{
    attempt(file, [&] {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(file);
        c.runScript(script, schemaDir());
        c.close();
    });
}

QStringList upgrade(const QString &dbFolder, const fb::Credentials &credentials)
{
    const QString folder = normalizedFolder(dbFolder);
    const QString companyFile = join(folder, companyFileName);
    const bool server = isServerPath(folder);
    if (!server && !QFileInfo::exists(companyFile))
        throw Error(companyFile, QStringLiteral("not found"));
    // Both scripts are loaded before the first database is changed, so a missing one cannot leave
    // the installation half upgraded.
    const QString companyScript = schemaScript(QStringLiteral("upgrade-company.sql"));
    const QString dataScript = schemaScript(QStringLiteral("upgrade-data.sql"));

    QStringList done;
    // First, because the query on firma_tanim below is then run against the new structure. A
    // failure in any database ends the run, and those already done stay upgraded.
    runUpgrade(companyFile, companyScript, credentials);
    done << companyFile;

    QStringList dataNames = attempt(companyFile, [&] {
        QStringList names;
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(companyFile);
        fb::Transaction t(&c);
        fb::Statement s(&c, QStringLiteral("select trim(data_yol) from firma_tanim order by id"));
        s.openCursor(&t);
        while (s.fetch()) {
            const QString name = s.value(0).toString();
            // A company without a data database gives null or blanks, which trim and toString turn
            // into an empty text; it is passed over.
            if (!name.isEmpty())
                names << name;
        }
        t.commit();
        c.close();
        return names;
    });

    QStringList files;
    const QString templateFile = join(join(folder, templateFolderName), templateFileName);
    // A local installation without a template is accepted. On a server its presence cannot be
    // tested, so it is tried, and a missing one is an error.
    if (server || QFileInfo::exists(templateFile))
        files << templateFile;
    QStringList missing;
    for (const QString &name : std::as_const(dataNames)) {
        const QString file = dataDatabaseFile(folder, name);
        // Missing files are collected instead of ending the run, so one lost database does not
        // keep the others from being upgraded. Two companies that name the same file have it
        // upgraded once.
        if (!server && !QFileInfo::exists(file))
            missing << file;
        else if (!files.contains(file))
            files << file;
    }
    for (const QString &file : std::as_const(files)) {
        runUpgrade(file, dataScript, credentials);
        done << file;
    }
    if (!missing.isEmpty())
        throw Error(missing.join(QStringLiteral(", ")),
                    QStringLiteral("data database not found (the others were upgraded)"));
    return done;
}

void demo(const QString &dbFolder, const QString &companyCode, qint64 trips,
          const fb::Credentials &credentials)
{
    // Seed and date stay at the defaults of DemoOptions.
    DemoOptions o;
    o.trips = trips;
    demo(dbFolder, companyCode, o, credentials);
}

void demo(const QString &dbFolder, const QString &companyCode, const DemoOptions &options,
          const fb::Credentials &credentials)
{
    if (options.trips < 0)
        throw Error(QStringLiteral("trips"), QStringLiteral("must not be negative"));
    const QString folder = normalizedFolder(dbFolder);
    const QString companyFile = join(folder, companyFileName);
    if (!isServerPath(folder) && !QFileInfo::exists(companyFile))
        throw Error(companyFile, QStringLiteral("not found"));
    const QString dataName = attempt(companyFile, [&] {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(companyFile);
        fb::Transaction t(&c);
        // Should several rows have the same code, the one with the lowest id is used.
        fb::Statement s(&c, QStringLiteral("select trim(data_yol) from firma_tanim "
                                           "where firma_kodu = :KOD order by id"));
        s.setParameter(QStringLiteral("KOD"), companyCode);
        s.openCursor(&t);
        const bool found = s.fetch();
        const QString name = found ? s.value(0).toString() : QString();
        s.closeCursor();
        t.commit();
        c.close();
        // Thrown after the connection is closed; attempt lets an Error through, so the message
        // names the company and not the file.
        if (!found)
            throw Error(QStringLiteral("company %1").arg(companyCode),
                        QStringLiteral("not found in %1").arg(companyFile));
        if (name.isEmpty())
            throw Error(QStringLiteral("company %1").arg(companyCode),
                        QStringLiteral("has no data database (DATA_YOL is empty)"));
        return name;
    });
    const QString dataFile = dataDatabaseFile(folder, dataName);
    if (!isServerPath(folder) && !QFileInfo::exists(dataFile))
        throw Error(dataFile, QStringLiteral("not found"));
    // Synchronous page writes made a bulk load several times slower (35 s against 8 s for
    // 300,000 trips); the flag is switched back as soon as the load is over.
    const bool restoreForcedWrites =
        options.trips > 0 && forcedWrites(dataFile, credentials)
        && setForcedWrites(dataFile, credentials, false);
    // Switches the writes on again at the end of the scope, also when the load throws.
    // restoreForcedWrites is true only if there were trips to store, the flag was on and switching
    // it off worked, so a database that ran without the flag stays as it was. A failure here can
    // only be a warning, since a destructor must not throw.
    struct Restore
    {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        if (restoreForcedWrites && !setForcedWrites(dataFile, credentials, true))
            qWarning("kalvora-setup: %s: forced writes could not be switched on again",
                     qPrintable(dataFile));
    }};
    attempt(dataFile, [&] {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(dataFile);
        // The lookup values are stored ahead of the trips, and the generator is given the same
        // set.
        storeLookups(&c, demoLookups());
        TripGenerator generator(demoLookups(), options.seed, options.today);
        storeTrips(&c, generator, options.trips, [&](qint64 done) {
            if (options.progress)
                options.progress(done, options.trips);
        });
        c.close();
    });
}

void storeDatabasePassword(const QString &password)
{
    if (password.isEmpty())
        throw Error(QStringLiteral("database password"), QStringLiteral("must not be empty"));
    if (!secrets::write(secrets::Entry::DatabasePassword, password))
        throw Error(QStringLiteral("secret store"),
                    QStringLiteral("no usable secret store (Secret Service, e.g. gnome-keyring "
                                   "or KWallet, unlocked in this session)"));
}

// Succeeds when the account can open the company database with this password and throws otherwise;
// nothing is read or changed.
void checkDatabasePassword(const QString &dbFolder, const QString &account, const QString &password)
{
    const QString companyFile = join(normalizedFolder(dbFolder), companyFileName);
    attempt(QStringLiteral("database account %1").arg(account), [&] {
        fb::Connection c;
        c.setCredentials({account, password});
        c.open(companyFile);
        c.close();
    });
}

QString changeDatabasePassword(const QString &dbFolder, const QString &accountIn)
{
    const QString folder = normalizedFolder(dbFolder);
    if (!isServerPath(folder))
        throw Error(folder, QStringLiteral("not on a server: the embedded engine has no accounts"));
    const QString account = accountName(accountIn);
    // Needed twice: to log in for the change, and to go back to if the store refuses the new
    // password.
    const std::optional<QString> current = secrets::read(secrets::Entry::DatabasePassword);
    if (!current)
        throw Error(QStringLiteral("secret store"),
                    QStringLiteral("holds no password of the database account %1 (store it first "
                                   "with db-password --store)")
                        .arg(account));
    const QString companyFile = join(folder, companyFileName);
    // The account sets its own password: no administrator is needed for it.
    auto setPassword = [&](const QString &from, const QString &to) {
        // Opens a connection of its own with the password valid at that moment, so the same
        // function serves for the change (current to fresh) and for the way back (fresh to
        // current).
        fb::Connection c;
        c.setCredentials({account, from});
        c.open(companyFile);
        c.executeImmediate(QStringLiteral("alter current user set password %1").arg(sqlLiteral(to)));
        c.close();
    };
    const QString fresh = generatePassword();
    // The server comes first. If it refuses, the store has not been touched and still holds the
    // password that works; the other order could lose it.
    attempt(QStringLiteral("database account %1").arg(account), [&] { setPassword(*current, fresh); });
    if (!secrets::write(secrets::Entry::DatabasePassword, fresh)) {
        QString outcome = QStringLiteral("the password was left as it was");
        try {
            // The store still lacks the new password, so the server is set back to the old one to
            // keep both in step. If that fails as well, the message says so instead of claiming
            // that nothing changed.
            setPassword(fresh, *current);
        } catch (const fb::Error &) {
            outcome = QStringLiteral("and the old password could not be set back either; run db-password "
                                     "again once the store works");
        }
        throw Error(QStringLiteral("secret store"),
                    QStringLiteral("refused the new password of %1; %2").arg(account, outcome));
    }
    return fresh;
}

} // namespace setup
