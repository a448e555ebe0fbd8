/*
 * Builds the two data modules, each a connection with its transactions, datasets and data sources,
 * and names the database files. Both constructors take their login from database::account() and
 * only wire the objects together; neither opens its connection. Editable datasets go through
 * configure(), which derives their write statements from a column list, while the read-only ones
 * get just a transaction and at most a select. Each module registers itself in a global pointer
 * while it lives and closes its connection when destroyed.
 */
#include "datamodules.h"

#include <QDir>
#include <QFileInfo>

#include "lookuptables.h"
#include "secrets.h"
#include "settings.h"

// Set by the constructor. The destructor clears it only if it still points at the module being
// destroyed, so a newer module stays registered.
TFrm_DataModule *Frm_DataModule = nullptr;
TFrm_DataModule_Firma *Frm_DataModule_Firma = nullptr;

namespace {

// The write statements of an editable dataset on one table keyed by ID: insert and update
// name the columns in the catalogue's order; the refresh statement is the select limited to
// the row's key.
struct TableStatements
{
    QString table;
    QStringList columns; // ID first
    // When true, the update also writes ID = :ID. The row is still found by :OLD_ID, so a changed
    // key reaches the right row.
    bool updateIncludesId;
};

// For TANIMLAR, which leaves the ID out of updates, this gives "update tanimlar set PARA_ONDALIK =
// :PARA_ONDALIK, ... where ID = :OLD_ID", while its insert still names the ID. Parameters carry
// the column names, so a column is added to both statements by adding it to the list.
void configure(Dataset *ds, fb::Transaction *t, const QString &select, const QString &refreshSelect,
               const TableStatements &ts, const QString &generator,
               Dataset::Scope scope = Dataset::Scope::Query)
{
    ds->setTransaction(t);
    ds->setSelectSql(select, scope);
    QStringList params, sets;
    for (const QString &c : ts.columns) {
        params << QLatin1Char(':') + c;
        if (c != QLatin1String("ID") || ts.updateIncludesId)
            sets << c + QStringLiteral(" = :") + c;
    }
    ds->setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(ts.table.toLower(), ts.columns.join(QStringLiteral(", ")),
                              params.join(QStringLiteral(", "))));
    ds->setUpdateSql(QStringLiteral("update %1 set %2 where ID = :OLD_ID")
                         .arg(ts.table.toLower(), sets.join(QStringLiteral(", "))));
    ds->setDeleteSql(QStringLiteral("delete from %1 where ID = :OLD_ID").arg(ts.table.toLower()));
    // The condition is appended as text, so refreshSelect must end before any where or order by
    // and must not give the table an alias. That is why Tbl_Sefer passes a second select without
    // its ordering.
    ds->setRefreshSql(refreshSelect + QStringLiteral(" where %1.ID = :OLD_ID").arg(ts.table));
    ds->setGenerator(generator);
}

// The selects read every column with *, but the insert and update write just those listed here. A
// column added to the table is shown yet not saved until it is in its list. The same holds for the
// two lists below.
const QStringList seferColumns = {"ID",     "TARIH", "SAAT",      "EVRAKNO", "SEMT",  "MAHALLE",
                                  "CADDE",  "SOKAK", "CINSI",     "SERINO",  "PLAKA", "TONAJ",
                                  "PLENT",  "EKIP_BASI", "SEVK",  "GECE_GUNDUZ", "PRIM"};
const QStringList firmaColumns = {
    "ID",          "FIRMA_KODU",    "UNVANI",       "ADRES_1",     "ADRES_2",     "POSTA_KODU",
    "ILCE",        "IL",            "TELEFON_1",    "TELEFON_2",   "FAKS",        "GSM",
    "VERGI_DAIRESI", "VERGI_NO",    "WEB_ADRESI",   "EMAIL_ADRESI", "OZEL_ALAN_1", "OZEL_ALAN_2",
    "OZEL_ALAN_3", "OZEL_ALAN_4",   "DATA_YOL",     "NOTLAR"};
const QStringList kullaniciColumns = {"ID",  "KULLANICI_ADI", "SIFRE",  "EKLE",
                                      "SIL", "DEGISTIR",      "INCELE", "YONETICI"};

// Hands the same pointer back, so that an object can be made, named and stored in one expression.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

