-- Brings a data database made by an older program up to the current one: adds the indexes
-- and report procedures it lacks. Safe to run any number of times, and on a new database.

SET TERM ^ ;

-- An index is only added when no active index on SEFER already starts with that column, so
-- an old database that indexed a column under another name does not get a second copy.
-- Columns an old SEFER does not have are skipped rather than failing the whole upgrade.
execute block
as
  declare col varchar(31);
  declare ix varchar(31);
begin
  for select c from (
        select 'TARIH' c from rdb$database
        union all select 'CINSI' from rdb$database
        union all select 'SEMT' from rdb$database
        union all select 'MAHALLE' from rdb$database
        union all select 'CADDE' from rdb$database
        union all select 'SOKAK' from rdb$database
        union all select 'PLAKA' from rdb$database
        union all select 'PLENT' from rdb$database
        union all select 'EKIP_BASI' from rdb$database)
      into :col
  do
  begin
    ix = 'IX_SEFER_' || col;
    if (exists(select 1 from rdb$relation_fields
               where rdb$relation_name = 'SEFER' and rdb$field_name = :col)) then
    begin
      if (exists(select 1 from rdb$indices
                 where rdb$index_name = :ix and coalesce(rdb$index_inactive, 0) <> 0)) then
        execute statement 'alter index ' || ix || ' active';
      else if (not exists(select 1 from rdb$indices where rdb$index_name = :ix)
               and not exists(select 1
                              from rdb$indices i
                              join rdb$index_segments g on g.rdb$index_name = i.rdb$index_name
                              where i.rdb$relation_name = 'SEFER'
                                and g.rdb$field_name = :col
                                and g.rdb$field_position = 0
                                and coalesce(i.rdb$index_inactive, 0) = 0)) then
        execute statement 'create index ' || ix || ' on sefer (' || col || ')';
    end
  end
end^

SET TERM ; ^

commit;

-- The report procedures, created or replaced with the same text a new database gets.
INPUT 'procedures.sql';
