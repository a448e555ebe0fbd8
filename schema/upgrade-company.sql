-- Brings a company database made by an older program up to the current one. Safe to run
-- any number of times, and on a new database.

SET TERM ^ ;

-- Old databases kept short plain-text passwords in SIFRE (e.g. VARCHAR(20), often in
-- charset NONE); the hashed form needs 97 characters. Only the width changes: Firebird may
-- refuse to change the character set of a column in place, so the current one is named again.
execute block
as
  declare chars integer;
  declare charset_name varchar(31);
  declare field_type smallint;
begin
  for select coalesce(f.rdb$character_length, f.rdb$field_length),
             f.rdb$field_type,
             trim(cs.rdb$character_set_name)
        from rdb$relation_fields rf
        join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
        left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id
        where rf.rdb$relation_name = 'KULLANICI' and rf.rdb$field_name = 'SIFRE'
        into :chars, :field_type, :charset_name
  do
  begin
    -- 14 = CHAR, 37 = VARCHAR; anything else is left for a person to look at.
    if (field_type in (14, 37) and chars < 255) then
      execute statement 'alter table kullanici alter column sifre type varchar(255)'
        || coalesce(' character set ' || charset_name, '');
  end
end^

SET TERM ; ^

commit;
