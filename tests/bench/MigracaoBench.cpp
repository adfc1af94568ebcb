// Benchmark, not a test: the whole migration of the demo machine through the window (offscreen),
// from "Iniciar Backup" to the conclusion page (backup, removal of Firebird 3.0, download and
// installation of Firebird 5.0.3 from an HTTPS server of 127.0.0.1, restore with its row check,
// compatibility trigger), against what it cannot do without: the bare gbak commands of the same
// databases on the same machine, Firebird 3.0's gbak.exe backing up each one and Firebird 5.0's
// gbak.exe restoring each backup into a new file.
//
// Each run has a demo machine made anew (tools/demo-machine --fresh), outside the timed part. One
// warm-up pair (not counted), then pairs in strict alternation (bare gbak, then the migration).
// Each pair gives the ratio migration / gbak; the result is the median of those ratios, reported
// with the median time of each step, which shows where the time beyond gbak goes. There is no goal:
// the ratio is reported.
//
//   bench_migracao [pairs=3]

#include "bench/BenchDados.h"
#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.MainForm.h"
#include "platform/qt/Qt.ModalResult.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "support/DemoMachine.h"
#include "support/Firebird.h"
#include "support/FormRirorizaRazuvazaAccess.h"
#include "support/ReleaseArea.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace bench;

const std::array<std::string, 2> Bancos = {"TOVRA", "TovraAuxiliar"};
const std::array<const char*, 5> Etapas = {"backup", "removal", "installation", "restore and trigger", "conclusion"};

// Backs up and restores each database with the machine's gbak.exe of each version; seconds.
double GbakDireto() {
    const DemoMachine maquina;
    CheckShell(ShellQuote(RR_SOURCE_DIR "/tools/install-firebird") + " 5 --fb4-dir " +
               ShellQuote(Firebird4Sysroot().string()) + " --no-default --tools " + ShellQuote(RR_TOOLS_DIR));
    const fs::path gbak3 = maquina.DriveC("Program Files/Firebird/Firebird_3_0/gbak.exe");
    const fs::path gbak5 = maquina.DriveC("Program Files/Firebird/Firebird_5_0/gbak.exe");
    const std::string usuario = " -user SYSDBA -password ravenpost ";
    const auto inicio = Clock::now();
    for (const std::string& banco : Bancos) {
        const std::string arquivo = "C:\\Tovra Sistemas\\" + banco;
        CheckShell(ShellQuote(gbak3.string()) + " -b -v" + usuario + ShellQuote(arquivo + ".FDB") + " " +
                   ShellQuote(arquivo + ".fbk") + " >/dev/null 2>&1");
        CheckShell(ShellQuote(gbak5.string()) + " -c -v -p 4096" + usuario + ShellQuote(arquivo + ".fbk") + " " +
                   ShellQuote(arquivo + ".NOVO.FDB") + " >/dev/null 2>&1");
    }
    return Segundos(Clock::now() - inicio);
}

void Clicar(TFormRirorizaRazuvaza& AForm, const char* ANome) {
    auto* botao = AForm.findChild<QPushButton*>(ANome);
    if (botao == nullptr) throw std::runtime_error(std::string("no button ") + ANome);
    QTest::mouseClick(botao, Qt::LeftButton);
}

// The migration through the window: the seconds of each step, in the order of Etapas.
std::vector<double> Migracao() {
    const DemoMachine maquina;
    for (const char* arquivo : {"RirorizaRazuvaza.log", "RirorizaRazuvaza.ini"})
        fs::remove(win::ToHostPath(win::GetModuleFolder() + "\\" + arquivo));
    TFormRirorizaRazuvaza form;
    vcl::SetMainForm(&form);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) throw std::runtime_error("the window was not shown");
    Clicar(form, "btnProximo");
    vcl::SetNextAnswer(vcl::mrOk);  // a box would end the run here rather than wait for a click
    std::vector<double> tempos;
    auto marca = Clock::now();
    for (const char* botao : {"btnBackup", "btnProximo", "btnProximo", "btnProximo", "btnProximo"}) {
        Clicar(form, botao);
        const auto agora = Clock::now();
        tempos.push_back(Segundos(agora - marca));
        marca = agora;
    }
    vcl::SetMainForm(nullptr);
    const TFormRirorizaRazuvazaTestAccess acesso(form);
    if (!vcl::AnsweredBoxes().empty() || acesso.HasError() || acesso.EtapaAtual() != TEtapaEnum::Conclusao) {
        throw std::runtime_error("the migration did not end well: " +
                                 (vcl::AnsweredBoxes().empty() ? std::string("error state") : vcl::AnsweredBoxes().front().Mensagem));
    }
    vcl::ClearNextAnswers();
    return tempos;
}

double Soma(const std::vector<double>& AValores) {
    double soma = 0;
    for (const double valor : AValores) soma += valor;
    return soma;
}

}  // namespace

int main(int argc, char** argv) {
    const int pares = argc > 1 ? std::stoi(argv[1]) : 3;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    try {
        const ReleaseArea releases;
        std::printf("load average at the start: %s\n", CargaDaMaquina().c_str());
        const double aquecimentoGbak = GbakDireto();
        const double aquecimentoMigracao = Soma(Migracao());
        std::printf("  warm-up   gbak %.3f s, migration %.3f s (not counted)\n", aquecimentoGbak, aquecimentoMigracao);
        std::vector<double> razoes, totaisGbak;
        std::vector<std::vector<double>> porEtapa(Etapas.size());
        for (int par = 1; par <= pares; ++par) {
            const double gbak = GbakDireto();
            const std::vector<double> etapas = Migracao();
            const double migracao = Soma(etapas);
            razoes.push_back(migracao / gbak);
            totaisGbak.push_back(gbak);
            std::printf("  pair %2d   gbak %.3f s, migration %.3f s, ratio %.2f (", par, gbak, migracao, migracao / gbak);
            for (std::size_t i = 0; i < etapas.size(); ++i) {
                porEtapa[i].push_back(etapas[i]);
                std::printf("%s%s %.2f s", i == 0 ? "" : ", ", Etapas[i], etapas[i]);
            }
            std::printf(")\n");
            std::fflush(stdout);
        }
        std::printf("load average at the end: %s\n", CargaDaMaquina().c_str());
        std::printf("whole migration / bare gbak: median ratio %.2f (spread %.2f to %.2f); bare gbak median %.3f s\n",
                    Mediana(razoes), *std::min_element(razoes.begin(), razoes.end()),
                    *std::max_element(razoes.begin(), razoes.end()), Mediana(totaisGbak));
        for (std::size_t i = 0; i < Etapas.size(); ++i) std::printf("  %-20s median %.2f s\n", Etapas[i], Mediana(porEtapa[i]));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "bench_migracao: " << e.what() << "\n";
        return 1;
    }
}