// Everything made here has the module as its parent and is deleted with it. The connection comes
// first because the transactions are built on it.
TFrm_DataModule::TFrm_DataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_DataModule"));
    Frm_DataModule = this;
    IBDatabase = named(new fb::Connection(this), "IBDatabase");
    IBDatabase->setCredentials(database::account());
    // Trips, lookup tables, settings and lists each have a transaction of their own, so committing
    // or rolling back one group leaves the pending work of the others alone.
    Tr_Edit = named(new fb::Transaction(IBDatabase, this), "Tr_Edit");
    Tr_Tanim = named(new fb::Transaction(IBDatabase, this), "Tr_Tanim");
    Tr_Edit1 = named(new fb::Transaction(IBDatabase, this), "Tr_Edit1");
    Tr_List = named(new fb::Transaction(IBDatabase, this), "Tr_List");

    Tbl_Sefer = new Dataset(QStringLiteral("Tbl_Sefer"), this);
    // Every trip, in the order of its key: the bulk entry shows them so, new trips last, and
    // the server walks the primary key's index to give them, so that the first rows come at
    // once however many trips there are.
    configure(Tbl_Sefer, Tr_Edit, QStringLiteral("select\n sefer.* from sefer\norder by sefer.id"),
              QStringLiteral("select\n sefer.* from sefer"), {"SEFER", seferColumns, true},
              QStringLiteral("GEN_SEFER_ID"), Dataset::Scope::WholeTable);
    Tbl_Sefer->setKeyOrder(true);
    Tbl_Sefer->setInitialFetch(100);
    Ds_Sefer = new DataSource(QStringLiteral("Ds_Sefer"), Tbl_Sefer, this);

    // A lookup table has two columns, the ID and one named like the table itself, so its entry in
    // lookupTables() is enough to derive every statement.
    for (const LookupTable &l : lookupTables()) {
        const QString table = QLatin1String(l.table);
        const QString select = QStringLiteral("select * from %1").arg(table.toLower());
        Dataset *ds = new Dataset(QStringLiteral("Tbl_") + QLatin1String(l.name), this);
        configure(ds, Tr_Tanim, select, select, {table, {"ID", table}, true}, l.generator(),
                  Dataset::Scope::WholeTable);
        // 1 << 30 is 1,073,741,824 rows, in effect no limit, where Tbl_Sefer asks for 100.
        ds->setInitialFetch(1 << 30);
        // The entry holds pointers to members, so this fills the module's own named field for that
        // table. lookupDatasets() reads the same fields back.
        this->*l.dataset = ds;
        this->*l.source = new DataSource(QStringLiteral("Ds_") + QLatin1String(l.name), ds, this);
    }

    Tbl_Tanimlar = new Dataset(QStringLiteral("Tbl_Tanimlar"), this);
    configure(Tbl_Tanimlar, Tr_Edit1, QStringLiteral("select * from tanimlar"),
              QStringLiteral("select * from tanimlar"),
              {"TANIMLAR", {"ID", "PARA_ONDALIK", "MIKTAR_ONDALIK", "GIRIS_FISNO", "CIKIS_FISNO"}, false},
              QStringLiteral("GEN_TANIMLAR_ID"));
    Ds_Tanimlar = new DataSource(QStringLiteral("Ds_Tanimlar"), Tbl_Tanimlar, this);

    // Tbl_Genel and Tbl_Rapor get no SQL here: a select has to be set before either is opened.
    // They share Tr_List, so ending that transaction affects both.
    Tbl_Genel = new Dataset(QStringLiteral("Tbl_Genel"), this);
    Tbl_Genel->setTransaction(Tr_List);
    Tbl_Genel->setInitialFetch(1 << 30);
    Tbl_Rapor = new Dataset(QStringLiteral("Tbl_Rapor"), this);
    Tbl_Rapor->setTransaction(Tr_List);
    Tbl_Rapor->setInitialFetch(1 << 30);
    Ds_Rapor = new DataSource(QStringLiteral("Ds_Rapor"), Tbl_Rapor, this);

    para_ondalik_format = new NumberDefinition(QStringLiteral("para_ondalik_format"), 3, this);
    miktar_ondalik_format = new NumberDefinition(QStringLiteral("miktar_ondalik_format"), 0, this);
}

TFrm_DataModule::~TFrm_DataModule()
{
    // Qt deletes the children after this body has run, so the transactions and datasets still
    // exist while the connection closes. An error must be caught here, since an exception leaving
    // a destructor ends the program.
    try {
        IBDatabase->close();
    } catch (const fb::Error &) {
        // The program is ending; there is no window left to show it in.
    }
    if (Frm_DataModule == this)
        Frm_DataModule = nullptr;
}

