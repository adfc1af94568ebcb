/* The back-office database of the demo store: catalogue, partners, sales, stock. */
set term ^ ;

create domain d_codigo as integer not null^
create domain d_descricao as varchar(80) character set utf8^
create domain d_valor as numeric(15,2) default 0 not null^
create domain d_quantidade as numeric(15,3) default 0 not null^

create table grupo_produto (
  id d_codigo primary key,
  descricao d_descricao not null)^
create table fornecedor (
  id d_codigo primary key,
  razao_social d_descricao not null,
  cnpj varchar(18),
  cidade varchar(60),
  uf char(2))^
create table produto (
  id d_codigo primary key,
  codigo_barras varchar(14) not null unique,
  descricao d_descricao not null,
  id_grupo integer not null references grupo_produto,
  id_fornecedor integer references fornecedor,
  unidade varchar(3) default 'UN' not null,
  preco_custo d_valor,
  preco_venda d_valor,
  ativo char(1) default 'S' not null check (ativo in ('S', 'N')))^
create table estoque (
  id_produto d_codigo primary key references produto,
  quantidade d_quantidade,
  minimo d_quantidade,
  atualizado_em timestamp default current_timestamp)^
create table cliente (
  id d_codigo primary key,
  nome d_descricao not null,
  cpf varchar(14),
  telefone varchar(20),
  limite_credito d_valor)^
create table forma_pagamento (
  id d_codigo primary key,
  descricao d_descricao not null)^
create table venda (
  id d_codigo primary key,
  data_hora timestamp not null,
  id_cliente integer references cliente,
  id_forma_pagamento integer not null references forma_pagamento,
  total d_valor)^
create table venda_item (
  id_venda integer not null references venda on delete cascade,
  item smallint not null,
  id_produto integer not null references produto,
  quantidade d_quantidade,
  preco_unitario d_valor,
  primary key (id_venda, item))^
create index ix_venda_data on venda (data_hora)^

create sequence gen_venda^

create view vw_vendas_por_grupo (grupo, itens, faturamento) as
  select g.descricao, count(*), sum(i.quantidade * i.preco_unitario)
  from venda_item i join produto p on p.id = i.id_produto join grupo_produto g on g.id = p.id_grupo
  group by g.descricao^

create procedure sp_baixa_estoque (id_produto integer, quantidade numeric(15,3)) as
begin
  update estoque set quantidade = quantidade - :quantidade, atualizado_em = current_timestamp
  where id_produto = :id_produto;
end^

create trigger tg_venda_item_estoque for venda_item after insert as
begin
  execute procedure sp_baixa_estoque(new.id_produto, new.quantidade);
end^
commit^

execute block as
  declare i integer;
  declare grupos varchar(200) = 'Mercearia;Bebidas;Limpeza;Higiene;Hortifruti;Padaria;Frios;Açougue;Bazar;Pet;';
  declare g varchar(40);
begin
  i = 1;
  while (position(';' in grupos) > 0) do begin
    g = substring(grupos from 1 for position(';' in grupos) - 1);
    grupos = substring(grupos from position(';' in grupos) + 1);
    insert into grupo_produto values (:i, :g);
    i = i + 1;
  end
  i = 1;
  while (i <= 40) do begin
    insert into fornecedor values (:i, 'Distribuidora ' || :i || ' Ltda', lpad(:i, 14, '0'),
      iif(mod(:i, 3) = 0, 'Campinas', iif(mod(:i, 3) = 1, 'São Paulo', 'Curitiba')), iif(mod(:i, 3) = 2, 'PR', 'SP'));
    i = i + 1;
  end
  i = 1;
  while (i <= 3000) do begin
    insert into produto (id, codigo_barras, descricao, id_grupo, id_fornecedor, preco_custo, preco_venda)
      values (:i, '789' || lpad(:i, 10, '0'), 'Produto ' || :i, mod(:i, 10) + 1, mod(:i, 40) + 1,
              1 + mod(:i * 7, 300) / 10.0, (1 + mod(:i * 7, 300) / 10.0) * 1.35);
    insert into estoque (id_produto, quantidade, minimo) values (:i, 100 + mod(:i, 57), 10);
    i = i + 1;
  end
  i = 1;
  while (i <= 1500) do begin
    insert into cliente values (:i, 'Cliente ' || :i, lpad(:i, 11, '0'), '(11) 9' || lpad(:i, 8, '0'), 500);
    i = i + 1;
  end
  insert into forma_pagamento values (1, 'Dinheiro');
  insert into forma_pagamento values (2, 'Cartão de débito');
  insert into forma_pagamento values (3, 'Cartão de crédito');
  insert into forma_pagamento values (4, 'PIX');
  i = 1;
  while (i <= 4000) do begin
    insert into venda values (next value for gen_venda, dateadd(-mod(:i, 365) day to timestamp '2026-11-30 10:00:00'),
                              iif(mod(:i, 4) = 0, null, mod(:i, 1500) + 1), mod(:i, 4) + 1, 0);
    insert into venda_item values (:i, 1, mod(:i * 13, 3000) + 1, 1 + mod(:i, 3), 9.90);
    insert into venda_item values (:i, 2, mod(:i * 17, 3000) + 1, 1, 4.50);
    update venda set total = (select sum(quantidade * preco_unitario) from venda_item where id_venda = :i) where id = :i;
    i = i + 1;
  end
end^
commit^
set term ; ^
