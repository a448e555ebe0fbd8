-- The data database of one company: trips, the lookup lists that feed the trip form, the
-- settings row and the report procedures. Also the empty template Bos_Data/DATA.FDB.
--
-- Text columns name their character set and collation explicitly so that a database
-- upgraded from an old NONE schema ends up with the same column types as a new one.
-- Keys come from the generators; the program draws them itself, so there are no ID
-- triggers.

create table sefer (
  id          integer not null primary key,
  tarih       date,
  saat        time,
  evrakno     varchar(50)  character set win1254 collate pxw_turk,
  semt        varchar(100) character set win1254 collate pxw_turk,
  mahalle     varchar(100) character set win1254 collate pxw_turk,
  cadde       varchar(100) character set win1254 collate pxw_turk,
  sokak       varchar(100) character set win1254 collate pxw_turk,
  cinsi       varchar(100) character set win1254 collate pxw_turk,
  serino      varchar(50)  character set win1254 collate pxw_turk,
  plaka       varchar(20)  character set win1254 collate pxw_turk,
  tonaj       numeric(18,4),
  plent       varchar(100) character set win1254 collate pxw_turk,
  ekip_basi   varchar(100) character set win1254 collate pxw_turk,
  sevk        varchar(50)  character set win1254 collate pxw_turk,
  gece_gunduz varchar(1)   character set win1254 collate pxw_turk,
  prim        numeric(18,2)
);
create generator gen_sefer_id;

-- Each lookup value is copied into a SEFER column, so it is exactly as wide as that column
-- (FORMEN feeds SEFER.EKIP_BASI).
create table cinsi   (id integer not null primary key, cinsi   varchar(100) character set win1254 collate pxw_turk);
create table semt    (id integer not null primary key, semt    varchar(100) character set win1254 collate pxw_turk);
create table mahalle (id integer not null primary key, mahalle varchar(100) character set win1254 collate pxw_turk);
create table cadde   (id integer not null primary key, cadde   varchar(100) character set win1254 collate pxw_turk);
create table sokak   (id integer not null primary key, sokak   varchar(100) character set win1254 collate pxw_turk);
create table formen  (id integer not null primary key, formen  varchar(100) character set win1254 collate pxw_turk);
create table plaka   (id integer not null primary key, plaka   varchar(20)  character set win1254 collate pxw_turk);
create table plent   (id integer not null primary key, plent   varchar(100) character set win1254 collate pxw_turk);
create generator gen_cinsi_id;
create generator gen_semt_id;
create generator gen_mahalle_id;
create generator gen_cadde_id;
create generator gen_sokak_id;
create generator gen_formen_id;
create generator gen_plaka_id;
create generator gen_plent_id;

create table tanimlar (
  id             integer not null primary key,
  para_ondalik   smallint,
  miktar_ondalik smallint,
  giris_fisno    integer,
  cikis_fisno    integer
);
create generator gen_tanimlar_id;

commit;

-- Tonnage is weighed to the decimal and premiums carry cents: a new company starts with two
-- places for both. An upgrade leaves an existing row as it is.
insert into tanimlar (id, para_ondalik, miktar_ondalik)
  values (gen_id(gen_tanimlar_id, 1), 2, 2);

commit;

-- IX_SEFER_TARIH serves the date range of the trip list and every report; the others serve
-- the checks of the lookup windows whether a value is still used by a trip.
create index ix_sefer_tarih     on sefer (tarih);
create index ix_sefer_cinsi     on sefer (cinsi);
create index ix_sefer_semt      on sefer (semt);
create index ix_sefer_mahalle   on sefer (mahalle);
create index ix_sefer_cadde     on sefer (cadde);
create index ix_sefer_sokak     on sefer (sokak);
create index ix_sefer_plaka     on sefer (plaka);
create index ix_sefer_plent     on sefer (plent);
create index ix_sefer_ekip_basi on sefer (ekip_basi);

commit;

-- The report procedures live in a file of their own, shared with the upgrade.
INPUT 'procedures.sql';
