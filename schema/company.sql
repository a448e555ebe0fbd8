-- The company database: the companies of the installation (each names its own data
-- database in DATA_YOL) and the users of the program. Users draw their keys from
-- GEN_FIRMA_TANIM_ID as well.

create table firma_tanim (
  id            integer not null primary key,
  firma_kodu    varchar(20)  character set win1254 collate pxw_turk,
  unvani        varchar(200) character set win1254 collate pxw_turk,
  adres_1       varchar(200) character set win1254 collate pxw_turk,
  adres_2       varchar(200) character set win1254 collate pxw_turk,
  posta_kodu    varchar(10)  character set win1254 collate pxw_turk,
  ilce          varchar(50)  character set win1254 collate pxw_turk,
  il            varchar(50)  character set win1254 collate pxw_turk,
  telefon_1     varchar(13)  character set win1254 collate pxw_turk,
  telefon_2     varchar(13)  character set win1254 collate pxw_turk,
  faks          varchar(13)  character set win1254 collate pxw_turk,
  gsm           varchar(13)  character set win1254 collate pxw_turk,
  vergi_dairesi varchar(100) character set win1254 collate pxw_turk,
  vergi_no      varchar(20)  character set win1254 collate pxw_turk,
  web_adresi    varchar(200) character set win1254 collate pxw_turk,
  email_adresi  varchar(200) character set win1254 collate pxw_turk,
  ozel_alan_1   varchar(100) character set win1254 collate pxw_turk,
  ozel_alan_2   varchar(100) character set win1254 collate pxw_turk,
  ozel_alan_3   varchar(100) character set win1254 collate pxw_turk,
  ozel_alan_4   varchar(100) character set win1254 collate pxw_turk,
  -- A path or host:path of the data database; room for deep folders on a server.
  data_yol      varchar(500) character set win1254 collate pxw_turk,
  notlar        blob sub_type text character set win1254
);
create generator gen_firma_tanim_id;

-- SIFRE holds an Argon2id string ($argon2id$v=19$m=...,t=...,p=...$salt$hash, 97 characters
-- with the interactive limits); the extra room keeps stronger parameters possible.
create table kullanici (
  id            integer not null primary key,
  kullanici_adi varchar(50)  character set win1254 collate pxw_turk,
  sifre         varchar(255) character set win1254 collate pxw_turk,
  ekle          varchar(5)   character set win1254 collate pxw_turk,
  sil           varchar(5)   character set win1254 collate pxw_turk,
  degistir      varchar(5)   character set win1254 collate pxw_turk,
  incele        varchar(5)   character set win1254 collate pxw_turk,
  yonetici      varchar(5)   character set win1254 collate pxw_turk
);

commit;
