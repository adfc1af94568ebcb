/* The auxiliary database of the demo store: operation log and settings of the back office. */
set term ^ ;
create table configuracao (
  chave varchar(60) not null primary key,
  valor varchar(250))^
create table log_operacao (
  id integer not null primary key,
  data_hora timestamp default current_timestamp not null,
  usuario varchar(30) not null,
  operacao varchar(40) not null,
  detalhe varchar(250))^
create sequence gen_log_operacao^
commit^
execute block as
  declare i integer = 1;
begin
  insert into configuracao values ('EMPRESA', 'Mercado Demonstração');
  insert into configuracao values ('CNPJ', '00.000.000/0001-00');
  insert into configuracao values ('VERSAO_BANCO', '14.2.0');
  while (i <= 5000) do begin
    insert into log_operacao (id, data_hora, usuario, operacao, detalhe)
      values (next value for gen_log_operacao, dateadd(-:i minute to timestamp '2026-11-30 18:00:00'),
              iif(mod(:i, 2) = 0, 'CAIXA1', 'GERENTE'), iif(mod(:i, 5) = 0, 'CANCELAMENTO', 'VENDA'),
              'Operação ' || :i);
    i = i + 1;
  end
end^
commit^
set term ; ^