// Follows the order of lookupTables(). The pointers are valid once the constructor's loop has run.
QList<Dataset *> TFrm_DataModule::lookupDatasets() const
{
    QList<Dataset *> all;
    for (const LookupTable &l : lookupTables())
        all << this->*l.dataset;
    return all;
}

TFrm_DataModule_Firma::TFrm_DataModule_Firma(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_DataModule_Firma"));
    Frm_DataModule_Firma = this;
    IBDatabase = named(new fb::Connection(this), "IBDatabase");
    IBDatabase->setCredentials(database::account());
    // Unlike the other module, all four datasets share this one transaction: a commit or rollback
    // takes company and user changes together.
    IBTransaction = named(new fb::Transaction(IBDatabase, this), "IBTransaction");

    Tbl_Firma_Tanim = new Dataset(QStringLiteral("Tbl_Firma_Tanim"), this);
    configure(Tbl_Firma_Tanim, IBTransaction, QStringLiteral("SELECT * FROM FIRMA_TANIM"),
              QStringLiteral("SELECT * FROM FIRMA_TANIM"), {"FIRMA_TANIM", firmaColumns, false},
              QStringLiteral("GEN_FIRMA_TANIM_ID"));
    Tbl_Kullanici = new Dataset(QStringLiteral("Tbl_Kullanici"), this);
    configure(Tbl_Kullanici, IBTransaction, QStringLiteral("select * from kullanici"),
              QStringLiteral("select * from kullanici"), {"KULLANICI", kullaniciColumns, false},
              QStringLiteral("GEN_FIRMA_TANIM_ID"));
    // Tbl_Firmalar and Tbl_Kullanicilar read the same two tables again without write statements,
    // so a list can be walked while the editable dataset stays on its own row.
    Tbl_Firmalar = new Dataset(QStringLiteral("Tbl_Firmalar"), this);
    Tbl_Firmalar->setTransaction(IBTransaction);
    Tbl_Firmalar->setSelectSql(QStringLiteral("SELECT * FROM FIRMA_TANIM"));
    Tbl_Kullanicilar = new Dataset(QStringLiteral("Tbl_Kullanicilar"), this);
    Tbl_Kullanicilar->setTransaction(IBTransaction);
    Tbl_Kullanicilar->setSelectSql(QStringLiteral("select * from kullanici"));
    for (Dataset *d : {Tbl_Firma_Tanim, Tbl_Kullanici, Tbl_Firmalar, Tbl_Kullanicilar})
        d->setInitialFetch(1 << 30);

    Ds_Firma_Tanim = new DataSource(QStringLiteral("Ds_Firma_Tanim"), Tbl_Firma_Tanim, this);
    Ds_Kullanici = new DataSource(QStringLiteral("Ds_Kullanici"), Tbl_Kullanici, this);
    Ds_Firmalar = new DataSource(QStringLiteral("Ds_Firmalar"), Tbl_Firmalar, this);
}

TFrm_DataModule_Firma::~TFrm_DataModule_Firma()
{
    try {
        IBDatabase->close();
    } catch (const fb::Error &) {
    }
    if (Frm_DataModule_Firma == this)
        Frm_DataModule_Firma = nullptr;
}

namespace database {

// User and password are set together or not at all: without a stored password the default
// credentials are returned and the configured user name is not read. A stored password that is
// empty still counts as stored.
fb::Credentials account()
{
    fb::Credentials c;
    const std::optional<QString> password = secrets::read(secrets::Entry::DatabasePassword);
    if (password) {
        c.user = settings::databaseUser();
        c.password = *password;
    }
    return c;
}

QString companyDatabase(const QString &folder)
{
    return folder + QStringLiteral("/FIRMA.FDB");
}

// Finds a file whose extension is written in another case. For 2024_10_15_30 with only
// 2024_10_15_30.fdb on the disk, the base with its dot has 14 characters, the file name 17, and
// the last three match FDB, so the real path is returned. The name before the dot must match
// exactly.
QString dataDatabase(const QString &folder, const QString &dataYol)
{
    const QString wanted = folder + QLatin1Char('/') + dataYol + QStringLiteral(".FDB");
    // A server path ("host:/path") is not ours to look at.
    if (folder.contains(QLatin1Char(':')) || QFileInfo::exists(wanted))
        return wanted;
    const QDir dir(folder);
    const QString base = dataYol + QStringLiteral(".");
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.size() == base.size() + 3 && name.startsWith(base)
            && name.mid(base.size()).compare(QStringLiteral("FDB"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    // With no match the upper-case path is returned although no such file exists, so the caller
    // has to test for it, as databaseExists does when createDataDatabase looks for a free name.
    return wanted;
}

} // namespace database
