-- The four report procedures of a data database. Both the new-database script and the
-- upgrade script read this file, so the procedures have one text.

-- Report procedures. Each makes one grouped pass over the trips in the date range, which
-- IX_SEFER_TARIH finds. Missing text becomes empty text so that NULL and empty fall into one
-- group and callers never have to tell them apart. Trips without a date belong to no range.

SET TERM ^ ;

-- Activity and summary: one row per foreman, address (its non-blank parts joined), dispatch
-- for the summary, and kind, in Turkish order. Sorting every trip of the range on those wide
-- computed keys under PXW_TURK took three times a year report, so the trips are grouped first
-- on the stored texts under the binary collation, which sorts on the bytes as they are (old
-- databases' NONE columns are cast to the character set first); the few grouped rows are then
-- joined into addresses, grouped again and ordered under PXW_TURK, which also merges NULL with
-- empty text and parts that make the same address.
--
-- What that first grouping costs is mostly the width of its sort records. Each text is cast to
-- the width of the longest value of its lookup table, which is what trips hold; the UNION ALL
-- with an empty branch keeps the sort from carrying the stored columns at their declared width
-- next to the narrow keys. A trip text longer than its lookup values fails that cast before any
-- row is returned, and the grouping then runs again at the declared widths. The two procedures
-- share their body; only the dispatch sets them apart.

create or alter procedure sp_faaliyet (p1 date, p2 date)
returns (
  formen varchar(100) character set win1254 collate pxw_turk,
  adres  varchar(410) character set win1254 collate pxw_turk,
  cinsi  varchar(100) character set win1254 collate pxw_turk,
  sefer  integer,
  tonaj  numeric(18,4),
  prim   numeric(18,2))
as
  declare sevkli boolean = false;
  declare sevk varchar(50) character set win1254;
  declare lo date;
  declare hi date;
  declare tbl varchar(31);
  declare w integer;
  declare w_formen integer = 100;
  declare w_semt integer = 100;
  declare w_mahalle integer = 100;
  declare w_cadde integer = 100;
  declare w_sokak integer = 100;
  declare w_cinsi integer = 100;
  declare narrow boolean = true;
  declare rows_out integer = 0;
  declare stmt varchar(8000);
  declare v varchar(40);
begin
  lo = coalesce(p1, date '0001-01-01');
  hi = coalesce(p2, date '9999-12-31');
  -- Old databases may lack a lookup table, and an empty one says nothing of the trips: that
  -- text keeps its declared width.
  for select trim(rdb$relation_name) from rdb$relations
      where rdb$relation_name in ('FORMEN', 'SEMT', 'MAHALLE', 'CADDE', 'SOKAK', 'CINSI')
      into :tbl
  do
  begin
    begin
      execute statement 'select max(char_length(' || tbl || ')) from ' || tbl into :w;
      w = coalesce(maxvalue(1, w), 100);
      if (tbl = 'FORMEN') then w_formen = w;
      else if (tbl = 'SEMT') then w_semt = w;
      else if (tbl = 'MAHALLE') then w_mahalle = w;
      else if (tbl = 'CADDE') then w_cadde = w;
      else if (tbl = 'SOKAK') then w_sokak = w;
      else w_cinsi = w;
    when any do
      w = null;
    end
  end
  -- Nothing narrower than declared: the one attempt is the last.
  if (minvalue(w_formen, w_semt, w_mahalle, w_cadde, w_sokak, w_cinsi) >= 100) then
    narrow = false;
  -- The activity report's dispatch is one empty key.
  v = iif(sevkli, 's.sevk as varchar(50)', 'null as varchar(1)');
  while (narrow is not null) do
  begin
    if (not narrow) then
    begin
      w_formen = 100; w_semt = 100; w_mahalle = 100; w_cadde = 100; w_sokak = 100; w_cinsi = 100;
    end
    stmt =
      'select r.formen, r.adres, r.sevk, r.cinsi, sum(r.n), sum(r.t), sum(r.p) from (' ||
      ' select cast(coalesce(g.f, '''') as varchar(100) character set win1254) collate pxw_turk as formen,' ||
      ' cast(substring(coalesce('', '' || nullif(trim(g.semt), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.mahalle), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.cadde), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.sokak), ''''), '''') from 3)' ||
      ' as varchar(410) character set win1254) collate pxw_turk as adres,' ||
      ' cast(coalesce(g.v, '''') as varchar(50) character set win1254) collate pxw_turk as sevk,' ||
      ' cast(coalesce(g.c, '''') as varchar(100) character set win1254) collate pxw_turk as cinsi,' ||
      ' g.n, g.t, g.p from (' ||
      '  select u.f, u.semt, u.mahalle, u.cadde, u.sokak, u.v, u.c,' ||
      '  count(*) as n, coalesce(sum(u.t), 0) as t, coalesce(sum(u.p), 0) as p from (' ||
      '   select cast(s.ekip_basi as varchar(' || w_formen || ') character set win1254) collate win1254 as f,' ||
      '   cast(s.semt as varchar(' || w_semt || ') character set win1254) collate win1254 as semt,' ||
      '   cast(s.mahalle as varchar(' || w_mahalle || ') character set win1254) collate win1254 as mahalle,' ||
      '   cast(s.cadde as varchar(' || w_cadde || ') character set win1254) collate win1254 as cadde,' ||
      '   cast(s.sokak as varchar(' || w_sokak || ') character set win1254) collate win1254 as sokak,' ||
      '   cast(' || v || ' character set win1254) collate win1254 as v,' ||
      '   cast(s.cinsi as varchar(' || w_cinsi || ') character set win1254) collate win1254 as c,' ||
      '   s.tonaj as t, s.prim as p' ||
      '   from sefer s where s.tarih between :lo and :hi' ||
      '   union all' ||
      '   select null, null, null, null, null, null, null, null, null from rdb$database where 1 = 0) u' ||
      '  group by 1, 2, 3, 4, 5, 6, 7) g) r' ||
      ' group by 1, 2, 3, 4 order by 1, 2, 3, 4';
    begin
      for execute statement (stmt) (lo := lo, hi := hi)
          into :formen, :adres, :sevk, :cinsi, :sefer, :tonaj, :prim
      do
      begin
        rows_out = rows_out + 1;
        suspend;
      end
      narrow = null;
    when sqlcode -802 do
    begin
      -- Only a text too long for its narrow cast is retried, and only before any row went out.
      if (not narrow or rows_out > 0) then
        exception;
      narrow = false;
    end
    end
  end
end^

create or alter procedure sp_icmal (p1 date, p2 date)
returns (
  formen varchar(100) character set win1254 collate pxw_turk,
  adres  varchar(410) character set win1254 collate pxw_turk,
  sevk   varchar(50)  character set win1254 collate pxw_turk,
  cinsi  varchar(100) character set win1254 collate pxw_turk,
  sefer  integer,
  tonaj  numeric(18,4),
  prim   numeric(18,2))
as
  declare sevkli boolean = true;
  declare lo date;
  declare hi date;
  declare tbl varchar(31);
  declare w integer;
  declare w_formen integer = 100;
  declare w_semt integer = 100;
  declare w_mahalle integer = 100;
  declare w_cadde integer = 100;
  declare w_sokak integer = 100;
  declare w_cinsi integer = 100;
  declare narrow boolean = true;
  declare rows_out integer = 0;
  declare stmt varchar(8000);
  declare v varchar(40);
begin
  lo = coalesce(p1, date '0001-01-01');
  hi = coalesce(p2, date '9999-12-31');
  -- Old databases may lack a lookup table, and an empty one says nothing of the trips: that
  -- text keeps its declared width.
  for select trim(rdb$relation_name) from rdb$relations
      where rdb$relation_name in ('FORMEN', 'SEMT', 'MAHALLE', 'CADDE', 'SOKAK', 'CINSI')
      into :tbl
  do
  begin
    begin
      execute statement 'select max(char_length(' || tbl || ')) from ' || tbl into :w;
      w = coalesce(maxvalue(1, w), 100);
      if (tbl = 'FORMEN') then w_formen = w;
      else if (tbl = 'SEMT') then w_semt = w;
      else if (tbl = 'MAHALLE') then w_mahalle = w;
      else if (tbl = 'CADDE') then w_cadde = w;
      else if (tbl = 'SOKAK') then w_sokak = w;
      else w_cinsi = w;
    when any do
      w = null;
    end
  end
  -- Nothing narrower than declared: the one attempt is the last.
  if (minvalue(w_formen, w_semt, w_mahalle, w_cadde, w_sokak, w_cinsi) >= 100) then
    narrow = false;
  -- The activity report's dispatch is one empty key.
  v = iif(sevkli, 's.sevk as varchar(50)', 'null as varchar(1)');
  while (narrow is not null) do
  begin
    if (not narrow) then
    begin
      w_formen = 100; w_semt = 100; w_mahalle = 100; w_cadde = 100; w_sokak = 100; w_cinsi = 100;
    end
    stmt =
      'select r.formen, r.adres, r.sevk, r.cinsi, sum(r.n), sum(r.t), sum(r.p) from (' ||
      ' select cast(coalesce(g.f, '''') as varchar(100) character set win1254) collate pxw_turk as formen,' ||
      ' cast(substring(coalesce('', '' || nullif(trim(g.semt), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.mahalle), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.cadde), ''''), '''')' ||
      ' || coalesce('', '' || nullif(trim(g.sokak), ''''), '''') from 3)' ||
      ' as varchar(410) character set win1254) collate pxw_turk as adres,' ||
      ' cast(coalesce(g.v, '''') as varchar(50) character set win1254) collate pxw_turk as sevk,' ||
      ' cast(coalesce(g.c, '''') as varchar(100) character set win1254) collate pxw_turk as cinsi,' ||
      ' g.n, g.t, g.p from (' ||
      '  select u.f, u.semt, u.mahalle, u.cadde, u.sokak, u.v, u.c,' ||
      '  count(*) as n, coalesce(sum(u.t), 0) as t, coalesce(sum(u.p), 0) as p from (' ||
      '   select cast(s.ekip_basi as varchar(' || w_formen || ') character set win1254) collate win1254 as f,' ||
      '   cast(s.semt as varchar(' || w_semt || ') character set win1254) collate win1254 as semt,' ||
      '   cast(s.mahalle as varchar(' || w_mahalle || ') character set win1254) collate win1254 as mahalle,' ||
      '   cast(s.cadde as varchar(' || w_cadde || ') character set win1254) collate win1254 as cadde,' ||
      '   cast(s.sokak as varchar(' || w_sokak || ') character set win1254) collate win1254 as sokak,' ||
      '   cast(' || v || ' character set win1254) collate win1254 as v,' ||
      '   cast(s.cinsi as varchar(' || w_cinsi || ') character set win1254) collate win1254 as c,' ||
      '   s.tonaj as t, s.prim as p' ||
      '   from sefer s where s.tarih between :lo and :hi' ||
      '   union all' ||
      '   select null, null, null, null, null, null, null, null, null from rdb$database where 1 = 0) u' ||
      '  group by 1, 2, 3, 4, 5, 6, 7) g) r' ||
      ' group by 1, 2, 3, 4 order by 1, 2, 3, 4';
    begin
      for execute statement (stmt) (lo := lo, hi := hi)
          into :formen, :adres, :sevk, :cinsi, :sefer, :tonaj, :prim
      do
      begin
        rows_out = rows_out + 1;
        suspend;
      end
      narrow = null;
    when sqlcode -802 do
    begin
      -- Only a text too long for its narrow cast is retried, and only before any row went out.
      if (not narrow or rows_out > 0) then
        exception;
      narrow = false;
    end
    end
  end
end^

create or alter procedure sp_aylik (p1 integer)
returns (
  ekip_basi varchar(100) character set win1254 collate pxw_turk,
  ay1 numeric(18,2), ay2 numeric(18,2), ay3 numeric(18,2), ay4 numeric(18,2),
  ay5 numeric(18,2), ay6 numeric(18,2), ay7 numeric(18,2), ay8 numeric(18,2),
  ay9 numeric(18,2), ay10 numeric(18,2), ay11 numeric(18,2), ay12 numeric(18,2),
  toplam numeric(18,2))
as
  declare d1 date;
  declare d2 date;
  declare rows_out integer = 0;
  declare t1 numeric(18,2) = 0; declare t2 numeric(18,2) = 0; declare t3 numeric(18,2) = 0;
  declare t4 numeric(18,2) = 0; declare t5 numeric(18,2) = 0; declare t6 numeric(18,2) = 0;
  declare t7 numeric(18,2) = 0; declare t8 numeric(18,2) = 0; declare t9 numeric(18,2) = 0;
  declare t10 numeric(18,2) = 0; declare t11 numeric(18,2) = 0; declare t12 numeric(18,2) = 0;
begin
  if (p1 is null or p1 < 1 or p1 > 9999) then
    exit;
  -- A range on the bare column, not EXTRACT(YEAR ...), so that the date index is used.
  d1 = cast(lpad(p1, 4, '0') || '-01-01' as date);
  d2 = cast(lpad(p1, 4, '0') || '-12-31' as date);
  for select
        cast(coalesce(s.ekip_basi, '') as varchar(100) character set win1254) collate pxw_turk,
        coalesce(sum(iif(extract(month from s.tarih) = 1, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 2, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 3, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 4, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 5, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 6, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 7, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 8, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 9, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 10, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 11, s.prim, 0)), 0),
        coalesce(sum(iif(extract(month from s.tarih) = 12, s.prim, 0)), 0),
        coalesce(sum(s.prim), 0)
      from sefer s
      where s.tarih >= :d1 and s.tarih <= :d2
      group by 1
      order by 1
      into :ekip_basi, :ay1, :ay2, :ay3, :ay4, :ay5, :ay6, :ay7, :ay8, :ay9, :ay10, :ay11,
           :ay12, :toplam
  do
  begin
    t1 = t1 + ay1; t2 = t2 + ay2; t3 = t3 + ay3; t4 = t4 + ay4;
    t5 = t5 + ay5; t6 = t6 + ay6; t7 = t7 + ay7; t8 = t8 + ay8;
    t9 = t9 + ay9; t10 = t10 + ay10; t11 = t11 + ay11; t12 = t12 + ay12;
    rows_out = rows_out + 1;
    suspend;
  end
  if (rows_out > 0) then
  begin
    ekip_basi = '---PRIM TOPLAM---';
    ay1 = t1; ay2 = t2; ay3 = t3; ay4 = t4; ay5 = t5; ay6 = t6;
    ay7 = t7; ay8 = t8; ay9 = t9; ay10 = t10; ay11 = t11; ay12 = t12;
    toplam = t1 + t2 + t3 + t4 + t5 + t6 + t7 + t8 + t9 + t10 + t11 + t12;
    suspend;
  end
end^

create or alter procedure sp_aylik2 (p1 integer)
returns (
  ekip_basi varchar(100) character set win1254 collate pxw_turk,
  ay1 integer, ay2 integer, ay3 integer, ay4 integer, ay5 integer, ay6 integer,
  ay7 integer, ay8 integer, ay9 integer, ay10 integer, ay11 integer, ay12 integer,
  toplam integer)
as
  declare d1 date;
  declare d2 date;
  declare rows_out integer = 0;
  declare t1 integer = 0; declare t2 integer = 0; declare t3 integer = 0;
  declare t4 integer = 0; declare t5 integer = 0; declare t6 integer = 0;
  declare t7 integer = 0; declare t8 integer = 0; declare t9 integer = 0;
  declare t10 integer = 0; declare t11 integer = 0; declare t12 integer = 0;
begin
  if (p1 is null or p1 < 1 or p1 > 9999) then
    exit;
  d1 = cast(lpad(p1, 4, '0') || '-01-01' as date);
  d2 = cast(lpad(p1, 4, '0') || '-12-31' as date);
  for select
        cast(coalesce(s.ekip_basi, '') as varchar(100) character set win1254) collate pxw_turk,
        sum(iif(extract(month from s.tarih) = 1, 1, 0)),
        sum(iif(extract(month from s.tarih) = 2, 1, 0)),
        sum(iif(extract(month from s.tarih) = 3, 1, 0)),
        sum(iif(extract(month from s.tarih) = 4, 1, 0)),
        sum(iif(extract(month from s.tarih) = 5, 1, 0)),
        sum(iif(extract(month from s.tarih) = 6, 1, 0)),
        sum(iif(extract(month from s.tarih) = 7, 1, 0)),
        sum(iif(extract(month from s.tarih) = 8, 1, 0)),
        sum(iif(extract(month from s.tarih) = 9, 1, 0)),
        sum(iif(extract(month from s.tarih) = 10, 1, 0)),
        sum(iif(extract(month from s.tarih) = 11, 1, 0)),
        sum(iif(extract(month from s.tarih) = 12, 1, 0)),
        count(*)
      from sefer s
      where s.tarih >= :d1 and s.tarih <= :d2
      group by 1
      order by 1
      into :ekip_basi, :ay1, :ay2, :ay3, :ay4, :ay5, :ay6, :ay7, :ay8, :ay9, :ay10, :ay11,
           :ay12, :toplam
  do
  begin
    t1 = t1 + ay1; t2 = t2 + ay2; t3 = t3 + ay3; t4 = t4 + ay4;
    t5 = t5 + ay5; t6 = t6 + ay6; t7 = t7 + ay7; t8 = t8 + ay8;
    t9 = t9 + ay9; t10 = t10 + ay10; t11 = t11 + ay11; t12 = t12 + ay12;
    rows_out = rows_out + 1;
    suspend;
  end
  if (rows_out > 0) then
  begin
    ekip_basi = '---SEFER TOPLAM---';
    ay1 = t1; ay2 = t2; ay3 = t3; ay4 = t4; ay5 = t5; ay6 = t6;
    ay7 = t7; ay8 = t8; ay9 = t9; ay10 = t10; ay11 = t11; ay12 = t12;
    toplam = t1 + t2 + t3 + t4 + t5 + t6 + t7 + t8 + t9 + t10 + t11 + t12;
    suspend;
  end
end^

SET TERM ; ^

commit;
