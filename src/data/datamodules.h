#pragma once
// The two data modules: everything through which the windows reach the company database and
// the chosen company's data database. One instance each, created at start by the login
// window, reached through Frm_DataModule_Firma and Frm_DataModule.

#include <QObject>

#include "dataset.h"
#include "fb.h"
#include "formats.h"
#include "record.h"

class TFrm_DataModule : public QObject
{
    Q_OBJECT
public:
    explicit TFrm_DataModule(QObject *parent = nullptr);
    ~TFrm_DataModule() override;

    fb::Connection *IBDatabase;
    fb::Transaction *Tr_Edit;
    fb::Transaction *Tr_Tanim;
    fb::Transaction *Tr_Edit1;
    fb::Transaction *Tr_List;

    Dataset *Tbl_Sefer;
    Dataset *Tbl_Cinsi;
    Dataset *Tbl_Semt;
    Dataset *Tbl_Mahalle;
    Dataset *Tbl_Cadde;
    Dataset *Tbl_Sokak;
    Dataset *Tbl_Formen;
    Dataset *Tbl_Plaka;
    Dataset *Tbl_Plent;
    Dataset *Tbl_Tanimlar;
    Dataset *Tbl_Genel;
    Dataset *Tbl_Rapor;

    DataSource *Ds_Sefer;
    DataSource *Ds_Cinsi;
    DataSource *Ds_Semt;
    DataSource *Ds_Mahalle;
    DataSource *Ds_Cadde;
    DataSource *Ds_Sokak;
    DataSource *Ds_Formen;
    DataSource *Ds_Plaka;
    DataSource *Ds_Plent;
    DataSource *Ds_Tanimlar;
    DataSource *Ds_Rapor;

    NumberDefinition *para_ondalik_format;
    NumberDefinition *miktar_ondalik_format;

    // The lookup datasets, in the order of the lookup tables.
    QList<Dataset *> lookupDatasets() const;
};

class TFrm_DataModule_Firma : public QObject
{
    Q_OBJECT
public:
    explicit TFrm_DataModule_Firma(QObject *parent = nullptr);
    ~TFrm_DataModule_Firma() override;

    fb::Connection *IBDatabase;
    fb::Transaction *IBTransaction;

    Dataset *Tbl_Firma_Tanim;
    Dataset *Tbl_Kullanici;
    Dataset *Tbl_Firmalar;
    Dataset *Tbl_Kullanicilar;

    DataSource *Ds_Firma_Tanim;
    DataSource *Ds_Kullanici;
    DataSource *Ds_Firmalar;
};

extern TFrm_DataModule *Frm_DataModule;
extern TFrm_DataModule_Firma *Frm_DataModule_Firma;

namespace database {
// The database account of the installation: its user from Db_Ayar.ini (SYSDBA by default),
// its password from the secret store;
// with no stored password no credentials are passed, so the client's ISC_USER/ISC_PASSWORD
// apply (and embedded needs none).
fb::Credentials account();
// The file names the program opens, from the database folder.
QString companyDatabase(const QString &folder);
// folder + "/" + dataYol + ".FDB"; for a local folder an existing file whose extension differs
// only in letter case is taken instead.
QString dataDatabase(const QString &folder, const QString &dataYol);
} // namespace database
