// The wizard window's restore step, driven offscreen: the backup made by the window on a real
// Firebird 3.0 server with real gbak, then the restore on the new server (Firebird 4.0 as
// Firebird 5.0, the machine's port 3050), its compatibility trigger, and a restore that fails
// (tests/gui/fixtures/JanelaComBancos.h).
#include "gui/fixtures/JanelaComBancos.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "support/Firebird.h"
#include "support/TextosEsperados.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace guitest;
using namespace testing_support;

// The removal and installation switched off; the backup made by this window with Firebird 3.0,
// then Firebird 5.0 is the default instance and "Próximo >>" enters the restore.
TEST_F(JanelaComBancos, BackUpThenRestoreOnTheNewServer) {
    CriarSistema();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkDesinstalarFB3");
    Clicar("chkInstalarFB5");
    Clicar("btnProximo");
    Clicar("btnProximo");
    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Backup);
    Clicar("btnBackup");
    ASSERT_FALSE(Acesso().HasError());
    const std::string antigo = win::ReadAllBytes(Sistemas + "TOVRA.FDB");
    InstanciaPadrao("Firebird_5_0");
    Clicar("btnProximo");

    ASSERT_EQ(Acesso().EtapaAtual(), TEtapaEnum::Restore);
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
    const std::vector<std::string> pane = Linhas("memLogRestore");
    ASSERT_EQ(pane.size(), 9u);
    EXPECT_EQ(pane[0], Separador);
    EXPECT_TRUE(std::regex_match(pane[1], std::regex(R"(Tempo decorrido: 00:00:\d\d)"))) << pane[1];
    EXPECT_EQ(pane[2], "Restore concluído: C:\\Tovra Sistemas\\TOVRA.FDB");
    EXPECT_EQ(pane[3], "Restore concluído: C:\\Tovra Sistemas\\TovraAuxiliar.fdb");
    EXPECT_EQ(pane[4], Separador);
    // the compatibility trigger, on Tovra only
    EXPECT_EQ(std::vector<std::string>(pane.begin() + 5, pane.end()),
              (std::vector<std::string>{"Verificando status do serviço Firebird...",
                                        "Serviço FirebirdServerDefaultInstance está em execução",
                                        "Serviço Firebird está rodando corretamente.",
                                        "Tovra Script de trigger executado com sucesso."}));
    EXPECT_FALSE(Acesso().HasError());
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(W("pnlAguardeRestore")->isVisible());
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));

    // The databases: ODS 13 on the new server with their rows; the old file kept, its bytes unchanged.
    fb::Connection conexao;
    conexao.OpenDatabase("localhost", "3050", Sistemas + "TOVRA.FDB", "SYSDBA", kFirebirdPassword);
    EXPECT_EQ(conexao.SelectColumn("select mon$ods_major from mon$database"), std::vector<std::string>{"13"});
    EXPECT_EQ(conexao.SelectColumn("select NOME from CLIENTE order by ID"), (std::vector<std::string>{"Ana", "Rui"}));
    EXPECT_EQ(conexao.SelectColumn("select count(*) from rdb$triggers where rdb$trigger_name = 'TOVRA_FIREBIRD_5'"),
              std::vector<std::string>{"1"});
    std::vector<std::string> guardados;
    for (const auto& entrada : fs::directory_iterator(PastaSistemas()))
        if (std::regex_match(entrada.path().filename().string(), std::regex(R"(TOVRA\.\d{8}_\d{6}\.FDB)")))
            guardados.push_back(win::ToWindowsPath(entrada.path()));
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(win::ReadAllBytes(guardados[0]), antigo);

    const std::string log = Ler(ArquivoLog());
    for (const std::string& linha : std::vector<std::string>{" - INFO: Restaurando: Tovra\r\n",
                                     " - INFO: Para: C:\\Tovra Sistemas\\TOVRA.FDB\r\n",
                                     " - INFO: Verificação: 1 tabelas e 2 registros iguais aos do backup.\r\n",
                                     " - INFO: Banco restaurado colocado em C:\\Tovra Sistemas\\TOVRA.FDB; o original está em " +
                                         guardados[0] + "\r\n",
                                     " - INFO: Restore concluído: C:\\Tovra Sistemas\\TovraAuxiliar.fdb\r\n"})
        EXPECT_TRUE(Contem(log, linha)) << linha;
    EXPECT_FALSE(Contem(log, " - ERRO: "));
}

// A restore that fails (a backup cut to half its size, refused because its bytes are not those
// recorded): the dialog, the pane, the buttons, and the database's old file at its path all along.
TEST_F(JanelaComBancos, AFailedRestoreShowsWhyAndPutsTheDatabaseBack) {
    CriarSistema();
    ASSERT_NO_FATAL_FAILURE(AbrirJanela());
    Clicar("imgConfig");
    Clicar("chkDesinstalarFB3");
    Clicar("chkInstalarFB5");
    Clicar("btnProximo");
    Clicar("btnProximo");
    Clicar("btnBackup");
    const std::string antigo = win::ReadAllBytes(Sistemas + "TOVRA.FDB");
    const fs::path fbk = win::ToHostPath(Acesso().BackupList().at(0).ArquivoFBK);
    fs::resize_file(fbk, fs::file_size(fbk) / 2);
    InstanciaPadrao("Firebird_5_0");
    vcl::SetNextAnswer(vcl::mrOk);
    Clicar("btnProximo");

    ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
    const std::string mensagem = vcl::AnsweredBoxes()[0].Mensagem;
    const std::string alterado = "O backup " + win::ToWindowsPath(fbk) + " foi alterado depois de feito: tem ";
    EXPECT_TRUE(mensagem.starts_with("Erro ao realizar restore: \r\n\r\n" + alterado)) << mensagem;
    const std::vector<std::string> pane = Linhas("memLogRestore");
    const auto linha = [&pane](const std::string& AInicio) {
        return std::find_if(pane.begin(), pane.end(), [&](const std::string& L) { return L.starts_with(AInicio); });
    };
    EXPECT_NE(linha("Erro ao realizar restore: " + alterado), pane.end());
    EXPECT_EQ(linha("Arquivo original devolvido para "), pane.end()) << "the old file never left its path";
    EXPECT_TRUE(Acesso().HasError());
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_EQ(win::ReadAllBytes(Sistemas + "TOVRA.FDB"), antigo);
}

}  // namespace
