/* The point-of-sale database of the demo store's checkout: its own catalogue copy and sales. */
set term ^ ;
create table produto_pdv (
  id integer not null primary key,
  codigo_barras varchar(14) not null unique,
  descricao varchar(80) character set utf8 not null,
  preco numeric(15,2) not null)^
create table cupom (
  id integer not null primary key,
  numero_caixa smallint not null,
  data_hora timestamp not null,
  total numeric(15,2) default 0 not null,
  cancelado char(1) default 'N' not null)^
create table cupom_item (
  id_cupom integer not null references cupom on delete cascade,
  item smallint not null,
  id_produto integer not null references produto_pdv,
  quantidade numeric(15,3) not null,
  preco numeric(15,2) not null,
  primary key (id_cupom, item))^
create sequence gen_cupom^
commit^
execute block as
  declare i integer = 1;
begin
  while (i <= 2000) do begin
    insert into produto_pdv values (:i, '789' || lpad(:i, 10, '0'), 'Produto ' || :i, 2 + mod(:i * 7, 300) / 10.0);
    i = i + 1;
  end
  i = 1;
  while (i <= 3000) do begin
    insert into cupom (id, numero_caixa, data_hora) values (next value for gen_cupom, 1 + mod(:i, 3),
                       dateadd(-:i * 7 minute to timestamp '2026-11-30 20:00:00'));
    insert into cupom_item values (:i, 1, mod(:i * 11, 2000) + 1, 1, 5.49);
    update cupom set total = 5.49 where id = :i;
    i = i + 1;
  end
end^
commit^
set term ; ^
